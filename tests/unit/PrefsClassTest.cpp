/*
 * Tests PrefsClass, a store that keeps preferences as a JSON object in mPrefs and maps them to a
 * file in an application folder under the XDG config folder. Load finds the file (creating the
 * folder if needed) and parses it. It returns true only for an object and otherwise keeps the
 * earlier mPrefs. Save writes only once the file location is known, through Load or through Remove
 * when the folder exists. Getters throw PreferenceNotFoundException for a missing key and
 * PreferenceTypeException for a scalar where an array or dictionary is expected. The array and
 * dictionary readers split the value's text rather than walking the JSON structure.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "platform/Files.h"
#include "settings/PrefsClass.h"
#include "tests/fakes/FileText.h"
#include "tests/fakes/MsgBoxRecorder.h"
#include "tests/fakes/TempXdgFolders.h"

namespace {

using Preferences::PrefsClass;
using Value = PrefsClass::Value;
namespace fs = std::filesystem;

// Temporary XDG folders plus the folder and file paths the store is expected to use.
class PrefsClassTest : public ::testing::Test {
  protected:
    TempXdgFolders xdg;
    fs::path folder = xdg.config / "Sorvane";
    fs::path file = folder / "Sorvane.pref";
};

// Makes `depth` open brackets followed by as many closing ones; Nested(2) gives "[[]]".
std::string Nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Each case sets "kept" before loading, so a failed load shows up as mPrefs still being
// {"kept":1}. An empty or whitespace-only file loads as {}. The depth limit lies between 200 and
// 300, and brackets inside strings do not count toward it.
TEST_F(PrefsClassTest, LoadAcceptsOnlyAJsonObject) {
    struct Case {
        const char* what;
        std::optional<std::string> content;  // nullopt: no file
        bool loaded;
        std::string object;  // mPrefs afterwards, compact
    };
    const std::vector<Case> cases = {
        {"no file", std::nullopt, false, R"({"kept":1})"},
        {"zero bytes", "", true, "{}"},
        {"blanks and line ends", " \n\t\r\n ", true, "{}"},
        {"an object", R"({"FontSize":16})", true, R"({"FontSize":16})"},
        {"an object in blanks, with byte-order mark", "\xEF\xBB\xBF {\"a\":true}\n", true,
         R"({"a":true})"},
        {"cut short", R"({"FontSize":)", false, R"({"kept":1})"},
        {"trailing garbage", R"({"a":1} x)", false, R"({"kept":1})"},
        {"invalid UTF-8 in a string", "{\"a\":\"\xFF\"}", false, R"({"kept":1})"},
        {"an array", "[1,2]", false, R"({"kept":1})"},
        {"a string", R"("text")", false, R"({"kept":1})"},
        {"null", "null", false, R"({"kept":1})"},
        {"nested within the limit", "{\"a\":" + Nested(200) + "}", true,
         "{\"a\":" + Nested(200) + "}"},
        {"nested too deep", "{\"a\":" + Nested(300) + "}", false, R"({"kept":1})"},
        {"brackets inside strings do not nest", "{\"a\":\"" + std::string(400, '[') + "\"}", true,
         "{\"a\":\"" + std::string(400, '[') + "\"}"},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder);
        if (c.content) WriteText(file, *c.content);
        PrefsClass store("Sorvane");
        store.Set("kept", 1);
        EXPECT_EQ(store.Load(), c.loaded) << c.what;
        EXPECT_EQ(store.mPrefs.dump(), c.object) << c.what;
    }
}

// Load with no file returns false but still creates the folder and records the path, so a later
// Save can write. The output puts each member on its own line with two-space indentation and ends
// right after the closing brace.
TEST_F(PrefsClassTest, LoadCreatesFolderAndLaterSaveWritesFile) {
    PrefsClass store("Sorvane");
    EXPECT_FALSE(store.Load());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(file));
    store.Set("FontSize", 20);
    store.Set("WindowLTWH", std::vector<int64_t>{10, 20, 800, 38});
    ASSERT_TRUE(store.Save());
    const std::string text = ReadText(file);
    // Expanded form: members on lines of their own, nothing after the JSON text.
    EXPECT_NE(text.find("\n  \"FontSize\": 20,\n"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '}');
    EXPECT_EQ(Value::parse(text).dump(), R"({"FontSize":20,"WindowLTWH":[10,20,800,38]})");
}

TEST_F(PrefsClassTest, UnknownMembersSurviveInTheirOrder) {
    WriteText(file, R"({"Zeta":{"x":[1,"y"]},"FontSize":12,"alpha":"é\u0001"})");
    PrefsClass store("Sorvane");
    ASSERT_TRUE(store.Load());
    store.Set("FontSize", 20);
    store.Set("FontName", "Osaka");
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(Value::parse(ReadText(file)).dump(),
              R"({"Zeta":{"x":[1,"y"]},"FontSize":20,"alpha":"é\u0001","FontName":"Osaka"})");
}

// Without Load the file location is unknown, so Save returns false and creates nothing.
TEST_F(PrefsClassTest, SaveNeedsALocatedFile) {
    PrefsClass store("Sorvane");
    store.Set("FontSize", 16);
    EXPECT_FALSE(store.Save());
    EXPECT_FALSE(fs::exists(folder));
}

// A folder at the file's path cannot be overwritten: Save returns false and the folder stays.
TEST_F(PrefsClassTest, FailedSaveGivesFalseAndLeavesWhatIsThere) {
    PrefsClass store("Sorvane");
    store.Load();
    // A folder in the file's place cannot be replaced by the file.
    fs::create_directories(file / "inside");
    store.Set("FontSize", 16);
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(fs::is_directory(file / "inside"));
}

// Load lets the read error reach the caller, whereas Preferences::Raed on the same socket file
// does not throw.
TEST_F(PrefsClassTest, UnreadableFileReachesTheCaller) {
    fs::create_directories(folder);
    ASSERT_TRUE(MakeSocketFile(file));
    PrefsClass store("Sorvane");
    EXPECT_THROW(store.Load(), platform::IOException);
}

// Remove deletes the file but keeps mPrefs. A second Remove with no file does nothing, and Save
// recreates the file.
TEST_F(PrefsClassTest, RemoveDeletesOnlyTheFile) {
    WriteText(file, R"({"FontSize":16})");
    PrefsClass store("Sorvane");
    ASSERT_TRUE(store.Load());
    store.Remove();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(store.Has("FontSize"));
    store.Remove();  // no file: nothing to do
    EXPECT_TRUE(store.Save());
    EXPECT_TRUE(fs::exists(file));
}

// Remove on a fresh store locates the file only if the folder exists. Without the folder, Save
// still fails; with it, Save succeeds even though there was no file to delete.
TEST_F(PrefsClassTest, RemoveLocatesTheFileOnlyWhenTheFolderExists) {
    PrefsClass without("Sorvane");
    without.Remove();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(without.Save());

    fs::create_directories(folder);
    PrefsClass with("Sorvane");
    with.Remove();
    with.Set("FontSize", 18);
    EXPECT_TRUE(with.Save());
    EXPECT_EQ(Value::parse(ReadText(file)).dump(), R"({"FontSize":18})");
}

// A missing key makes Get and all four readers throw PreferenceNotFoundException, which carries
// the key and a fixed message.
TEST_F(PrefsClassTest, GetHasAndMissingKeys) {
    WriteText(file, R"({"FontSize":16})");
    PrefsClass store("Sorvane");
    ASSERT_TRUE(store.Load());
    EXPECT_TRUE(store.Has("FontSize"));
    EXPECT_FALSE(store.Has("FontName"));
    EXPECT_EQ(store.Get("FontSize"), Value(16));
    try {
        store.Get("FontName");
        FAIL() << "no exception";
    } catch (const PreferenceNotFoundException& e) {
        EXPECT_STREQ(e.what(), "Preference value 'FontName' does not exist.");
        EXPECT_EQ(e.Key(), "FontName");
    }
    for (auto read : std::vector<std::function<void()>>{
             [&] { store.GetArrayInteger("Nope"); }, [&] { store.GetArrayString("Nope"); },
             [&] { store.GetArrayVariant("Nope"); }, [&] { store.GetDictionary("Nope"); }}) {
        EXPECT_THROW(read(), PreferenceNotFoundException);
    }
    // Property-style access forwards to Get and Set.
    store["FontName"] = "Osaka";
    EXPECT_EQ(Value(store["FontName"]), Value("Osaka"));
    // Reading a missing key through the proxy throws when it is converted to a Value.
    EXPECT_THROW(static_cast<Value>(store["Other"]), PreferenceNotFoundException);
}

// With mPrefs null, Get gives -1, Has gives false, Set leaves mPrefs null, and every reader
// returns an empty result instead of throwing.
TEST_F(PrefsClassTest, WithoutAnObjectNothingRaises) {
    PrefsClass store("Sorvane");
    store.mPrefs = nullptr;
    EXPECT_EQ(store.Get("FontSize"), Value(-1));
    EXPECT_FALSE(store.Has("FontSize"));
    store.Set("FontSize", 16);
    EXPECT_TRUE(store.mPrefs.is_null());
    EXPECT_TRUE(store.GetArrayInteger("a").empty());
    EXPECT_TRUE(store.GetArrayString("a").empty());
    EXPECT_TRUE(store.GetArrayVariant("a").empty());
    EXPECT_TRUE(store.GetDictionary("a").empty());
}

// A store holding "k" as parsed JSON, without Load, so no file is involved.
PrefsClass StoreWith(const std::string& json) {
    PrefsClass store("Sorvane");
    store.Set("k", Value::parse(json));
    return store;
}

// The text inside the outer brackets is split at commas, and each piece is read as a number: cut
// toward zero, clamped to the int64 range, with unreadable pieces giving 0. "[[1,2],[3]]" gives
// the pieces "[1", "2]" and "[3]", read as 0, 2 and 0.
TEST_F(PrefsClassTest, ArrayIntegerReader) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const std::vector<std::pair<std::string, std::vector<int64_t>>> cases = {
        {"[10,20,800,38]", {10, 20, 800, 38}},
        {"[10,-20,800,38]", {10, -20, 800, 38}},
        {"[1.9,-1.9]", {1, -1}},  // toward zero, not rounded
        {"[]", {}},
        {R"(["5","x","-7.5"])", {5, 0, -7}},
        {"[1e300,-1e300,1e-300]", {kMax, kMin, 0}},
        {"[18446744073709551615]", {kMax}},
        {R"(["1e400","-1e400","0.)" + std::string(400, '0') + R"(1"])", {kMax, kMin, 0}},
        {R"(["nan","inf"])", {0, kMax}},
        {"[[1,2],[3]]", {0, 2, 0}},  // only the outer brackets go
        {R"({"a":1})", {0}},         // an object keeps its braces
    };
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(StoreWith(json).GetArrayInteger("k"), expected) << json;
    }
}

// Split at every comma with no unescaping, so "a,b" gives two entries, [1,"a"] gives "1" and
// "\"a", and [""] gives nothing. The variant reader returns the same pieces as string values.
TEST_F(PrefsClassTest, ArrayStringAndVariantReaders) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {R"(["x","y","z"])", {"x", "y", "z"}},
        {R"(["a,b"])", {"a", "b"}},                   // no regard to quoting
        {R"(["q\"uote","é"])", {R"(q\"uote)", "é"}},  // no unescaping
        {R"([1,"a"])", {"1", "\"a"}},
        {R"([""])", {}},
        {"[]", {}},
        {"[true,null,1.5]", {"true", "null", "1.5"}},
    };
    for (const auto& [json, expected] : cases) {
        PrefsClass store = StoreWith(json);
        EXPECT_EQ(store.GetArrayString("k"), expected) << json;
        std::vector<Value> variants;
        for (const auto& s : expected) variants.emplace_back(s);
        EXPECT_EQ(store.GetArrayVariant("k"), variants) << json;
    }
}

TEST_F(PrefsClassTest, DictionaryReader) {
    using Dict = std::map<std::string, std::string>;
    const std::vector<std::pair<std::string, Dict>> cases = {
        {R"({"k":"v"})", {{"k", "v"}}},
        {R"({"a":"b","c":1})", {{"a", "b"}, {"c", "1"}}},
        {R"({"a":null,"b":true})", {{"a", "null"}, {"b", "true"}}},
        {R"({"url":"http://x"})", {{"url", "http"}}},  // split at every colon
        {R"({"a":"1","a2":"x,y"})", {{"a", "1"}, {"a2", "x"}, {"y", ""}}},
        {"{}", {}},
    };
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(StoreWith(json).GetDictionary("k"), expected) << json;
    }
}

// A number, string, boolean or null makes all four readers throw PreferenceTypeException, and no
// message box is shown.
TEST_F(PrefsClassTest, ReadersRefuseScalars) {
    MsgBoxRecorder boxes;
    for (const std::string json : {"16", R"("10,20")", "true", "null"}) {
        PrefsClass store = StoreWith(json);
        EXPECT_THROW(store.GetArrayInteger("k"), PreferenceTypeException) << json;
        EXPECT_THROW(store.GetArrayString("k"), PreferenceTypeException) << json;
        EXPECT_THROW(store.GetArrayVariant("k"), PreferenceTypeException) << json;
        EXPECT_THROW(store.GetDictionary("k"), PreferenceTypeException) << json;
    }
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
