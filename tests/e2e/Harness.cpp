/*
 * Starts and watches the processes the end-to-end tests need, and reads the screen back. Spawn
 * forks and execs with a merged environment, its own process group and only the descriptors it is
 * given. Run, XServer, WindowManager, Program and Background are built on Spawn, while WaitPid and
 * Stop reap or end what they started. XServer brings up Xvfb, optionally split into RandR
 * monitors; WindowManager starts openbox on it; Program runs the editor there with its own home
 * folders, possibly as another account through setpriv and a copy of the bundle. The input, window
 * and picture helpers call xdotool, xprop, import and convert, then parse their text output.
 */
#include "tests/e2e/Harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>

// Declared here for MergedEnvironment, which walks this process's own environment.
extern char** environ;

namespace e2e {
namespace {

// The child's environment: ours with extra laid over it.
std::vector<std::string> MergedEnvironment(const Env& extra) {
    // A map, so a name listed twice ends with its later value and the result comes out sorted by
    // name; entries without '=' are dropped.
    Env all;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // extra wins over an inherited value of the same name.
    for (const auto& [k, v] : extra) all[k] = v;
    std::vector<std::string> out;
    for (const auto& [k, v] : all) out.push_back(k + "=" + v);
    return out;
}

// The pointers point into strings, which must outlive their use by exec; the trailing null ends
// the list as execvpe expects.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// fork + exec with stdout to outFd (or /dev/null) and stderr to errFd (or inherited).
// keepFd stays open in the child. Returns the child's pid.
pid_t Spawn(std::vector<std::string> argv, const Env& extra, int outFd, int errFd,
            int keepFd = -1) {
    // Everything exec needs is built before fork, so the child allocates nothing between fork and
    // exec.
    std::vector<std::string> env = MergedEnvironment(extra);
    std::vector<char*> argp = Pointers(argv);
    std::vector<char*> envp = Pointers(env);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        // Own process group, so that nothing reaches the test runner's terminal.
        setpgid(0, 0);
        // The signals the program handles or dies of, as a desktop session gives them,
        // whatever this process ignores (the session manager here ignores SIGPIPE).
        for (const int number : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) signal(number, SIG_DFL);
        // Standard input always reads from /dev/null, so a program that waits for input sees end
        // of file.
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(outFd >= 0 ? outFd : devnull, 1);
        if (errFd >= 0) dup2(errFd, 2);
        // Closing descriptors 3 to 1023 keeps the tests' other pipes, such as another child's
        // ends, out of this child; keepFd is how Xvfb keeps its -displayfd pipe.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd) close(fd);
        execvpe(argp[0], argp.data(), envp.data());
        // Reached only when exec failed; 127 is then what WaitPid and Run report as the status.
        _exit(127);
    }
    return pid;
}

// Waits for pid at most timeout; its status (128 + signal when signalled) or nullopt.
std::optional<int> WaitPid(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int status = 0;
        // WNOHANG polls every 10 ms instead of blocking, so the deadline can be checked; a timeout
        // of 0 means a single poll.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            // Neither exited nor signalled: -1.
            return -1;
        }
        // A failing waitpid, as on a pid already reaped, also reports -1 instead of waiting out
        // the timeout.
        if (r < 0) return -1;
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    // Three seconds after SIGTERM, then SIGKILL and three more seconds to reap; the status is
    // dropped.
    kill(pid, SIGTERM);
    if (!WaitPid(pid, 3s)) {
        kill(pid, SIGKILL);
        WaitPid(pid, 3s);
    }
}

fs::path ArtifactDir() {
    fs::path dir(SORVANE_E2E_ARTIFACTS);
    // Created on each call, so screenshots can be written even into a fresh folder.
    fs::create_directories(dir);
    return dir;
}

}  // namespace

