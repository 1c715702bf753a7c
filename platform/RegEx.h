#pragma once
// The regular-expression object: PCRE syntax over UTF-8 text, matching whole code
// points. One object holds a pattern, options and a start position; Search gives the
// first match from the start position, Replace the target with the first (or every)
// match replaced.
//
// Invalid UTF-8: a pattern that is not valid UTF-8 fails to compile (RegExException);
// a target that is not valid UTF-8 has no match, so Search gives nothing and Replace
// gives the target unchanged.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// An invalid pattern; what() is the engine's description.
class RegExException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    const char* Message() const { return what(); }
};

struct RegExOptions {
    bool CaseSensitive = false;
    bool ReplaceAllMatches = false;
    // When false, "^" and "$" also match at line breaks inside the target.
    bool TreatTargetAsOneLine = false;
};

class RegExMatch {
  public:
    using Group = std::optional<std::pair<size_t, size_t>>;  // [start, end) in bytes
    // Keeps only the groups' own text, not a copy of the whole target.
    RegExMatch(const std::string& target, const std::vector<Group>& groups);

    // The text of group index (0: the whole match); "" for a group that took no part.
    std::string SubExpressionString(int index) const;
    int SubExpressionCount() const { return static_cast<int>(groups_.size()); }
    // Byte offset of the whole match in the target.
    size_t SubExpressionStartB(int index) const;

  private:
    struct Captured {
        size_t start = 0;
        std::string text;
    };
    std::vector<std::optional<Captured>> groups_;
};

class RegEx {
  public:
    RegExOptions Options;
    // Byte offset into the target at which a search begins.
    int64_t SearchStartPosition = 0;
    std::string SearchPattern;
    // "\N" stands for the text of group N (0-9), "\\" for one backslash.
    std::string ReplacementPattern;

    // The first match at or after SearchStartPosition. Raises RegExException.
    std::optional<RegExMatch> Search(const std::string& target) const;
    // target with the first match (every match with ReplaceAllMatches) replaced; the
    // target unchanged when nothing matches. Raises RegExException.
    std::string Replace(const std::string& target) const;
};

// The byte length of the first `characters` characters of text (all of it when the
// text is shorter). A character starts at every byte that is not a UTF-8
// continuation byte, so invalid text is still measured without reading past its end.
size_t Utf8ByteOffset(const std::string& text, int64_t characters);

}  // namespace platform
