#pragma once
// The console table, and each benchmark's real time per iteration kept by function name
// so that main can print ratios against a baseline of the same run. With repetitions
// the best of them is kept: other work on the machine only ever adds time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name;
            const double time = run.GetAdjustedRealTime();
            if (!times.count(name) || time < times[name]) times[name] = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// benchmark::Initialize with the given number of repetitions unless the command line
// names a number of its own.
inline void InitializeWithRepetitions(int argc, char** argv, int repetitions) {
    std::vector<char*> args(argv, argv + argc);
    std::string flag = "--benchmark_repetitions=" + std::to_string(repetitions);
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::string_view(a).starts_with("--benchmark_repetitions");
        }))
        args.push_back(flag.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
}