CommandResult Run(const std::vector<std::string>& argv, const Env& extra,
                  std::chrono::milliseconds timeout) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    // The child's standard output goes into the pipe; its standard error is inherited.
    const pid_t pid = Spawn(argv, extra, fds[1], -1);
    // Our write end is closed so that reads see end of file once the child and its descendants
    // close theirs.
    close(fds[1]);
    // Non-blocking, so a read with nothing ready returns at once and the loop can poll the status
    // and the deadline.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    CommandResult result;
    const auto end = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    std::optional<int> status;
    while (true) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, size_t(n));
            continue;
        }
        // Once the status is known, reading goes on until the pipe is empty, so output written
        // just before exit is kept.
        if (status) break;
        status = WaitPid(pid, 0ms);
        if (!status && std::chrono::steady_clock::now() >= end) {
            // On timeout the child is ended and the status stays unset, so the result reports -1
            // with whatever output came so far.
            Stop(pid);
            break;
        }
        if (!status) std::this_thread::sleep_for(10ms);
    }
    close(fds[0]);
    result.status = status.value_or(-1);
    return result;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "sorvane-e2e-XXXXXX").string();
    // mkdtemp replaces the six X's in place and creates the folder with mode 0700.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Errors are ignored so the destructor never throws; a folder that cannot be removed stays.
    fs::remove_all(path_, ignored);
}

XServer::XServer(int width, int height, int monitors) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const std::string screen =
        std::to_string(width * monitors) + "x" + std::to_string(height) + "x24";
    pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                  "tcp", "-noreset"},
                 {}, -1, -1, fds[1]);
    // With our write end closed, the read below ends at end of file if Xvfb exits without printing
    // a number.
    close(fds[1]);
    // Xvfb writes the display number once it accepts clients.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        e2e::Stop(pid_);
        throw std::runtime_error("Xvfb did not start");
    }
    display_ = ":" + number;
    if (monitors > 1) SplitIntoMonitors(width, height, monitors);
}

// The screen as `monitors` RandR monitors side by side; the first one replaces the
// monitor the server made of the whole screen, since both lie on its one output.
void XServer::SplitIntoMonitors(int width, int height, int monitors) {
    for (int i = 0; i < monitors; ++i) {
        // WIDTH/MMWIDTHxHEIGHT/MMHEIGHT+X+Y; the millimetres only set the resolution.
        const std::string place = std::to_string(width) + "/" + std::to_string(width / 4) + "x" +
                                  std::to_string(height) + "/" + std::to_string(height / 4) + "+" +
                                  std::to_string(i * width) + "+0";
        // Example for width 1280, height 800, i = 1: 1280/320x800/200+1280+0, a 1280x800 monitor
        // at x = 1280.
        const CommandResult r = Run({"xrandr", "--setmonitor", "monitor" + std::to_string(i), place,
                                     i == 0 ? "screen" : "none"},
                                    ClientEnv());
        if (r.status != 0) {
            // The server is stopped before throwing, since a constructor that throws never runs
            // the destructor.
            Stop();
            throw std::runtime_error("xrandr --setmonitor failed (is xrandr installed?)");
        }
    }
}

XServer::~XServer() {
    Stop();
}

void XServer::Stop() {
    e2e::Stop(pid_);
    // Setting pid_ to -1 makes a second Stop, such as the destructor's after an explicit one, do
    // nothing.
    pid_ = -1;
}

WindowManager::WindowManager(const XServer& x, std::chrono::milliseconds timeout,
                             EdgeResistance edges) {
    Env env = x.ClientEnv();
    // A fresh home and config folder per manager, so its user settings come only from what is
    // written here.
    env["HOME"] = home_.path().string();
    env["XDG_CONFIG_HOME"] = (home_.path() / "config").string();
    if (edges == EdgeResistance::None) {
        // The system's settings with both resistances at 0, in the manager's own folder.
        std::ifstream system("/etc/xdg/openbox/rc.xml");
        std::stringstream text;
        text << system.rdbuf();
        // Every numeric strength and screen_edge_strength becomes 0, so windows can be dragged to
        // and past the screen edges without being held back.
        const std::string settings = std::regex_replace(
            text.str(), std::regex("<(strength|screen_edge_strength)>[0-9]+<"), "<$1>0<");
        // A missing file, or one with nothing to replace, fails the test but the manager still
        // starts.
        if (!system || settings == text.str())
            ADD_FAILURE() << "no edge resistance to turn off in /etc/xdg/openbox/rc.xml";
        fs::create_directories(home_.path() / "config" / "openbox");
        std::ofstream(home_.path() / "config" / "openbox" / "rc.xml") << settings;
    }
    const int quiet = open("/dev/null", O_WRONLY);
    // Its standard error goes to /dev/null; --sm-disable turns off its session management.
    pid_ = Spawn({"openbox", "--sm-disable"}, env, -1, quiet);
    close(quiet);
    // In charge once the root window names the manager's check window.
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        const CommandResult r =
            Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, x.ClientEnv(), 5s);
        // xprop prints "window id" only once the property is set; an empty or failed answer means
        // the manager is not in charge yet.
        if (r.status == 0 && r.output.find("window id") != std::string::npos) return;
        std::this_thread::sleep_for(50ms);
    }
    // A timeout fails the test but throws nothing, so the test goes on without a manager.
    ADD_FAILURE() << "the window manager did not start";
}

