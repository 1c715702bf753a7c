#include "text/UnicodeNormalization.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <uuid/uuid.h>

#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/RegEx.h"
#include "text/ByteBlocks.h"

namespace UnicodeNormalization {
namespace {

// Whether the whole text matches "^[\w\s]+$" as the pattern engine reads it without
// Unicode properties: ASCII letters, digits, "_" and ASCII white space only. Scanned
// here rather than through the engine, which would check the UTF-8 of the whole text
// before failing at its first other character. Such text is the same in every form.
bool IsWordOnly(const std::string& text) {
    for (const unsigned char b : text) {
        const bool word =
            (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
        const bool space = b == ' ' || (b >= '\t' && b <= '\r');
        if (!word && !space) return false;
    }
    return !text.empty();
}

void ThrowIfFailed(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
    }
}

// ICU takes 32-bit lengths; far beyond any text typed into the strip, but refused
// plainly rather than cut.
void CheckLength(const std::string& text) {
    if (text.size() > static_cast<size_t>(INT32_MAX)) {
        throw std::length_error("text too long to normalise");
    }
}

// Appends the normalised bytes to sink. Ill-formed UTF-8 comes through unchanged: the
// normaliser copies such bytes as they are and composes nothing across them.
void AppendNormalized(const icu::Normalizer2& normalizer, const char* bytes, size_t length,
                      icu::ByteSink& sink) {
    if (length == 0) return;
    UErrorCode status = U_ZERO_ERROR;
    normalizer.normalizeUTF8(0, icu::StringPiece(bytes, static_cast<int32_t>(length)), sink,
                             nullptr, status);
    ThrowIfFailed(status, "normalisation failed");
}

std::string Normalize(const icu::Normalizer2& normalizer, const std::string& text) {
    CheckLength(text);
    std::string out;
    out.reserve(text.size());
    icu::StringByteSink<std::string> sink(&out);
    AppendNormalized(normalizer, text.data(), text.size(), sink);
    return out;
}

const icu::Normalizer2& Instance(const icu::Normalizer2* (*get)(UErrorCode&)) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = get(status);
    ThrowIfFailed(status, "normaliser unavailable");
    return *normalizer;
}

// The protected characters, found in UTF-8 text. Japanese text is mostly characters
// whose first byte no protected character has, so the text is scanned a block at a time
// for the first bytes that protected characters do have (CD-CE, E0-E2 and EF-F0); where
// one stands, the next byte tells most other characters apart (the full-width forms
// after EF, for one), and only what is left is decoded and looked up.
class ProtectedCharacters {
  public:
    ProtectedCharacters() {
        UErrorCode status = U_ZERO_ERROR;
        const std::string_view pattern = ProtectedCharacterClass;
        set_.applyPattern(icu::UnicodeString::fromUTF8(icu::StringPiece(
                              pattern.data(), static_cast<int32_t>(pattern.size()))),
                          status);
        ThrowIfFailed(status, "protected character class");
        set_.freeze();
        MarkFirstTwoBytes();
    }

    // Where the first protected character at or after from begins, with its length in
    // bytes; npos when there is none. Ill-formed bytes are never protected.
    size_t Find(const char* s, size_t n, size_t from, int32_t& length) const {
        using ByteBlocks::Block;
        size_t p = from;
        for (; p + ByteBlocks::kBlock <= n; p += ByteBlocks::kBlock) {
            const Block block = ByteBlocks::LoadBlock(s + p);
            const Block leads = reinterpret_cast<Block>(static_cast<Block>(block - 0xCD) < 2) |
                                reinterpret_cast<Block>(static_cast<Block>(block - 0xE0) < 3) |
                                reinterpret_cast<Block>(static_cast<Block>(block - 0xEF) < 2);
            if (!ByteBlocks::Any(leads)) continue;
            for (unsigned lanes = ByteBlocks::LaneMask(leads); lanes != 0; lanes &= lanes - 1) {
                const size_t at = p + static_cast<size_t>(std::countr_zero(lanes));
                if (StartsLikeOne(s, n, at) && IsAt(s, n, at, length)) return at;
            }
        }
        for (; p < n; ++p) {
            if (StartsLikeOne(s, n, p) && IsAt(s, n, p, length)) return p;
        }
        return std::string::npos;
    }

  private:
    static size_t Pair(unsigned char first, unsigned char second) {
        return size_t{first} << 8 | second;
    }

    // Whether the two bytes at p are those a protected character begins with.
    bool StartsLikeOne(const char* s, size_t n, size_t p) const {
        return p + 1 < n && firstTwo_[Pair(static_cast<unsigned char>(s[p]),
                                           static_cast<unsigned char>(s[p + 1]))];
    }

