/*
 * Keeps the preferences as one ordered_json value and moves it whole between memory and the .pref
 * file. Load locates the file and replaces the value with a parsed object; Set and Get work on its
 * members; Write, or Save, dumps the value back over the located file. Load or Remove must run
 * first, since only they set the path Write needs. The array and dictionary readers do not walk
 * the JSON: they dump the value to compact text and cut it up with regular expressions and comma
 * splits.
 */
#include "settings/PrefsClass.h"

#include <locale.h>
#include <stdlib.h>

#include <system_error>

#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/SpecialFolder.h"
#include "text/RegExCorvel.h"

PreferenceNotFoundException::PreferenceNotFoundException(const std::string& key)
    : std::runtime_error("Preference value '" + key + "' does not exist."), key_(key) {}

PreferenceTypeException::PreferenceTypeException(const std::string& key)
    : std::runtime_error("Preference value '" + key + "' is not an array or an object."),
      key_(key) {}

namespace Preferences {
namespace {

using Value = PrefsClass::Value;

// Strings holding invalid UTF-8 are dumped with replacement characters instead of making dump
// throw.
constexpr auto kReplaceInvalidUtf8 = nlohmann::detail::error_handler_t::replace;

std::string CompactText(const Value& value) {
    // No indentation, so [10, 20] dumps as "[10,20]", with no spaces for the splitters to carry
    // into the parts.
    return value.dump(-1, ' ', false, kReplaceInvalidUtf8);
}

// Deepest bracket nesting outside strings; stops counting once past limit.
int NestingDepth(const std::string& text, int limit) {
    // Runs before parsing, so deeply nested text is refused before anything recurses into it.
    // Brackets inside strings are not counted: the text ["x[["] has a depth of 1.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            // Returning early keeps the scan short on long runs of brackets; callers only compare
            // the result with limit.
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    // All-blank text becomes empty, which Load treats as an empty object.
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    // Empty text gives no parts, which is why an empty stored array reads as empty. Otherwise n
    // separators give n+1 parts, empty ones included: "a,,b" gives a, an empty part and b.
    if (text.empty()) return parts;
    size_t begin = 0;
    for (;;) {
        const size_t at = text.find(separator, begin);
        if (at == std::string::npos) {
            parts.push_back(text.substr(begin));
            return parts;
        }
        parts.push_back(text.substr(begin, at - begin));
        begin = at + 1;
    }
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}


// The leading decimal number of text, as a double, read the same way whatever the
// process locale says; 0 when it starts with none. Overflow gives an infinity.
double LeadingNumber(const std::string& text) {
    // Made once and kept for the whole process. The C locale makes "2.5" read as 2.5 even where
    // the process locale uses a comma as its decimal separator. Examples: "12.5px" gives 12.5 and
    // "abc" gives 0.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return ::strtod_l(text.c_str(), nullptr, cLocale);
}

}  // namespace

PrefsClass::PrefsClass(std::string appName)
    : mPrefs(Value::object()), mAppName(std::move(appName)) {}

std::filesystem::path PrefsClass::Folder() const {
    return platform::SpecialFolder::ApplicationData() / mAppName;
}

std::filesystem::path PrefsClass::File() const {
    return Folder() / (mAppName + ".pref");
}

Value PrefsClass::Get(const std::string& key) const {
    if (!mPrefs.is_object()) return Value(-1);
    if (!mPrefs.contains(key)) throw PreferenceNotFoundException(key);
    return mPrefs.at(key);
}

bool PrefsClass::Load() {
    const std::filesystem::path folder = Folder();
    std::error_code error;
    // A check that fails counts as a missing folder, and the folder is then created.
    if (!std::filesystem::exists(folder, error)) platform::CreateFolder(folder);
    // The path is set before reading, so a later Write creates the file even when none existed.
    mPrefsFile = File();
    platform::RemoveStaleTemporaries(*mPrefsFile);

    const std::optional<std::string> bytes = platform::ReadFile(*mPrefsFile);
    // With no file, mPrefs keeps what it held, which after the constructor is the empty object.
    if (!bytes) return false;

    const std::string text = Trim(*bytes);
    if (text.empty()) {
        mPrefs = Value::object();
        return true;
    }
    // Refused like bad JSON, before the parser ever sees the text.
    if (NestingDepth(text, kMaxNesting) > kMaxNesting) return false;
    Value parsed;
    try {
        parsed = Value::parse(text);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    // Only an object is a preference object; anything else is treated like text
    // that is not JSON, so the settings fall back to their defaults.
    if (!parsed.is_object()) return false;
    mPrefs = std::move(parsed);
    return true;
}

bool PrefsClass::Save() {
    try {
        // Write's exception becomes false, so this caller learns only that the write did not
        // happen.
        return Write();
    } catch (const platform::IOException&) {
        return false;
    }
}

bool PrefsClass::Write() {
    if (!mPrefsFile) return false;
    // Two-space indentation, written atomically, so a failed write leaves the old file whole.
    platform::WriteFileAtomically(*mPrefsFile, mPrefs.dump(2, ' ', false, kReplaceInvalidUtf8));
    return true;
}

void PrefsClass::Set(const std::string& key, const Value& value) {
    if (!mPrefs.is_object()) return;
    // An existing member keeps its place in the ordered object; a new one goes at the end.
    mPrefs[key] = value;
}

void PrefsClass::Remove() {
    const std::filesystem::path folder = Folder();
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) return;
    // The path is set only once the folder is found, so Write after a Remove that found no folder
    // still returns false.
    mPrefsFile = File();
    if (!std::filesystem::exists(*mPrefsFile, error)) return;
    try {
        platform::DeleteFile(*mPrefsFile);
    } catch (const platform::IOException&) {
        // A file that stays simply loads again; nothing to tell the user.
    }
}

bool PrefsClass::Has(const std::string& key) const {
    return mPrefs.is_object() && mPrefs.contains(key);
}

std::vector<std::string> PrefsClass::ArrayParts(const std::string& key) const {
    if (!mPrefs.is_object()) return {};
    if (!mPrefs.contains(key)) throw PreferenceNotFoundException(key);
    const Value& item = mPrefs.at(key);
    // A scalar is refused. An object passes, but only square brackets are stripped below, so it
    // reads as its whole compact text split at commas.
    if (!item.is_array() && !item.is_object()) throw PreferenceTypeException(key);

    std::string text = CompactText(item);
    // Trace for ["a","b"]: the compact text ["a","b"] loses the leading [" and the trailing "],
    // leaving a","b; the quote-comma-quote join then becomes a comma, giving a and b. For
    // [10,20,300,38] only the brackets go, giving four numbers.
    text = RegExCorvel::Replace(text, R"(^\["*)", "", 0, true);
    text = RegExCorvel::Replace(text, R"("*\]$)", "", 0, true);
    text = ReplaceAll(text, "\",\"", ",");
    return Split(text, ',');
}

