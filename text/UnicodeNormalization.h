#pragma once
// Unicode normalisation that leaves a fixed set of protected characters exactly as they
// were: every character that NFC changes when it stands alone (the CJK compatibility
// ideographs among them) and the whole of the two CJK compatibility-ideograph blocks.
// Also the four normalisation forms by name, a source of random placeholder texts and
// two regular-expression helpers that make their own object per call.
//
// Invalid UTF-8: NFC_Safety, NFC and Form keep every ill-formed byte sequence exactly as
// it is, in place, and compose nothing across it (no byte of the text is lost); the
// well-formed text around it is normalised as usual. MachStr and Mach_TreatAsOneLIne find
// no match in a target that is not valid UTF-8 ("" and false).
#include <cstdint>
#include <string>
#include <string_view>

namespace UnicodeNormalization {

// The protected characters as a PCRE character class (1,174 code points). Fixed text:
// it is not derived from the Unicode data of the running system.
inline constexpr std::string_view ProtectedCharacterClass =
    R"([\x{0340}\x{0341}\x{0343}\x{0344}\x{0374}\x{037E}\x{0387}\x{0958}-\x{095F})"
    R"(\x{09DC}\x{09DD}\x{09DF}\x{0A33}\x{0A36}\x{0A59}-\x{0A5B}\x{0A5E}\x{0B5C}\x{0B5D})"
    R"(\x{0F43}\x{0F4D}\x{0F52}\x{0F57}\x{0F5C}\x{0F69}\x{0F73}\x{0F75}\x{0F76}\x{0F78})"
    R"(\x{0F81}\x{0F93}\x{0F9D}\x{0FA2}\x{0FA7}\x{0FAC}\x{0FB9}\x{1F71}\x{1F73}\x{1F75})"
    R"(\x{1F77}\x{1F79}\x{1F7B}\x{1F7D}\x{1FBB}\x{1FBE}\x{1FC9}\x{1FCB}\x{1FD3}\x{1FDB})"
    R"(\x{1FE3}\x{1FEB}\x{1FEE}\x{1FEF}\x{1FF9}\x{1FFB}\x{1FFD}\x{2000}\x{2001}\x{2126})"
    R"(\x{212A}\x{212B}\x{2329}-\x{232A}\x{2ADC}\x{F900}-\x{FAFF}\x{FB1D}\x{FB1F})"
    R"(\x{FB2A}-\x{FB36}\x{FB38}-\x{FB3C}\x{FB3E}\x{FB40}\x{FB41}\x{FB43}\x{FB44})"
    R"(\x{FB46}-\x{FB4E}\x{1D15E}-\x{1D164}\x{1D1BB}-\x{1D1C0}\x{2F800}-\x{2FA1F}])";

// text in NFC with every protected character unchanged and in place; "" for "".
// The text between protected characters is normalised run by run, so a combining mark
// right after a protected character stays right after it and is never composed with
// what comes before. Text made only of ASCII word characters and white space comes back
// as it is without a call of the normaliser.
std::string NFC_Safety(const std::string& text);

// "" for "", otherwise Form("NFC", text).
std::string NFC(const std::string& text);

// text in the form "NFD", "NFKD", "NFC" or "NFKC"; "" for "" and for any other form
// name, except that text made only of ASCII word characters and white space comes back
// unchanged whatever the name.
std::string Form(const std::string& form, const std::string& text);

// A new random UUID as 36 characters: upper-case hexadecimal in groups of 8, 4, 4, 4
// and 12 joined by hyphens.
std::string GetUUID();

// The text of the first match of pattern in target, searched from start (characters
// from 0); "" when there is none, when target or pattern is empty, or when the pattern
// is invalid (no message).
std::string MachStr(const std::string& target, const std::string& pattern, int64_t start,
                    bool caseSensitive);

// Whether pattern matches in target from start, "^" and "$" anchoring at the ends of the
// whole target only. false for an empty target or pattern; an invalid pattern shows
// "RegEx error: " and the engine's message and gives false.
bool Mach_TreatAsOneLIne(const std::string& target, const std::string& pattern, int64_t start,
                         bool caseSensitive);

}  // namespace UnicodeNormalization