WindowManager::~WindowManager() {
    Stop(pid_);
}

Program::Program(const XServer& x, const Env& extra, const std::optional<Account>& account,
                 const fs::path& executable, ErrorOutput errors) {
    for (const char* sub : {"config", "cache", "data", "runtime"})
        fs::create_directories(home_.path() / sub);
    // The runtime folder must be private to its owner, as XDG_RUNTIME_DIR requires.
    fs::permissions(home_.path() / "runtime", fs::perms::owner_all);
    Env env = SameUser();
    env["DISPLAY"] = x.Display();
    env["QT_QPA_PLATFORM"] = "xcb";
    // extra is laid over the home variables, so a test can replace any of them.
    for (const auto& [k, v] : extra) env[k] = v;
    // Another account is given the home folders, so it can write its settings and caches there.
    if (account) GiveTo(home_.path(), *account);
    const std::vector<std::string> argv{
        (account ? ExecutableFor(*account, executable) : executable).string()};
    int err = -1;
    if (errors == ErrorOutput::ClosedPipe) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        // The reading end is closed at once, so any write to standard error hits a pipe with no
        // reader: SIGPIPE, or EPIPE when the program ignores or handles that signal. O_CLOEXEC
        // keeps our end out of other children; dup2 in the child gives the program a copy without
        // the flag.
        close(ends[0]);
        err = ends[1];
    } else {
        // Otherwise standard error goes to stderr.txt in the home folder, which Stderr reads back.
        err = open((home_.path() / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_ = Spawn(account ? AsAccount(*account, argv) : argv, env, -1, err);
    // The child holds its own copy, so ours is closed; in ClosedPipe mode this was the tests' last
    // write end.
    close(err);
}

Env Program::SameUser() const {
    return {{"HOME", home_.path().string()},
            {"XDG_CONFIG_HOME", ConfigHome().string()},
            {"XDG_CACHE_HOME", CacheHome().string()},
            {"XDG_DATA_HOME", DataHome().string()},
            {"XDG_RUNTIME_DIR", (home_.path() / "runtime").string()}};
}

Program::~Program() {
    // Only a program whose exit was not yet seen is stopped, since a reaped pid may by now belong
    // to another process.
    if (!status_) Stop(pid_);
}

std::optional<int> Program::WaitForExit(std::chrono::milliseconds timeout) {
    // The first status found is kept, since a pid can be reaped only once.
    if (!status_) status_ = WaitPid(pid_, timeout);
    return status_;
}

bool Program::Running() {
    return !WaitForExit(0ms).has_value();
}

std::string Program::Stderr() const {
    // Empty in ClosedPipe mode, where no file is written.
    std::ifstream in(home_.path() / "stderr.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> VisibleWindows(const XServer& x, pid_t pid) {
    const CommandResult r = Run(
        {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, x.ClientEnv(), 5s);
    std::vector<std::string> windows;
    std::istringstream ids(r.output);
    for (std::string id; ids >> id;) windows.push_back(id);
    return windows;
}

std::string FindWindow(const XServer& x, pid_t pid, std::chrono::milliseconds timeout) {
    std::vector<std::string> windows;
    // windows holds the last poll's result, so the id returned comes from the same search that
    // found it.
    if (WaitFor(timeout, [&] { return !(windows = VisibleWindows(x, pid)).empty(); }))
        return windows.front();
    ADD_FAILURE() << "no visible window of process " << pid;
    return {};
}

void Focus(const XServer& x, const std::string& window) {
    // --sync makes xdotool return only once the window has focus.
    EXPECT_EQ(Run({"xdotool", "windowfocus", "--sync", window}, x.ClientEnv()).status, 0);
}

void Activate(const XServer& x, const std::string& window) {
    EXPECT_EQ(Run({"xdotool", "windowactivate", "--sync", window}, x.ClientEnv()).status, 0);
}

void Type(const XServer& x, const std::string& text) {
    EXPECT_EQ(Run({"xdotool", "type", "--delay", "20", text}, x.ClientEnv()).status, 0);
}

void Key(const XServer& x, const std::string& keys) {
    EXPECT_EQ(Run({"xdotool", "key", keys}, x.ClientEnv()).status, 0);
}

void KeyDown(const XServer& x, const std::string& keys) {
    std::vector<std::string> argv{"xdotool", "keydown"};
    std::istringstream names(keys);
    // keys is split at blanks, so "ctrl alt" presses both in one call, and KeyUp releases them the
    // same way.
    for (std::string name; names >> name;) argv.push_back(name);
    EXPECT_EQ(Run(argv, x.ClientEnv()).status, 0);
}

void KeyUp(const XServer& x, const std::string& keys) {
    std::vector<std::string> argv{"xdotool", "keyup"};
    std::istringstream names(keys);
    for (std::string name; names >> name;) argv.push_back(name);
    EXPECT_EQ(Run(argv, x.ClientEnv()).status, 0);
}

void MovePointer(const XServer& x, int px, int py) {
    EXPECT_EQ(Run({"xdotool", "mousemove", "--sync", std::to_string(px), std::to_string(py)},
                  x.ClientEnv())
                  .status,
              0);
}

void ClickButton(const XServer& x, const std::string& window, int px, int py, int button) {
    EXPECT_EQ(Run({"xdotool", "mousemove", "--window", window, "--sync", std::to_string(px),
                   std::to_string(py), "click", std::to_string(button)},
                  x.ClientEnv())
                  .status,
              0);
}

void Click(const XServer& x, const std::string& window, int px, int py) {
    ClickButton(x, window, px, py, 1);
}

fs::path Screenshot(const XServer& x, const std::string& window, const std::string& name) {
    const fs::path file = ArtifactDir() / (name + ".png");
    // A failed grab fails the test, but the path is still returned.
    const CommandResult r = Run({"import", "-window", window, file.string()}, x.ClientEnv());
    EXPECT_EQ(r.status, 0) << "screenshot " << file;
    return file;
}

fs::path ScreenshotScreen(const XServer& x, const std::string& name) {
    // "root" makes import take the whole screen.
    return Screenshot(x, "root", name);
}

fs::path PaintedScreenshot(const XServer& x, const std::string& window, const std::string& name,
                           std::chrono::milliseconds timeout) {
    fs::path png;
    // The column below the title band: light grey, with the darker picture in it. A
    // window not drawn yet is all one colour there (the screen's black under Xvfb).
    const bool painted = WaitFor(timeout, [&] {
        png = Screenshot(x, window, name);
        const Intensity column = MeasureIntensity(png, 0, 30, 27, 38);
        // An undrawn all-black column has a lightest value of 0 and fails the first test; the
        // second needs something darker than the grey.
        return column.lightest > 0.9 && column.darkest < 0.75;
    });
    // The last screenshot is returned even on failure, so it can be looked at.
    if (!painted) ADD_FAILURE() << "the strip was not drawn within " << timeout.count() << " ms";
    return png;
}

namespace {

// The start of a convert command that turns a rectangle of a PNG into one grey
// channel, white where the pixel meets an ImageMagick -fx condition and black
// elsewhere. The condition is worked out for the red channel alone: -fx runs once a
// channel, and the other two would only repeat it.
std::vector<std::string> ConditionMask(const fs::path& png, const Geometry& area,
                                       const std::string& condition) {
    // ImageMagick crop geometry WxH+X+Y: an area 400 wide and 64 high at (40, 2) gives
    // 400x64+40+2.
    const std::string crop = std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                             std::to_string(area.left) + "+" + std::to_string(area.top);
    // +repage drops the crop's offset, so later steps see the crop starting at 0,0.
    std::vector<std::string> argv{"convert", png.string(), "-crop", crop, "+repage"};
    argv.insert(argv.end(), {"-channel", "R", "-fx", condition + " ? 1 : 0", "-separate"});
    return argv;
}

// How many pixels of a rectangle of a PNG satisfy an ImageMagick -fx condition.
long CountPixels(const fs::path& png, int left, int top, int width, int height,
                 const std::string& condition) {
    std::vector<std::string> argv = ConditionMask(png, {left, top, width, height}, condition);
    // The mask's mean is the share of white pixels, so mean*w*h rounded is their count: 7 matches
    // in a 10x10 box give 0.07 * 100 = 7.
    argv.insert(argv.end(), {"-format", "%[fx:round(mean*w*h)]", "info:"});
    const CommandResult r = Run(argv);
    // Stays -1 when convert fails or prints nothing numeric.
    long count = -1;
    std::istringstream in(r.output);
    if (r.status != 0 || !(in >> count))
        ADD_FAILURE() << "cannot count in " << png << ": " << r.output;
    return count;
}

}  // namespace

// Conditions in -fx form, on channel values from 0 to 1.
const char* const kRedPixel = "(r>0.6 && g<0.35 && b<0.35)";
const char* const kDarkPixel = "(r<0.35 && g<0.35 && b<0.35)";

long CountRedPixels(const fs::path& png, int left, int top, int width, int height) {
    return CountPixels(png, left, top, width, height, kRedPixel);
}

long CountDarkPixels(const fs::path& png, int left, int top, int width, int height) {
    return CountPixels(png, left, top, width, height, kDarkPixel);
}

Intensity MeasureIntensity(const fs::path& png, int left, int top, int width, int height) {
    const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" +
                             std::to_string(left) + "+" + std::to_string(top);
    // After -colorspace Gray, minima and maxima are the darkest and lightest values on that 0 to 1
    // scale, printed in that order.
    const CommandResult r = Run({"convert", png.string(), "-crop", crop, "+repage", "-colorspace",
                                 "Gray", "-format", "%[fx:minima] %[fx:maxima]", "info:"});
    Intensity result;
    std::istringstream in(r.output);
    if (r.status != 0 || !(in >> result.darkest >> result.lightest))
        ADD_FAILURE() << "cannot measure " << png << ": " << r.output;
    return result;
}

void ClickPicture(const XServer& x, const std::string& window) {
    // Window coordinates 17, 42 lie inside the column PaintedScreenshot checks for the picture.
    Click(x, window, 17, 42);
}

void RightClick(const XServer& x, const std::string& window, int px, int py) {
    // Button 3 is the right mouse button under X.
    ClickButton(x, window, px, py, 3);
}

void Drag(const XServer& x, const std::string& window, int px, int py, int dx, int dy,
          std::optional<ScreenPoint> flickTo) {
    // The press is given in window coordinates; the moves below are in screen coordinates.
    EXPECT_EQ(Run({"xdotool", "mousemove", "--window", window, "--sync", std::to_string(px),
                   std::to_string(py), "mousedown", "1"},
                  x.ClientEnv())
                  .status,
              0);
    // Steps from where the pointer now is on the screen, as a hand would move it; the
    // window may move under the pointer meanwhile.
    int startX = 0;
    int startY = 0;
    std::istringstream lines(Run({"xdotool", "getmouselocation", "--shell"}, x.ClientEnv()).output);
    for (std::string line; std::getline(lines, line);) {
        // getmouselocation --shell prints lines such as X=512; the other lines are ignored.
        if (line.rfind("X=", 0) == 0) startX = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) startY = std::stoi(line.substr(2));
    }
    constexpr int kSteps = 5;
    // Integer division spreads the move over five steps: dx = 100 gives 20, 40, 60, 80 and 100
    // from the start, so the last step always lands on the full distance.
    for (int step = 1; step <= kSteps; ++step) {
        EXPECT_EQ(
            Run({"xdotool", "mousemove", "--sync", std::to_string(startX + dx * step / kSteps),
                 std::to_string(startY + dy * step / kSteps)},
                x.ClientEnv())
                .status,
            0);
        std::this_thread::sleep_for(50ms);
    }
    std::vector<std::string> release = {"xdotool", "mouseup", "1"};
    // In the same call, so that nothing waits between the release and the flick.
    if (flickTo)
        release.insert(release.end(),
                       {"mousemove", std::to_string(flickTo->x), std::to_string(flickTo->y)});
    // flickTo is in screen coordinates, like the steps.
    EXPECT_EQ(Run(release, x.ClientEnv()).status, 0);
}

Geometry WindowGeometry(const XServer& x, const std::string& window) {
    const CommandResult r = Run({"xdotool", "getwindowgeometry", "--shell", window}, x.ClientEnv());
    Geometry g;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        // atoi gives 0 for a missing number; any field xdotool does not print keeps its initial
        // value.
        const int value = std::atoi(line.c_str() + eq + 1);
        if (name == "X") g.left = value;
        if (name == "Y") g.top = value;
        if (name == "WIDTH") g.width = value;
        if (name == "HEIGHT") g.height = value;
    }
    EXPECT_EQ(r.status, 0) << "no geometry for window " << window;
    return g;
}

std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << "(" << g.left << ", " << g.top << ", " << g.width << ", " << g.height << ")";
}

}  // namespace e2e