std::vector<int64_t> PrefsClass::GetArrayInteger(const std::string& key) const {
    std::vector<int64_t> result;
    // Each part becomes its leading number, so a string element "7 px" gives 7 and "abc" gives 0;
    // the double then goes through platform::TruncateToInt64.
    for (const std::string& part : ArrayParts(key)) result.push_back(platform::TruncateToInt64(LeadingNumber(part)));
    return result;
}

std::vector<std::string> PrefsClass::GetArrayString(const std::string& key) const {
    return ArrayParts(key);
}

std::vector<Value> PrefsClass::GetArrayVariant(const std::string& key) const {
    std::vector<Value> result;
    // Every part becomes a JSON string, so [1,2] reads as "1" and "2", not as numbers.
    for (std::string& part : ArrayParts(key)) result.emplace_back(std::move(part));
    return result;
}

std::map<std::string, std::string> PrefsClass::GetDictionary(const std::string& key) const {
    std::map<std::string, std::string> result;
    if (!mPrefs.is_object()) return result;
    if (!mPrefs.contains(key)) throw PreferenceNotFoundException(key);
    const Value& item = mPrefs.at(key);
    if (!item.is_array() && !item.is_object()) throw PreferenceTypeException(key);

    // Trace for {"a":1,"b":"x"}: the braces go, the text splits at commas into "a":1 and "b":"x",
    // each of those splits at its colon, and the quotes around each half are stripped, giving a ->
    // 1 and b -> x.
    std::string text = CompactText(item);
    text = RegExCorvel::Replace(text, "^{", "", 0, true);
    text = RegExCorvel::Replace(text, "}$", "", 0, true);
    for (const std::string& pair : Split(text, ',')) {
        std::vector<std::string> fields = Split(pair, ':');
        // A pair without a colon gets an empty value; any piece after a second colon is dropped.
        fields.resize(2);
        const std::string name =
            RegExCorvel::Replace(fields[0], R"re(^"*(.+?)"*$)re", R"(\1)", 0, true);
        const std::string value =
            RegExCorvel::Replace(fields[1], R"re(^"*(.+?)"*$)re", R"(\1)", 0, true);
        // A name met twice keeps its last value.
        result[name] = value;
    }
    return result;
}

}  // namespace Preferences
