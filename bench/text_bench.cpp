// Text services against baselines measured in the same run:
// - NFC_Safety on mixed Japanese text with a protected character about every kilobyte
//   (1,000 distinct ones), at 10 KiB, 100 KiB, 1 MiB and 10 MiB, against ICU's plain NFC
//   of the same text (goal: within 1.5x at every size);
// - RepAll2Zen and RepAll2Han against the conversion as one would otherwise write it, a
//   UTF-8 decode -> table -> encode loop into a preallocated buffer (goal: never
//   slower), on Japanese prose with 10 % ASCII, on mostly-ASCII text and on mostly
//   full-width text, in both directions; and, for scale, the conversion done as 62
//   replace-all passes.
// The ratios are printed after the usual table.
#include <benchmark/benchmark.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <algorithm>
#include <array>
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

constexpr size_t kKiB = 1024;
constexpr size_t kMiB = 1024 * kKiB;

// 1,000 distinct protected characters: the whole first compatibility block and the
// start of the supplementary one.
std::vector<std::string> ProtectedSample() {
    std::vector<std::string> out;
    for (char32_t c = 0xF900; c <= 0xFAFF; ++c) out.push_back(platform::EncodeUtf8(c));
    for (char32_t c = 0x2F800; out.size() < 1000; ++c) out.push_back(platform::EncodeUtf8(c));
    return out;
}

// About size bytes of pieces in random order, with (when asked) one of the protected
// characters about every kilobyte, every seventh followed by a combining mark.
std::string Build(const std::vector<std::string>& pieces, size_t size, bool withProtected) {
    const std::vector<std::string> protectedChars = ProtectedSample();
    std::mt19937 random(1103);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::string text;
    text.reserve(size + 64);
    size_t placed = 0;
    while (text.size() < size) {
        text += pieces[pick(random)];
        if (withProtected && text.size() >= (placed + 1) * kKiB) {
            text += protectedChars[placed % protectedChars.size()];
            if (placed % 7 == 0) text += "\u0301";
            ++placed;
        }
    }
    return text;
}

// Japanese with ASCII words and digits, decomposed voiced kana and accents for the
// normaliser to compose, half-width kana and full-width letters.
std::string MixedJapanese(size_t size) {
    return Build({"吾輩は猫である。", "名前はまだ無い。", "InDesign 2025で組版する。", "第3章　",
                  "カタカナとひらがな", "か\u3099き\u3099く\u3099", "ﾃｽﾄ", "e\u0301t\u00E9 ",
                  "東京都千代田区1-2-3", "「引用」、", "ＡＢＣ１２３", "ｱﾙﾌｧﾍﾞｯﾄ\n",
                  "は\u309Aひ\u309A", "Version 1.2.0 ", "一二三四五六七八九十"},
                 size, true);
}

// Kana and kanji with ASCII words and numbers making about a tenth of the characters.
std::string JapaneseProse() {
    return Build({"吾輩は猫である。", "名前はまだ無い。", "どこで生れたかとんと見当がつかぬ。",
                  "何でも薄暗いじめじめした所で", "ニャーニャー泣いていた事だけは記憶している。",
                  "第3章　", "「引用」、", "InDesign 2025で", "一二三四五六七八九十",
                  "ページ12から", "この書生というのは時々我々を捕えて煮て食うという話である。"},
                 kMiB, false);
}

// English, numbers and code, with a Japanese word now and then; four fifths of its
// bytes are letters and digits.
std::string MostlyAscii() {
    return Build({"The quick brown fox jumps over the lazy dog. ", "Version 1.2.0 build 106, ",
                  "for (index = 0; index < 42; ++index) total += values[index];\n",
                  "ThisIsAnIdentifier2025 ", "InDesign2025 ", "組版 ", "LoremIpsumDolorSitAmet ",
                  "0123456789ABCDEF ", "Typesetting1234567890 "},
                 kMiB, false);
}

const std::string& Prose() {
    static const std::string text = JapaneseProse();
    return text;
}
const std::string& WideProse() {
    static const std::string text = WidthConversion::RepAll2Zen(Prose());
    return text;
}
const std::string& Ascii() {
    static const std::string text = MostlyAscii();
    return text;
}
// Mostly full-width: the mostly-ASCII text with its letters and digits widened.
const std::string& FullWidth() {
    static const std::string text = WidthConversion::RepAll2Zen(Ascii());
    return text;
}

