/*
 * Runs a match test and a first-match replacement on the shared reg, with errors from a bad
 * pattern shown in a message box. Each call sets the case option, start position and pattern
 * itself.
 */
#include "text/RegExCorvel.h"

#include "platform/Localization.h"
#include "platform/MessageBox.h"

namespace RegExCorvel {

std::unique_ptr<platform::RegEx> reg;

namespace {
void ShowRegExError(const platform::RegExException& error) {
    platform::MsgBox(std::string("RegEx error: ") + platform::kEndOfLine + error.Message());
}
}  // namespace

void MakeRegEx() {
    reg.reset();
    reg = std::make_unique<platform::RegEx>();
}

bool Mach(const std::string& source, const std::string& pattern, int64_t start,
          bool caseSensitive) {
    // Returns before MakeRegEx, so reg keeps the previous call's object, or stays null.
    if (source.empty() || pattern.empty()) return false;
    MakeRegEx();
    reg->Options.CaseSensitive = caseSensitive;
    // The engine takes a byte offset, but start counts characters: start 1 in "éa" becomes byte 2.
    reg->SearchStartPosition = static_cast<int64_t>(platform::Utf8ByteOffset(source, start));
    reg->SearchPattern = pattern;
    try {
        return reg->Search(source).has_value();
    } catch (const platform::RegExException& error) {
        ShowRegExError(error);
        return false;
    }
}

std::string Replace(const std::string& source, const std::string& pattern,
                    const std::string& replacement, int64_t start, bool caseSensitive) {
    if (source.empty() || pattern.empty()) return source;
    // Each of these patterns matches only a zero-width position, so the refusal happens before any
    // object is made.
    if (pattern == "^" || pattern == "$" || pattern == "\\b") {
        platform::MsgBox(kAlert_Metacharacters());
        return source;
    }
    MakeRegEx();
    reg->Options.ReplaceAllMatches = false;
    reg->Options.CaseSensitive = caseSensitive;
    reg->SearchStartPosition = static_cast<int64_t>(platform::Utf8ByteOffset(source, start));
    reg->SearchPattern = pattern;
    reg->ReplacementPattern = replacement;
    try {
        return reg->Replace(source);
    } catch (const platform::RegExException& error) {
        ShowRegExError(error);
        // Unlike the refusal above, this returns "", not source.
        return "";
    }
}

std::string kAlert_Metacharacters(const std::string& language) {
    return platform::LocalizedString("RegExCorvel.kAlert_Metacharacters",
                                     "Metacharacters ^ $ \\b cannot be used alone.", language);
}

}  // namespace RegExCorvel