    bool IsAt(const char* s, size_t n, size_t p, int32_t& length) const {
        auto i = static_cast<int32_t>(p);
        UChar32 c;
        U8_NEXT(s, i, static_cast<int32_t>(n), c);
        length = i - static_cast<int32_t>(p);
        return c >= 0 && set_.contains(c);
    }

    // The first two bytes of every protected character (all take two bytes or more). The
    // scan's first bytes are checked against them: a class with another first byte
    // would otherwise go unseen.
    void MarkFirstTwoBytes() {
        for (int32_t r = 0; r < set_.getRangeCount(); ++r) {
            for (UChar32 c = set_.getRangeStart(r); c <= set_.getRangeEnd(r); ++c) {
                uint8_t bytes[U8_MAX_LENGTH] = {};
                int32_t length = 0;
                U8_APPEND_UNSAFE(bytes, length, c);
                const bool scanned = (bytes[0] >= 0xCD && bytes[0] <= 0xCE) ||
                                     (bytes[0] >= 0xE0 && bytes[0] <= 0xE2) ||
                                     (bytes[0] >= 0xEF && bytes[0] <= 0xF0);
                if (length < 2 || !scanned) {
                    throw std::logic_error("protected character outside the scanned first bytes");
                }
                firstTwo_[Pair(bytes[0], bytes[1])] = true;
            }
        }
    }

    icu::UnicodeSet set_;
    std::vector<bool> firstTwo_ = std::vector<bool>(1 << 16);
};

}  // namespace

// NFC over everything but the protected characters: the normaliser sees each run between
// them on its own, and they are copied through untouched. This is the effect of masking
// each protected character by a placeholder that nothing composes with, without the
// placeholders and in one pass over the text.
std::string NFC_Safety(const std::string& text) {
    if (text.empty()) return "";
    if (IsWordOnly(text)) return text;
    CheckLength(text);
    static const ProtectedCharacters protectedCharacters;
    const icu::Normalizer2& nfc = Instance(icu::Normalizer2::getNFCInstance);
    std::string out;
    out.reserve(text.size());
    icu::StringByteSink<std::string> sink(&out);
    const char* s = text.data();
    const size_t n = text.size();
    size_t run = 0;
    int32_t length = 0;
    for (size_t p = protectedCharacters.Find(s, n, 0, length); p != std::string::npos;
         p = protectedCharacters.Find(s, n, run, length)) {
        AppendNormalized(nfc, s + run, p - run, sink);
        sink.Append(s + p, length);
        run = p + static_cast<size_t>(length);
    }
    AppendNormalized(nfc, s + run, n - run, sink);
    return out;
}

std::string NFC(const std::string& text) {
    if (text.empty()) return "";
    return Form("NFC", text);
}

std::string Form(const std::string& form, const std::string& text) {
    if (text.empty()) return "";
    if (IsWordOnly(text)) return text;
    if (form == "NFD") return Normalize(Instance(icu::Normalizer2::getNFDInstance), text);
    if (form == "NFKD") return Normalize(Instance(icu::Normalizer2::getNFKDInstance), text);
    if (form == "NFC") return Normalize(Instance(icu::Normalizer2::getNFCInstance), text);
    if (form == "NFKC") return Normalize(Instance(icu::Normalizer2::getNFKCInstance), text);
    return "";
}

std::string GetUUID() {
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37];
    uuid_unparse_upper(uuid, text);
    return std::string(text, 36);
}

std::string MachStr(const std::string& target, const std::string& pattern, int64_t start,
                    bool caseSensitive) {
    if (target.empty() || pattern.empty()) return "";
    platform::RegEx reg;
    reg.Options.CaseSensitive = caseSensitive;
    reg.SearchStartPosition = static_cast<int64_t>(platform::Utf8ByteOffset(target, start));
    reg.SearchPattern = pattern;
    try {
        const auto match = reg.Search(target);
        return match ? match->SubExpressionString(0) : "";
    } catch (const platform::RegExException&) {
        return "";
    }
}

bool Mach_TreatAsOneLIne(const std::string& target, const std::string& pattern, int64_t start,
                         bool caseSensitive) {
    if (target.empty() || pattern.empty()) return false;
    platform::RegEx reg;
    reg.Options.CaseSensitive = caseSensitive;
    reg.Options.TreatTargetAsOneLine = true;
    reg.SearchStartPosition = static_cast<int64_t>(platform::Utf8ByteOffset(target, start));
    reg.SearchPattern = pattern;
    try {
        return reg.Search(target).has_value();
    } catch (const platform::RegExException& error) {
        platform::MsgBox(std::string("RegEx error: ") + platform::kEndOfLine + error.Message());
        return false;
    }
}

}  // namespace UnicodeNormalization
