// From the send key to the text in the host: a Return with Option held, delivered to
// the strip's text area, runs the four checks and the insertion against the stand-in
// host and closes the strip (the autosave and preferences written). The baseline, in
// the same run, is the same checks and insertion called directly, without a window.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QKeyEvent>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "app/App.h"
#include "app/Window1.h"
#include "bench/RatioReporter.h"
#include "host/InDesign.h"
#include "platform/SpecialFolder.h"
#include "settings/Preferences.h"

namespace {

namespace fs = std::filesystem;

fs::path hostFile;

// Truncates and rewrites the state before every iteration, so each send starts from no undo steps;
// otherwise the previous iteration's insertion would remain.
void WriteHostState() {
    std::ofstream(hostFile, std::ios::trunc) << R"({"processes": [{"bundleID": "com.adobe.InDesign",
      "path": "/Applications/Adobe InDesign 2025/Adobe InDesign 2025.app/Contents/MacOS/Adobe InDesign 2025"}],
      "frontmost": 0, "documents": 1, "selection": "insertion point", "contents": "", "undoSteps": 0})";
}

// True when the state records one undo step, written with or without a space after the colon; that
// step is the sign the insertion reached the host.
bool HostHasOneUndoStep() {
    std::ifstream in(hostFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find("\"undoSteps\": 1") != std::string::npos ||
           text.str().find("\"undoSteps\":1") != std::string::npos;
}

// Multibyte UTF-8 text, a line break and double quotes, so the send carries more than plain ASCII.
const char* const kText = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\nline two \"quoted\"";

void DirectChecksAndInsertion(benchmark::State& state) {
    for (auto _ : state) {
        // The state rewrite stays outside the timing.
        state.PauseTiming();
        WriteHostState();
        state.ResumeTiming();
        // Same order as the strip's request; the && makes a later check run only after the ones
        // before it passed.
        const bool ok = InDesign::CountBooting() > 0 && !InDesign::frontmostAppPath().empty() &&
                        InDesign::ExistsDocument() == InDesign::Answer::Yes &&
                        InDesign::IsSetCursor() == InDesign::Answer::Yes;
        if (!ok) {
            state.SkipWithError("a check failed against the stand-in host");
            break;
        }
        if (InDesign::SetText(kText) != InDesign::SendResult::Done) {
            state.SkipWithError("the insertion failed against the stand-in host");
            break;
        }
    }
}
BENCHMARK(DirectChecksAndInsertion)->Unit(benchmark::kMillisecond)->UseRealTime();

// Making and showing the window and preparing the key stay paused; only delivering the key is
// timed, which runs the checks, the insertion and the close.
void SendKeyInTheStrip(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        WriteHostState();
        auto* window = new Window1();
        window->show();
        QCoreApplication::processEvents();
        // With "opt", Return with Option held is the send key.
        Preferences::pModifiers = "opt";
        window->TextArea1()->SetText(QString::fromUtf8(kText));
        // The modifiers travel with the event, so the strip judges the key as pressed with Option.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier, QStringLiteral("\r"));
        state.ResumeTiming();

        QCoreApplication::sendEvent(window->TextArea1(), &press);

        state.PauseTiming();
        // A send counts only when the host recorded one undo step and the strip has closed.
        const bool sent = HostHasOneUndoStep() && !window->isVisible();
        delete window;
        state.ResumeTiming();
        if (!sent) {
            state.SkipWithError("the send key did not send");
            break;
        }
    }
}
BENCHMARK(SendKeyInTheStrip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // A fresh root for the XDG folders and the host state, so the run writes no real settings; it
    // is removed at the end.
    char pattern[] = "/tmp/sorvane-send-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const fs::path root = pattern;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        ::setenv(name, (root / name).c_str(), 1);
    hostFile = root / "host.json";
    ::setenv("SORVANE_HOST_STATE", hostFile.c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // Only the program name reaches App; the benchmark flags are left for benchmark::Initialize.
    int appArgc = 1;
    App app(appArgc, argv);
    platform::SpecialFolder::SetExecutableFileForTesting(fs::path(SORVANE_BENCH_BUNDLE_MACOS) /
                                                         "Sorvane");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] yields zero when the baseline did not run, and the ratio is then not printed.
    const double baseline = reporter.times["DirectChecksAndInsertion"];
    if (baseline > 0 && reporter.times.count("SendKeyInTheStrip")) {
        std::cout << "SendKeyInTheStrip / DirectChecksAndInsertion: "
                  << reporter.times["SendKeyInTheStrip"] / baseline << '\n';
    }
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
