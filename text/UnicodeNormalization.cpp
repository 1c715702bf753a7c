#include "text/UnicodeNormalization.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <uuid/uuid.h>

#include <climits>
#include <memory>
#include <stdexcept>

#include "platform/MessageBox.h"
#include "platform/RegEx.h"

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

// Ill-formed UTF-8 comes through unchanged: the normaliser copies such bytes as they are
// and composes nothing across them.
std::string Normalize(const icu::Normalizer2& normalizer, const std::string& text) {
    CheckLength(text);
    std::string out;
    out.reserve(text.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    normalizer.normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                             sink, nullptr, status);
    ThrowIfFailed(status, "normalisation failed");
    return out;
}

const icu::Normalizer2& Instance(const icu::Normalizer2* (*get)(UErrorCode&)) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = get(status);
    ThrowIfFailed(status, "normaliser unavailable");
    return *normalizer;
}

// NFC over everything but the protected characters: the normaliser sees each run between
// them on its own and copies the protected characters through untouched. This is the
// effect of masking each protected character by a placeholder that nothing composes
// with, without the placeholders and in one pass over the text.
class SafeNFC {
  public:
    SafeNFC() {
        UErrorCode status = U_ZERO_ERROR;
        const std::string_view pattern = ProtectedCharacterClass;
        normalized_.applyPattern(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                     pattern.data(), static_cast<int32_t>(pattern.size()))),
                                 status);
        ThrowIfFailed(status, "protected character class");
        normalized_.complement().freeze();
        filtered_ = std::make_unique<icu::FilteredNormalizer2>(
            Instance(icu::Normalizer2::getNFCInstance), normalized_);
    }
    const icu::Normalizer2& Get() const { return *filtered_; }

  private:
    icu::UnicodeSet normalized_;
    std::unique_ptr<icu::FilteredNormalizer2> filtered_;
};

}  // namespace

std::string NFC_Safety(const std::string& text) {
    if (text.empty()) return "";
    if (IsWordOnly(text)) return text;
    static const SafeNFC safe;
    return Normalize(safe.Get(), text);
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