template <size_t kSize>
const std::string& Mixed() {
    static const std::string text = MixedJapanese(kSize);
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

// The width conversions as one would write them without thinking of speed: decode each
// character, look it up, encode the result into a buffer allocated once for the longest
// possible result. Ill-formed bytes are copied as they are.
template <typename Map>
std::string DecodeMapEncode(const std::string& text, size_t growth, Map map) {
    std::string out(text.size() * growth, '\0');
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    char* w = out.data();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        char32_t c = b;
        size_t length = 1;
        if (b >= 0xC0 && b < 0xE0 && i + 1 < n) {
            c = (char32_t(b & 0x1F) << 6) | (s[i + 1] & 0x3F);
            length = 2;
        } else if (b >= 0xE0 && b < 0xF0 && i + 2 < n) {
            c = (char32_t(b & 0x0F) << 12) | (char32_t(s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            length = 3;
        } else if (b >= 0xF0 && b < 0xF8 && i + 3 < n) {
            c = (char32_t(b & 0x07) << 18) | (char32_t(s[i + 1] & 0x3F) << 12) |
                (char32_t(s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            length = 4;
        } else if (b >= 0x80) {
            *w++ = static_cast<char>(b);
            ++i;
            continue;
        }
        c = map(c);
        if (c < 0x80) {
            *w++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *w++ = static_cast<char>(0xC0 | (c >> 6));
            *w++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *w++ = static_cast<char>(0xE0 | (c >> 12));
            *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *w++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *w++ = static_cast<char>(0xF0 | (c >> 18));
            *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *w++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        i += length;
    }
    out.resize(static_cast<size_t>(w - out.data()));
    return out;
}

constexpr bool IsTableAscii(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Each ASCII character's full-width form, or itself.
constexpr std::array<char32_t, 128> kToWide = [] {
    std::array<char32_t, 128> table{};
    for (char32_t c = 0; c < 128; ++c) table[c] = IsTableAscii(c) ? c + 0xFEE0 : c;
    return table;
}();
// Each character of U+FF00 to U+FF7F narrowed, or itself.
constexpr std::array<char32_t, 128> kToNarrow = [] {
    std::array<char32_t, 128> table{};
    for (char32_t c = 0; c < 128; ++c) {
        table[c] = IsTableAscii(c + 0x20) ? c + 0x20 : c + 0xFF00;
    }
    return table;
}();

std::string LoopToZen(const std::string& text) {
    return DecodeMapEncode(text, 3, [](char32_t c) { return c < 0x80 ? kToWide[c] : c; });
}

std::string LoopToHan(const std::string& text) {
    return DecodeMapEncode(
        text, 1, [](char32_t c) { return c - 0xFF00 < 0x80 ? kToNarrow[c - 0xFF00] : c; });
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

// A measured function, the baseline it is compared with, and the goal for the ratio
// (0: shown for scale only).
struct Comparison {
    std::string label, measured, baseline;
    double goal;
};

std::vector<Comparison>& Comparisons() {
    static std::vector<Comparison> comparisons;
    return comparisons;
}

// Registers the measured function and its baseline side by side, so that they run
// close together in time.
void Compare(const std::string& label, const std::string& measured, Transform transform,
             const std::string& baseline, Transform base, TextFn text, double goal) {
    if (!InputSizes().count(baseline)) Register(baseline, base, text);
    Register(measured, transform, text);
    Comparisons().push_back({label, measured, baseline, goal});
}

// The console table, then each measured function as a multiple of its baseline, both
// taken as the median over the repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const std::string name = run.run_name.function_name;
                perByte_[name].push_back(run.GetAdjustedRealTime() /
                                         static_cast<double>(InputSizes().at(name)));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Comparison& c : Comparisons()) {
            if (!perByte_.count(c.measured) || !perByte_.count(c.baseline)) continue;
            const double ratio = Median(perByte_[c.measured]) / Median(perByte_[c.baseline]);
            if (c.goal > 0) {
                std::printf("%-34s %7.2fx  (goal within %.2fx: %s)\n", c.label.c_str(), ratio,
                            c.goal, ratio <= c.goal ? "met" : "NOT met");
            } else {
                std::printf("%-34s %7.2fx\n", c.label.c_str(), ratio);
            }
        }
    }

  private:
    static double Median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }
    std::map<std::string, std::vector<double>> perByte_;
};

double TableShare(const std::string& text) {
    size_t count = 0;
    for (const unsigned char b : text) count += IsTableAscii(b);
    return 100.0 * static_cast<double>(count) / static_cast<double>(text.size());
}

double AsciiCharacterShare(const std::string& text) {
    size_t ascii = 0, characters = 0;
    for (const unsigned char b : text) {
        ascii += b < 0x80;
        characters += (b & 0xC0) != 0x80;
    }
    return 100.0 * static_cast<double>(ascii) / static_cast<double>(characters);
}

}  // namespace

int main(int argc, char** argv) {
    const struct {
        const char* size;
        TextFn text;
    } nfcSizes[] = {{"10KiB", Mixed<10 * kKiB>},
                    {"100KiB", Mixed<100 * kKiB>},
                    {"1MiB", Mixed<kMiB>},
                    {"10MiB", Mixed<10 * kMiB>}};
    for (const auto& [size, text] : nfcSizes) {
        Compare(std::string("NFC_Safety / ICU NFC, ") + size, std::string("NFC_Safety/") + size,
                UnicodeNormalization::NFC_Safety, std::string("IcuNFC/") + size, IcuNFC, text, 1.5);
    }

    const struct {
        const char* kind;
        TextFn text;
    } widthInputs[] = {
        {"prose", Prose}, {"wide prose", WideProse}, {"ascii", Ascii}, {"full-width", FullWidth}};
    for (const auto& [kind, text] : widthInputs) {
        const std::string k = kind;
        Compare("RepAll2Zen / loop, " + k, "RepAll2Zen/" + k, WidthConversion::RepAll2Zen,
                "LoopToZen/" + k, LoopToZen, text, 1.0);
        Compare("RepAll2Han / loop, " + k, "RepAll2Han/" + k, WidthConversion::RepAll2Han,
                "LoopToHan/" + k, LoopToHan, text, 1.0);
    }
    Compare("62 passes / loop, prose", "TablePasses/prose", TablePasses, "LoopToZen/prose",
            LoopToZen, Prose, 0.0);

    // The machine may be busy: each benchmark is repeated, the repetitions of all of them
    // shuffled together, and the medians compared. Arguments given override these.
    std::vector<char*> args = {argv[0]};
    char repetitions[] = "--benchmark_repetitions=7";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char minTime[] = "--benchmark_min_time=0.1";
    char aggregatesOnly[] = "--benchmark_report_aggregates_only=false";
    for (char* arg : {repetitions, interleaving, minTime, aggregatesOnly}) args.push_back(arg);
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    for (const auto& [kind, text] : widthInputs) {
        std::printf(
            "%-10s %8zu bytes, %4.1f%% ASCII characters, %4.1f%% bytes ASCII letters and "
            "digits\n",
            kind, text().size(), AsciiCharacterShare(text()), TableShare(text()));
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
