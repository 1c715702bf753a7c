/*
 * Wraps PCRE2 in 8-bit UTF mode behind RegEx. Search and Replace each compile SearchPattern with
 * Options afresh, then call MatchAt from the start offset, with a negative offset read as 0.
 * MatchAt turns PCRE2's offset vector into byte ranges, and RegExMatch copies each group's text,
 * so a match does not depend on the target. Replace copies the gaps between matches and each
 * match's expanded replacement into a new string.
 */
#include "platform/RegEx.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace platform {
namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

// A negative length means PCRE2 has no text for this code or it did not fit the buffer; the code
// number is then reported instead.
std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    if (length < 0) return "unknown regular-expression error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

Code Compile(const std::string& pattern, const RegExOptions& options) {
    // UTF is always on, so a pattern that is not valid UTF-8 fails to compile and throws; the
    // offset in the message is where compiling stopped.
    uint32_t flags = PCRE2_UTF;
    if (!options.CaseSensitive) flags |= PCRE2_CASELESS;
    if (!options.TreatTargetAsOneLine) flags |= PCRE2_MULTILINE;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     flags, &error, &offset, nullptr);
    if (!code) {
        throw RegExException(ErrorText(error) + " at offset " + std::to_string(offset));
    }
    return Code(code);
}

// One match from byte offset start, or nullopt. An invalid target is no match.
std::optional<RegExMatch> MatchAt(const pcre2_code* code, const std::string& target, size_t start,
                                  uint32_t matchFlags = 0) {
    // A start past the end gives no match instead of a PCRE2 error; a start inside a multibyte
    // character is rejected by PCRE2 in UTF mode and also reads as no match.
    if (start > target.size()) return std::nullopt;
    MatchData data(pcre2_match_data_create_from_pattern(code, nullptr));
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(target.data()), target.size(), start,
                         matchFlags, data.get(), nullptr);
    if (rc < 0) return std::nullopt;  // no match, invalid UTF-8 target or a resource limit
    uint32_t pairs = pcre2_get_ovector_count(data.get());
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    uint32_t captures = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
    std::vector<RegExMatch::Group> groups;
    // Group 0 is the whole match, and groups up to the pattern's capture count are kept. An unset
    // group is stored as nullopt, so indices stay aligned with group numbers.
    for (uint32_t i = 0; i <= captures && i < pairs; ++i) {
        if (ovector[2 * i] == PCRE2_UNSET) {
            groups.push_back(std::nullopt);
        } else {
            groups.push_back(std::make_pair(ovector[2 * i], ovector[2 * i + 1]));
        }
    }
    return RegExMatch(target, groups);
}

// For example "<\1>" with group 1 "ab" gives "<ab>". A backslash before any other character, or at
// the very end, is copied as it is.
std::string Expand(const std::string& replacement, const RegExMatch& match) {
    std::string out;
    for (size_t i = 0; i < replacement.size(); ++i) {
        char c = replacement[i];
        if (c == '\\' && i + 1 < replacement.size()) {
            char next = replacement[i + 1];
            if (next >= '0' && next <= '9') {
                out += match.SubExpressionString(next - '0');
                ++i;
                continue;
            }
            if (next == '\\') {
                out += '\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

RegExMatch::RegExMatch(const std::string& target, const std::vector<Group>& groups) {
    groups_.reserve(groups.size());
    for (const Group& group : groups) {
        if (group) {
            groups_.push_back(
                Captured{group->first, target.substr(group->first, group->second - group->first)});
        } else {
            groups_.push_back(std::nullopt);
        }
    }
}

std::string RegExMatch::SubExpressionString(int index) const {
    if (index < 0 || index >= SubExpressionCount() || !groups_[index]) return "";
    return groups_[index]->text;
}

size_t RegExMatch::SubExpressionStartB(int index) const {
    if (index < 0 || index >= SubExpressionCount() || !groups_[index]) return 0;
    return groups_[index]->start;
}

std::optional<RegExMatch> RegEx::Search(const std::string& target) const {
    Code code = Compile(SearchPattern, Options);
    size_t start = SearchStartPosition < 0 ? 0 : static_cast<size_t>(SearchStartPosition);
    return MatchAt(code.get(), target, start);
}

std::string RegEx::Replace(const std::string& target) const {
    Code code = Compile(SearchPattern, Options);
    size_t position = SearchStartPosition < 0 ? 0 : static_cast<size_t>(SearchStartPosition);
    std::string out;
    size_t copied = 0;
    while (auto match = MatchAt(code.get(), target, position)) {
        const size_t start = match->SubExpressionStartB(0);
        const size_t end = start + match->SubExpressionString(0).size();
        out.append(target, copied, start - copied);
        out += Expand(ReplacementPattern, *match);
        copied = end;
        if (!Options.ReplaceAllMatches) break;
        position = end;
        // With pattern "x*", replacement "-" and every match replaced, "ab" becomes "-a-b-". Each
        // empty match is expanded, then one character is copied and the search resumes after it;
        // at the end of the target the loop stops.
        if (start == end) {
            // An empty match: go on from the next whole character, keeping this one.
            if (position >= target.size()) break;
            do {
                ++position;
            } while (position < target.size() &&
                     (static_cast<unsigned char>(target[position]) & 0xC0) == 0x80);
            out.append(target, copied, position - copied);
            copied = position;
        }
    }
    out.append(target, copied, std::string::npos);
    return out;
}

// Counts lead bytes until `characters` of them have passed: in "héllo", where é takes two bytes, 2
// characters give offset 3. Zero or a negative count gives 0.
size_t Utf8ByteOffset(const std::string& text, int64_t characters) {
    if (characters <= 0) return 0;
    size_t offset = 0;
    int64_t counted = 0;
    while (offset < text.size()) {
        if ((static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80) {
            if (counted == characters) return offset;
            ++counted;
        }
        ++offset;
    }
    return text.size();
}

}  // namespace platform
