// Text services against baselines measured in the same run:
// - NFC_Safety on 1 MiB of mixed Japanese text holding 1,000 distinct protected
//   characters, against ICU's plain NFC of the same text (goal: within 2x);
// - RepAll2Zen and RepAll2Han on 1 MiB, against one plain copy of the text (goal:
//   within 3x), on the mixed text and on mostly-Japanese prose; and, for scale, the
//   conversion done as 62 replace-all passes.
// The ratios are printed after the usual table.
#include <benchmark/benchmark.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Utf8.h"
#include "text/UnicodeNormalization.h"
#include "text/WidthConversion.h"

namespace {

constexpr size_t kTextBytes = 1 << 20;

// 1,000 distinct protected characters: the whole first compatibility block and the
// start of the supplementary one.
std::vector<std::string> ProtectedSample() {
    std::vector<std::string> out;
    for (char32_t c = 0xF900; c <= 0xFAFF; ++c) out.push_back(platform::EncodeUtf8(c));
    for (char32_t c = 0x2F800; out.size() < 1000; ++c) out.push_back(platform::EncodeUtf8(c));
    return out;
}

// About 1 MiB of pieces in random order, with (when asked) one of the protected
// characters about every kilobyte, every seventh followed by a combining mark.
std::string Build(const std::vector<std::string>& pieces, bool withProtected) {
    const std::vector<std::string> protectedChars = ProtectedSample();
    std::mt19937 random(1103);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::string text;
    size_t nextProtected = 0;
    const size_t spacing = kTextBytes / protectedChars.size();
    while (text.size() < kTextBytes) {
        text += pieces[pick(random)];
        if (withProtected && nextProtected < protectedChars.size() &&
            text.size() >= nextProtected * spacing) {
            text += protectedChars[nextProtected];
            if (nextProtected % 7 == 0) text += "\u0301";
            ++nextProtected;
        }
    }
    return text;
}

// Japanese with ASCII words and digits, decomposed voiced kana and accents for the
// normaliser to compose, half-width kana and full-width letters.
std::string MixedJapanese() {
    return Build({"吾輩は猫である。", "名前はまだ無い。", "InDesign 2025で組版する。", "第3章　",
                  "カタカナとひらがな", "か\u3099き\u3099く\u3099", "ﾃｽﾄ", "e\u0301t\u00E9 ",
                  "東京都千代田区1-2-3", "「引用」、", "ＡＢＣ１２３", "ｱﾙﾌｧﾍﾞｯﾄ\n",
                  "は\u309Aひ\u309A", "Version 1.2.0 ", "一二三四五六七八九十"},
                 true);
}

// Mostly kana and kanji, with a digit now and then: the width conversions' usual case.
std::string JapaneseProse() {
    return Build({"吾輩は猫である。", "名前はまだ無い。", "どこで生れたかとんと見当がつかぬ。",
                  "何でも薄暗いじめじめした所で", "ニャーニャー泣いていた事だけは記憶している。",
                  "第3章　", "「引用」、", "一二三四五六七八九十"},
                 false);
}

const std::string& Text() {
    static const std::string text = MixedJapanese();
    return text;
}
const std::string& FullWidthText() {
    static const std::string text = WidthConversion::RepAll2Zen(Text());
    return text;
}
const std::string& Prose() {
    static const std::string text = JapaneseProse();
    return text;
}
const std::string& FullWidthProse() {
    static const std::string text = WidthConversion::RepAll2Zen(Prose());
    return text;
}

// Every measured function runs over one of the texts; its time per byte is compared
// with that of its baseline over the same text.
using TextFn = const std::string& (*)();
using Transform = std::string (*)(const std::string&);

std::string IcuNFC(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    std::string out;
    out.reserve(text.size());
    icu::StringByteSink<std::string> sink(&out);
    nfc->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                       nullptr, status);
    if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
    return out;
}

std::string PlainCopy(const std::string& text) {
    return text;
}

// The conversion as 62 whole-text replace-all passes, one per table character.
std::string TablePasses(const std::string& text) {
    std::string out = text;
    for (char c : WidthConversion::kHalfWidthTable) {
        if (c == ' ') continue;
        out = WidthConversion::ReplaceFastAllB(out, std::string(1, c),
                                               WidthConversion::RepAll2Zen(std::string(1, c)));
    }
    return out;
}

void Run(benchmark::State& state, Transform transform, TextFn text) {
    const std::string& input = text();
    for (auto _ : state) {
        std::string out = transform(input);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

std::map<std::string, size_t>& InputSizes() {
    static std::map<std::string, size_t> sizes;
    return sizes;
}

void Register(const std::string& name, Transform transform, TextFn text) {
    InputSizes()[name] = text().size();
    benchmark::RegisterBenchmark(name.c_str(), Run, transform, text)->Unit(benchmark::kMicrosecond);
}

// The console table, then each measured function as a multiple of its baseline.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const std::string name = run.benchmark_name();
                perByte_[name] =
                    run.GetAdjustedRealTime() / static_cast<double>(InputSizes().at(name));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        Ratio("NFC_Safety / ICU NFC", "NFC_Safety/mixed", "IcuNFC/mixed", 2.0);
        Ratio("RepAll2Zen / copy, mixed", "RepAll2Zen/mixed", "Copy/mixed", 3.0);
        Ratio("RepAll2Han / copy, mixed", "RepAll2Han/mixed", "Copy/mixed", 3.0);
        Ratio("RepAll2Zen / copy, prose", "RepAll2Zen/prose", "Copy/prose", 3.0);
        Ratio("RepAll2Han / copy, prose", "RepAll2Han/prose", "Copy/prose", 3.0);
        Ratio("62 passes / copy, mixed", "TablePasses/mixed", "Copy/mixed", 0.0);
    }

  private:
    void Ratio(const char* label, const std::string& measured, const std::string& baseline,
               double goal) {
        if (!perByte_.count(measured) || !perByte_.count(baseline)) return;
        const double ratio = perByte_[measured] / perByte_[baseline];
        if (goal > 0) {
            std::printf("%-28s %7.2fx  (goal within %.0fx: %s)\n", label, ratio, goal,
                        ratio <= goal ? "met" : "NOT met");
        } else {
            std::printf("%-28s %7.2fx\n", label, ratio);
        }
    }
    std::map<std::string, double> perByte_;
};

double TableShare(const std::string& text) {
    size_t count = 0;
    for (const unsigned char b : text) {
        count += (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    }
    return 100.0 * static_cast<double>(count) / static_cast<double>(text.size());
}

}  // namespace

int main(int argc, char** argv) {
    Register("IcuNFC/mixed", IcuNFC, Text);
    Register("NFC_Safety/mixed", UnicodeNormalization::NFC_Safety, Text);
    Register("Copy/mixed", PlainCopy, Text);
    Register("RepAll2Zen/mixed", WidthConversion::RepAll2Zen, Text);
    Register("RepAll2Han/mixed", WidthConversion::RepAll2Han, FullWidthText);
    Register("TablePasses/mixed", TablePasses, Text);
    Register("Copy/prose", PlainCopy, Prose);
    Register("RepAll2Zen/prose", WidthConversion::RepAll2Zen, Prose);
    Register("RepAll2Han/prose", WidthConversion::RepAll2Han, FullWidthProse);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("mixed: %zu bytes, %.1f%% ASCII digits and letters; prose: %zu bytes, %.1f%%\n",
                Text().size(), TableShare(Text()), Prose().size(), TableShare(Prose()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
