// Text services against baselines measured in the same run:
// - NFC_Safety on 1 MiB of mixed Japanese text holding 1,000 distinct protected
//   characters, against ICU's plain NFC of the same text (goal: within 2x);
// - RepAll2Zen and RepAll2Han on 1 MiB, against one plain copy of the text (goal:
//   within 3x).
// The ratios are printed after the usual table.
#include <benchmark/benchmark.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "text/UnicodeNormalization.h"
#include "text/WidthConversion.h"

namespace {

constexpr size_t kTextBytes = 1 << 20;

std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// 1,000 distinct protected characters: the whole first compatibility block and the
// start of the supplementary one.
std::vector<std::string> ProtectedSample() {
    std::vector<std::string> out;
    for (char32_t c = 0xF900; c <= 0xFAFF; ++c) out.push_back(Utf8(c));
    for (char32_t c = 0x2F800; out.size() < 1000; ++c) out.push_back(Utf8(c));
    return out;
}

// Japanese prose with ASCII words and digits, decomposed voiced kana and accents for the
// normaliser to compose, half-width kana, and a protected character (sometimes with a
// combining mark after it) about every kilobyte.
std::string MixedJapanese() {
    const std::vector<std::string> pieces = {
        "吾輩は猫である。",
        "名前はまだ無い。",
        "InDesign 2025で組版する。",
        "第3章　",
        "カタカナとひらがな",
        "か\u3099き\u3099く\u3099",
        "ﾃｽﾄ",
        "e\u0301t\u00E9 ",
        "東京都千代田区1-2-3",
        "「引用」、",
        "ＡＢＣ１２３",
        "ｱﾙﾌｧﾍﾞｯﾄ\n",
        "は\u309Aひ\u309A",
        "Version 1.2.0 ",
        "一二三四五六七八九十",
    };
    const std::vector<std::string> protectedChars = ProtectedSample();
    std::mt19937 random(1103);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::string text;
    size_t nextProtected = 0;
    const size_t spacing = kTextBytes / protectedChars.size();
    while (text.size() < kTextBytes) {
        text += pieces[pick(random)];
        if (nextProtected < protectedChars.size() && text.size() >= nextProtected * spacing) {
            text += protectedChars[nextProtected];
            if (nextProtected % 7 == 0) text += "\u0301";
            ++nextProtected;
        }
    }
    return text;
}

const std::string& Text() {
    static const std::string text = MixedJapanese();
    return text;
}

const std::string& FullWidthText() {
    static const std::string text = WidthConversion::RepAll2Zen(Text());
    return text;
}

void BM_IcuNFC(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const std::string& text = Text();
    for (auto _ : state) {
        std::string out;
        out.reserve(text.size());
        icu::StringByteSink<std::string> sink(&out);
        nfc->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                           sink, nullptr, status);
        benchmark::DoNotOptimize(out);
    }
    if (U_FAILURE(status)) state.SkipWithError(u_errorName(status));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IcuNFC)->Unit(benchmark::kMicrosecond);

void BM_NFC_Safety(benchmark::State& state) {
    const std::string& text = Text();
    for (auto _ : state) {
        std::string out = UnicodeNormalization::NFC_Safety(text);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NFC_Safety)->Unit(benchmark::kMicrosecond);

void BM_PlainCopy(benchmark::State& state) {
    const std::string& text = Text();
    for (auto _ : state) {
        std::string out = text;
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond);

void BM_RepAll2Zen(benchmark::State& state) {
    const std::string& text = Text();
    for (auto _ : state) {
        std::string out = WidthConversion::RepAll2Zen(text);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RepAll2Zen)->Unit(benchmark::kMicrosecond);

void BM_RepAll2Han(benchmark::State& state) {
    const std::string& text = FullWidthText();
    for (auto _ : state) {
        std::string out = WidthConversion::RepAll2Han(text);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RepAll2Han)->Unit(benchmark::kMicrosecond);

// The console table, then each measured function as a multiple of its baseline. The
// copy baseline is scaled to the size of the text each conversion reads.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                perByte_[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / static_cast<double>(SizeOf(run.benchmark_name()));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        Ratio("NFC_Safety / ICU NFC", "BM_NFC_Safety", "BM_IcuNFC", 2.0);
        Ratio("RepAll2Zen / copy", "BM_RepAll2Zen", "BM_PlainCopy", 3.0);
        Ratio("RepAll2Han / copy", "BM_RepAll2Han", "BM_PlainCopy", 3.0);
    }

  private:
    static size_t SizeOf(const std::string& name) {
        return name == "BM_RepAll2Han" ? FullWidthText().size() : Text().size();
    }
    void Ratio(const char* label, const std::string& measured, const std::string& baseline,
               double goal) {
        if (!perByte_.count(measured) || !perByte_.count(baseline)) return;
        const double ratio = perByte_[measured] / perByte_[baseline];
        std::printf("%-22s %6.2fx  (goal within %.0fx: %s)\n", label, ratio, goal,
                    ratio <= goal ? "met" : "NOT met");
    }
    std::map<std::string, double> perByte_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("text: %zu bytes, full-width text: %zu bytes\n", Text().size(),
                FullWidthText().size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
