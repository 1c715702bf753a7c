#!/usr/bin/python3
"""Start-up time and peak memory of the program against a minimal Qt strip.

The program's start-up is its whole opening: settings read, the invisible-character
table loaded, the strip shown; its mapping file is written and the glyph font activated
once the first frame is painted. Each run starts with empty folders, and the program is
checked to have written the mapping file before it is stopped. Both programs run once
per round, in one private Xvfb server that this script starts; the order within a
round alternates, so neither program always runs on the warmer caches. Start-up is the
time from starting the process until the X server reports its window mapped (read from
`xev -root`, so no polling delay); peak memory is the process's VmHWM once its window is
up and it has settled. Each round gives a ratio (program / baseline); the result is the
median of those ratios, so the figures hold on any machine and a busy moment counts
for one round only.

    bench/startup_memory.py [build-dir] [--rounds N]
"""
import argparse
import os
import pathlib
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SETTLE_SECONDS = 0.5


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        sys.exit("Xvfb did not start")
    return xvfb, ":" + number


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def measure(executable, display, home):
    """(seconds until mapped, peak KiB) of one run."""
    env = dict(os.environ)
    env.update({
        "DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "HOME": home,
        "XDG_CONFIG_HOME": f"{home}/config", "XDG_CACHE_HOME": f"{home}/cache",
        "XDG_DATA_HOME": f"{home}/data", "XDG_RUNTIME_DIR": f"{home}/runtime",
    })
    watcher = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                               env=env, stdout=subprocess.PIPE)
    # xev prints nothing until a window appears; give it a moment to select its events.
    time.sleep(0.2)
    begin = time.perf_counter()
    program = subprocess.Popen([executable], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    mapped = None
    seen = b""
    deadline = begin + 20
    fd = watcher.stdout.fileno()
    while mapped is None and time.perf_counter() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            seen += os.read(fd, 65536)
            if b"MapNotify" in seen:
                mapped = time.perf_counter() - begin
    time.sleep(SETTLE_SECONDS)
    peak = peak_kib(program.pid) if program.poll() is None else 0
    program.send_signal(signal.SIGTERM)
    program.wait(timeout=10)
    watcher.kill()
    watcher.wait()
    if mapped is None:
        sys.exit(f"{executable}: no window was mapped")
    return mapped, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=str(pathlib.Path(__file__).resolve().parent.parent / "build"))
    parser.add_argument("--rounds", type=int, default=25)
    args = parser.parse_args()
    build = pathlib.Path(args.build)
    programs = {
        "Sorvane": build / "Sorvane.app/Contents/MacOS/Sorvane",
        "baseline": build / "bench/MinimalStrip",
    }
    for name, path in programs.items():
        if not path.exists():
            sys.exit(f"{path} is missing: build first (cmake --build --preset default)")
    for tool in ("Xvfb", "xev", "stdbuf"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: run scripts/setup")

    xvfb, display = start_xvfb()
    rounds = []  # per round: {name: (seconds, KiB)}
    names = list(programs)
    try:
        for index in range(args.rounds):
            order = names if index % 2 == 0 else names[::-1]
            measured = {}
            for name in order:
                with tempfile.TemporaryDirectory() as home:
                    for sub in ("config", "cache", "data", "runtime"):
                        os.makedirs(f"{home}/{sub}", mode=0o700)
                    measured[name] = measure(str(programs[name]), display, home)
                    if name == "Sorvane" and not os.path.exists(
                            f"{home}/data/Velmora/Sorvane/InvisiblesMapping.xml"):
                        sys.exit("Sorvane did not finish its opening: no mapping file written")
            rounds.append(measured)
    finally:
        xvfb.terminate()
        xvfb.wait()

    def ratios(index):
        return [r["Sorvane"][index] / r["baseline"][index] for r in rounds]

    def median(name, index):
        return statistics.median(r[name][index] for r in rounds)

    time_ratio, memory_ratio = statistics.median(ratios(0)), statistics.median(ratios(1))
    time_q = statistics.quantiles(ratios(0), n=4) if len(rounds) > 1 else [time_ratio] * 3
    print(f"rounds: {args.rounds}, order alternating; ratio = median of the per-round ratios")
    print(f"start-up until mapped: ratio {time_ratio:.2f} (quartiles {time_q[0]:.2f}-{time_q[2]:.2f}; "
          f"goal <= 1.20); medians Sorvane {median('Sorvane', 0) * 1000:.1f} ms, "
          f"baseline {median('baseline', 0) * 1000:.1f} ms")
    print(f"peak memory: ratio {memory_ratio:.2f} (goal <= 1.30); medians Sorvane "
          f"{median('Sorvane', 1) / 1024:.1f} MiB, baseline {median('baseline', 1) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
