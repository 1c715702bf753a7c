// Start-up of the whole program up to its opened strip (the application object, the
// settings read, the invisible-character table loaded and its mapping file written,
// the glyph font activated, the window shown) against a minimal Qt program that shows
// an empty window of the same size, each in a fresh process, measured in the same
// run: wall time and peak resident memory of the child. Both run on Qt's offscreen
// platform.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Window1.h"
#include "platform/SpecialFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string self;

int ChildBaseline(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(600, 38);
    window.show();
    QCoreApplication::processEvents();
    return 0;
}

int ChildFull(int argc, char** argv) {
    App app(argc, argv);
    platform::SpecialFolder::SetExecutableFileForTesting(fs::path(SORVANE_BENCH_BUNDLE_MACOS) /
                                                         "Sorvane");
    auto* window = new Window1();
    window->show();
    QCoreApplication::processEvents();
    const bool opened = window->TextArea1()->layoutManager() != nullptr;
    delete window;
    // The opening must have done all of its work, the mapping file included.
    const fs::path mapping =
        fs::path(std::getenv("XDG_DATA_HOME")) / "Velmora" / "Sorvane" / "InvisiblesMapping.xml";
    return opened && fs::exists(mapping) ? 0 : 3;
}

// Runs this program as a child in mode with fresh XDG folders; false when it failed.
bool RunChild(const char* mode, long& maxRssKiB) {
    char pattern[] = "/tmp/sorvane-startup-XXXXXX";
    if (!::mkdtemp(pattern)) return false;
    const fs::path root = pattern;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "XDG_", 4) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            env.emplace_back(*e);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
    env.push_back("XDG_CACHE_HOME=" + (root / "cache").string());
    env.push_back("XDG_DATA_HOME=" + (root / "data").string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string childFlag = "--child", modeText = mode;
    char* argv[] = {self.data(), childFlag.data(), modeText.data(), nullptr};

    pid_t pid = -1;
    bool ok = ::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
    if (ok) {
        int status = 0;
        rusage usage{};
        ok = ::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0;
        maxRssKiB = std::max(maxRssKiB, usage.ru_maxrss);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return ok;
}

std::map<std::string, long> peakMemory;

void Start(benchmark::State& state, const char* mode) {
    long maxRss = 0;
    for (auto _ : state) {
        if (!RunChild(mode, maxRss)) {
            state.SkipWithError("the child failed");
            break;
        }
    }
    state.counters["peak_KiB"] = static_cast<double>(maxRss);
    peakMemory[mode] = maxRss;
}

void MinimalQtWindow(benchmark::State& state) {
    Start(state, "baseline");
}
void FullOpening(benchmark::State& state) {
    Start(state, "full");
}
BENCHMARK(MinimalQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(FullOpening)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        int childArgc = 1;
        return std::strcmp(argv[2], "full") == 0 ? ChildFull(childArgc, argv)
                                                 : ChildBaseline(childArgc, argv);
    }
    self = fs::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double baseline = reporter.times["MinimalQtWindow"];
    if (baseline > 0 && reporter.times.count("FullOpening")) {
        std::cout << "FullOpening / MinimalQtWindow time: "
                  << reporter.times["FullOpening"] / baseline << '\n';
    }
    if (peakMemory["baseline"] > 0 && peakMemory.count("full")) {
        std::cout << "FullOpening / MinimalQtWindow peak memory: "
                  << static_cast<double>(peakMemory["full"]) / peakMemory["baseline"] << '\n';
    }
    benchmark::Shutdown();
    return 0;
}
