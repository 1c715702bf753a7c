// One whole send against the stand-in host (the four checks and the insertion, the
// osascript run included) against the baseline of starting the osascript tool alone,
// measured in the same run. The checks and the insertion should add little beyond
// the process start.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "bench/RatioReporter.h"
#include "host/InDesign.h"
#include "platform/SpecialFolder.h"
#include "platform/ToolRunner.h"

namespace {

void ToolStartAlone(benchmark::State& state) {
    for (auto _ : state) {
        // Without arguments the tool only prints its usage: a start and an exit.
        platform::ToolRun run =
            platform::RunTool(platform::ScriptToolPath(), {}, InDesign::kCheckTimeLimit);
        benchmark::DoNotOptimize(run);
    }
}
BENCHMARK(ToolStartAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tool answering the document check: the one tool run inside a whole send.
void ToolDocumentCheck(benchmark::State& state) {
    const std::string script =
        InDesign::DocumentCheckScript(InDesign::EscapeHostPath(InDesign::frontmostAppPath()));
    for (auto _ : state) {
        platform::ToolRun run = platform::RunTool(platform::ScriptToolPath(), {"-e", script},
                                                  InDesign::kCheckTimeLimit);
        if (run.output != "true\n") {
            state.SkipWithError("the tool did not answer true");
            break;
        }
    }
}
BENCHMARK(ToolDocumentCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

void WholeSend(benchmark::State& state) {
    for (auto _ : state) {
        bool ok = InDesign::CountBooting() > 0 && !InDesign::frontmostAppPath().empty() &&
                  InDesign::ExistsDocument() == InDesign::Answer::Yes &&
                  InDesign::IsSetCursor() == InDesign::Answer::Yes;
        if (!ok) {
            state.SkipWithError("a check failed against the stand-in host");
            break;
        }
        if (InDesign::SetText("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\nline two \"quoted\"") !=
            InDesign::SendResult::Done) {
            state.SkipWithError("the insertion failed against the stand-in host");
            break;
        }
    }
}
BENCHMARK(WholeSend)->Unit(benchmark::kMillisecond)->UseRealTime();

// Everything but the tool: the in-process checks and the insertion.
void InProcessPartsOnly(benchmark::State& state) {
    for (auto _ : state) {
        bool ok = InDesign::CountBooting() > 0 && !InDesign::frontmostAppPath().empty() &&
                  InDesign::IsSetCursor() == InDesign::Answer::Yes;
        benchmark::DoNotOptimize(ok);
        InDesign::SetText("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\nline two \"quoted\"");
    }
}
BENCHMARK(InProcessPartsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("sorvane-host-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "host.json";
    std::ofstream(file) << R"({"processes": [{"bundleID": "com.adobe.InDesign",
      "path": "/Applications/Adobe InDesign 2025/Adobe InDesign 2025.app/Contents/MacOS/Adobe InDesign 2025"}],
      "frontmost": 0, "documents": 1, "selection": "insertion point", "contents": "", "undoSteps": 0})";
    ::setenv("SORVANE_HOST_STATE", file.c_str(), 1);
    platform::SpecialFolder::SetExecutableFileForTesting(
        std::filesystem::path(SORVANE_BENCH_BUNDLE_MACOS) / "Sorvane");

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::filesystem::remove_all(folder);

    const double baseline = reporter.times["ToolStartAlone"];
    if (baseline > 0) {
        for (const char* name : {"ToolDocumentCheck", "WholeSend", "InProcessPartsOnly"}) {
            if (reporter.times.count(name))
                std::cout << name << " / ToolStartAlone: " << reporter.times[name] / baseline
                          << '\n';
        }
    }
    benchmark::Shutdown();
    return 0;
}