namespace e2e {

namespace {

bool RunsTheTests(const Account& account) {
    // Both ids must match; only then does the program run without setpriv.
    return account.uid == geteuid() && account.gid == getegid();
}

}  // namespace

Account Unprivileged() {
    // Root gives kNobody, so the program never runs with root's rights; anyone else runs it as
    // themselves.
    if (geteuid() == 0) return kNobody;
    return {geteuid(), getegid()};
}

std::vector<std::string> AsAccount(const Account& account, std::vector<std::string> argv) {
    if (RunsTheTests(account)) return argv;
    // setpriv sets both the real and the effective ids and drops supplementary groups, so the
    // program gets exactly the account's uid and gid.
    std::vector<std::string> out{"setpriv", "--reuid=" + std::to_string(account.uid),
                                 "--regid=" + std::to_string(account.gid), "--clear-groups"};
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

void GiveTo(const fs::path& path, const Account& account) {
    const auto give = [&](const fs::path& p) {
        // lchown changes a symlink itself, not what it points to.
        if (lchown(p.c_str(), account.uid, account.gid) != 0)
            throw std::runtime_error("cannot give " + p.string() + ": " + std::strerror(errno));
    };
    give(path);
    if (!fs::is_directory(path)) return;
    // recursive_directory_iterator does not follow directory links by default, so the walk stays
    // inside path.
    for (const auto& entry : fs::recursive_directory_iterator(path)) give(entry.path());
}

fs::path BuiltExecutable() {
    return SORVANE_BUNDLE_EXECUTABLE;
}

std::string CannotRunBundle(const Account& account, const fs::path& executable) {
    // executable is Contents/MacOS/<name>, so two parents up is Contents.
    const fs::path contents = executable.parent_path().parent_path();
    // find judges each entry by access(2), so as the account: what it cannot read, a
    // folder it cannot enter (and does not go into), a program it cannot run.
    const CommandResult r =
        Run(AsAccount(account, {"find", contents.string(), "(", "!", "-readable", "-o", "-type",
                                "d", "!", "-executable", ")", "-print", "-prune", "-o", "-path",
                                "*/MacOS/*", "!", "-executable", "-print"}));
    const std::string who = "the program, run as user " + std::to_string(account.uid);
    // -1 is Run's status for a timeout, or for a find that could not be waited for.
    if (r.status == -1)
        return "the check of what " + who + ", can read of its bundle did not finish";
    // A failing find with no output could not start at contents at all, as happens when a folder
    // above it is closed to the account.
    if (r.status != 0 && r.output.empty())
        return who + ", cannot reach its bundle " + contents.string() +
               " (a folder on the way is closed to that user)";
    // No output and status 0: the account can read and run all of it.
    if (r.output.empty()) return {};
    return who +
           ", cannot read its own resources, so it would show neither its picture nor its "
           "marks; closed to that user:\n" +
           r.output;
}

fs::path ExecutableFor(const Account& account, const fs::path& executable) {
    if (RunsTheTests(account)) return executable;
    // Bundle folder (Sorvane.app) <- Contents <- MacOS <- executable.
    const fs::path bundle = executable.parent_path().parent_path().parent_path();
    // One copy per bundle and account, kept for the whole test process; each TempDir removes its
    // copy when statics are destroyed.
    static std::map<std::tuple<fs::path, uid_t, gid_t>, TempDir> copies;
    const auto [place, made] = copies.try_emplace({bundle, account.uid, account.gid});
    const fs::path copy = place->second.path() / bundle.filename();
    if (made) {
        try {
            fs::copy(bundle, copy, fs::copy_options::recursive);
            GiveTo(place->second.path(), account);
        } catch (...) {
            // A failed copy is forgotten, so the next call tries again instead of returning a
            // half-made copy.
            copies.erase(place);
            throw;
        }
    }
    // Example: the bundle /b/Sorvane.app with executable /b/Sorvane.app/Contents/MacOS/Sorvane
    // gives <copy>/Contents/MacOS/Sorvane.
    return copy / executable.lexically_relative(bundle);
}

Background::Background(const std::vector<std::string>& argv, const Env& extra,
                       const fs::path& log) {
    // O_APPEND lets several processes write to one log without overwriting each other's lines.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out < 0) throw std::runtime_error("cannot write " + log.string());
    pid_ = Spawn(argv, extra, out, out);
    close(out);
}

Background::~Background() {
    Stop();
}

bool Background::Running() {
    // A status once seen is kept, since the pid cannot be reaped twice.
    if (!status_) status_ = WaitPid(pid_, 0ms);
    return !status_;
}

void Background::Stop() {
    if (status_ || pid_ <= 0) return;
    e2e::Stop(pid_);
    // -1 marks it stopped, so Running is false afterwards and a second Stop does nothing.
    status_ = -1;
}

bool WaitFor(std::chrono::milliseconds timeout, const std::function<bool()>& ready,
             std::chrono::milliseconds every) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // ready is tried before the first wait, so a condition that already holds returns at once,
    // even with a zero timeout.
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(every);
    }
    return true;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only numeric names under /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (command) state ppid ...: the command may hold spaces and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        // Zombies are left out: they have ended and only wait to be reaped.
        if (rest >> state >> parent && parent == pid && state != 'Z')
            children.push_back(pid_t(std::stol(name)));
    }
    return children;
}

void StopOther(pid_t pid, std::chrono::milliseconds timeout) {
    // Meant for a process this one did not start, which waitpid cannot wait on: it counts as gone
    // once its stat cannot be read or its state is Z.
    const auto gone = [pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const auto close = line.rfind(')');
        // The state is the character after ") ", two past the last closing parenthesis.
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
    };
    kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!gone()) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid, SIGKILL);
            // After SIGKILL there is no wait for the process to go.
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
}

std::string FindWindowNamed(const XServer& x, const std::string& name) {
    const CommandResult r =
        Run({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"}, x.ClientEnv(), 5s);
    std::istringstream lines(r.output);
    std::string first;
    std::getline(lines, first);
    // The first id, or empty when no window has that name.
    return first;
}

std::optional<Geometry> PixelBox(const fs::path& png, const Geometry& area, const char* condition) {
    // The matching pixels white on black, framed in black so that the box ImageMagick
    // trims to is taken against black; it is one pixel off for the frame.
    std::vector<std::string> argv = ConditionMask(png, area, condition);
    // %[fx:maxima] is 1 when any pixel matched; %@ is the trimmed bounding box, in WxH+X+Y form.
    argv.insert(argv.end(),
                {"-bordercolor", "black", "-border", "1", "-format", "%[fx:maxima] %@", "info:"});
    const CommandResult r = Run(argv);
    double any = 0;
    std::string geometry;
    std::istringstream in(r.output);
    if (r.status != 0 || !(in >> any >> geometry)) {
        ADD_FAILURE() << "cannot look into " << png << ": " << r.output;
        return std::nullopt;
    }
    // No white pixel gives no box, without a failure.
    if (any == 0) return std::nullopt;
    Geometry box;
    char times = 0, plus1 = 0, plus2 = 0;
    std::istringstream g(geometry);
    if (!(g >> box.width >> times >> box.height >> plus1 >> box.left >> plus2 >> box.top)) {
        ADD_FAILURE() << "unexpected geometry " << geometry;
        return std::nullopt;
    }
    // Trace: for an area at (40, 2) and a trimmed box at +11+6 in the bordered image, the box
    // starts at 40 + 11 - 1 = 50 and 2 + 6 - 1 = 7.
    box.left += area.left - 1;
    box.top += area.top - 1;
    return box;
}

}  // namespace e2e
