/*
 * Tests the module that loads preferences into global fields at start (Raed), places the default
 * window rectangle using a fake window and screen, and writes the fields back with Save. Every
 * test runs in temporary XDG folders, and SetUp resets the shared store and each global field, so
 * no test sees values left by another. State() flattens all five fields into one string, so each
 * case is checked with a single comparison. HeldKeys swaps the keyboard state provider, so the
 * Option+Command reset during loading can be driven and the number of key queries counted.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "platform/Files.h"
#include "platform/Keyboard.h"
#include "settings/Preferences.h"
#include "tests/fakes/FakeWindow.h"
#include "tests/fakes/FileText.h"
#include "tests/fakes/StuckFifo.h"
#include "tests/fakes/TempXdgFolders.h"

namespace {

namespace fs = std::filesystem;
using Value = Preferences::PrefsClass::Value;
using LTWH = std::vector<int64_t>;

// Holds the given modifier keys while it lives; counts how often the state was asked.
class HeldKeys {
  public:
    // Installs a provider that returns `held` and counts each query in `asked`. The previous
    // provider is kept so the destructor can put it back, which lets HeldKeys objects be scoped
    // per loop iteration.
    explicit HeldKeys(platform::Keyboard::Modifiers held) {
        previous_ = platform::Keyboard::SetStateProvider([this, held] {
            ++asked;
            return held;
        });
    }
    ~HeldKeys() { platform::Keyboard::SetStateProvider(previous_); }
    int asked = 0;

  private:
    platform::Keyboard::StateProvider previous_;
};

// The state as one comparable text.
std::string State() {
    // Joins the rectangle values with commas, then adds font size, font name, "old" or "new" for
    // the method flag, and the modifiers, always in that order; the default state gives exactly
    // kDefaults.
    std::string rect;
    for (int64_t v : Preferences::pWindowLTWH)
        rect += (rect.empty() ? "" : ",") + std::to_string(v);
    return "[" + rect + "] " + std::to_string(Preferences::pFontSize) + " " +
           Preferences::pFontName + " " + (Preferences::pIsUseOldMethod ? "old" : "new") + " " +
           Preferences::pModifiers;
}

// Usable area 0, 25, 1440, 875; a 38-point window gets the strip (0, 862, 1440, 38).
constexpr platform::Screen kMain{0, 25, 1440, 875};
// Default font size 16, old method off and modifiers "opt", after the bottom strip rectangle
// worked out in the comment above.
const std::string kDefaults = "[0,862,1440,38] 16 HiraginoSans-W3 new opt";

class PreferencesTest : public ::testing::Test {
  protected:
    // The preference fields and the store are static and outlive each fixture, so they are cleared
    // before every test; the fake window is then placed on a screen with the kMain area.
    void SetUp() override {
        Preferences::Prefs.reset();
        Preferences::pWindowLTWH.clear();
        Preferences::pFontSize = 0;
        Preferences::pFontName.clear();
        Preferences::pIsUseOldMethod = false;
        Preferences::pModifiers.clear();
        window.native.onScreen = screens.Add(kMain);
    }

    TempXdgFolders xdg;
    fs::path folder = xdg.config / "Sorvane";
    fs::path file = folder / "Sorvane.pref";
    fakes::FakeScreens screens;
    // Frame 100, 300, 600, 38: its 38-point height is what yields the default strip at top 862.
    fakes::FakeWindow window{{100, 300, 600, 38}};
};

// With no file, Raed creates the folder but no file, and leaves every field at its default. Save
// then writes all five keys in a fixed order.
TEST_F(PreferencesTest, FirstStartTakesDefaultsAndClosingWritesAllKeys) {
    Preferences::Raed(window);
    EXPECT_EQ(State(), kDefaults);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(file));

    Preferences::pWindowLTWH = {5, 6, 700, 40};
    Preferences::Save();
    EXPECT_EQ(Value::parse(ReadText(file)).dump(),
              R"({"WindowLTWH":[5,6,700,40],"FontSize":16,"FontName":"HiraginoSans-W3",)"
              R"("IsUseOldMethod":false,"Modifiers":"opt"})");
}

// Each case removes the folder, writes the file content, loads it and compares the state. When
// `written` is not empty, it also saves and compares the file. Keys already in the file keep their
// place, and missing keys are added after them in the fixed order, as the "only FontSize" case
// shows.
TEST_F(PreferencesTest, StoredValuesAndDefaultsPerKey) {
    struct Case {
        const char* what;
        std::string content;
        std::string state;
        std::string written;  // the file after Save with the state unchanged
    };
    const std::string defaultsWritten =
        R"({"WindowLTWH":[0,862,1440,38],"FontSize":16,"FontName":"HiraginoSans-W3",)"
        R"("IsUseOldMethod":false,"Modifiers":"opt"})";
    // In "sizes as they come" values are cut toward zero and clamped: 17.9 gives 17, -2.5 gives
    // -2, and 1e300 gives the int64 maximum. A value of the wrong type falls back to its default,
    // while foreign members are written back unchanged.
    const std::vector<Case> cases = {
        {"only FontSize", R"({"FontSize":20})", "[0,862,1440,38] 20 HiraginoSans-W3 new opt",
         R"({"FontSize":20,"WindowLTWH":[0,862,1440,38],"FontName":"HiraginoSans-W3",)"
         R"("IsUseOldMethod":false,"Modifiers":"opt"})"},
        {"every key and a foreign member",
         R"({"Theme":{"dark":[1,2]},"WindowLTWH":[10,20,800,38],"FontSize":12,)"
         R"("FontName":"Osaka","IsUseOldMethod":true,"Modifiers":"opt+cmd"})",
         "[10,20,800,38] 12 Osaka old opt+cmd",
         R"({"Theme":{"dark":[1,2]},"WindowLTWH":[10,20,800,38],"FontSize":12,)"
         R"("FontName":"Osaka","IsUseOldMethod":true,"Modifiers":"opt+cmd"})"},
        {"a send key of no meaning kept", R"({"Modifiers":"shift"})",
         "[0,862,1440,38] 16 HiraginoSans-W3 new shift",
         R"({"Modifiers":"shift","WindowLTWH":[0,862,1440,38],"FontSize":16,)"
         R"("FontName":"HiraginoSans-W3","IsUseOldMethod":false})"},
        {"three values for the rectangle", R"({"WindowLTWH":[10,20,30]})",
         "[10,20,30] 16 HiraginoSans-W3 new opt",
         R"({"WindowLTWH":[10,20,30],"FontSize":16,"FontName":"HiraginoSans-W3",)"
         R"("IsUseOldMethod":false,"Modifiers":"opt"})"},
        {"sizes as they come", R"({"FontSize":17.9,"WindowLTWH":[1.5,-2.5,0,1e300]})",
         "[1,-2,0," + std::to_string(std::numeric_limits<int64_t>::max()) +
             "] 17 HiraginoSans-W3 new opt",
         ""},
        {"wrong types take defaults, foreign members stay",
         R"({"FontSize":"20","FontName":5,"IsUseOldMethod":"yes","Modifiers":7,)"
         R"("WindowLTWH":"1,2,3,4","Extra":true})",
         kDefaults,
         R"({"FontSize":16,"FontName":"HiraginoSans-W3","IsUseOldMethod":false,)"
         R"("Modifiers":"opt","WindowLTWH":[0,862,1440,38],"Extra":true})"},
        {"an object or null where an array belongs", R"({"WindowLTWH":{"a":1},"FontSize":null})",
         kDefaults, ""},
        {"valid JSON that is not an object", "[1,2,3]", kDefaults, defaultsWritten},
        {"not JSON", R"({"FontSize":20,)", kDefaults, defaultsWritten},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder);
        WriteText(file, c.content);
        Preferences::Raed(window);
        EXPECT_EQ(State(), c.state) << c.what;
        // Cases with an empty `written` stop after the load check.
        if (c.written.empty()) continue;
        Preferences::Save();
        EXPECT_EQ(Value::parse(ReadText(file)).dump(), c.written) << c.what;
    }
}

// Loading resets only when Option and Command are both held. Shift makes no difference. `asked` is
// 2 when Option is held, because Command is asked only then, and 1 otherwise. A reset deletes the
// file and leaves the defaults, not the stored size 20.
TEST_F(PreferencesTest, OptionAndCommandTogetherReset) {
    struct Case {
        platform::Keyboard::Modifiers held;
        bool reset;
        int asked;  // Command is asked only while Option is held
    };
    const std::vector<Case> cases = {
        {{true, true, false}, true, 2},
        {{true, true, true}, true, 2},  // Shift neither causes nor prevents
        {{true, false, false}, false, 2},
        {{false, true, false}, false, 1},
        {{false, true, true}, false, 1},
        {{false, false, false}, false, 1},
    };
    for (const auto& c : cases) {
        // The file is rewritten in every iteration because a reset case deletes it.
        WriteText(file, R"({"FontSize":20,"Other":1})");
        HeldKeys keys(c.held);
        Preferences::Raed(window);
        EXPECT_EQ(keys.asked, c.asked);
        EXPECT_EQ(fs::exists(file), !c.reset);
        EXPECT_EQ(State(), c.reset ? kDefaults : "[0,862,1440,38] 20 HiraginoSans-W3 new opt");
    }
}

// After a reset, Save writes the values as they are at closing and drops "Other", because the
// file's contents were discarded at load.
TEST_F(PreferencesTest, AfterResetClosingWritesTheStateOfThatTime) {
    WriteText(file, R"({"FontSize":20,"Other":1})");
    {
        HeldKeys keys({true, true, false});
        Preferences::Raed(window);
    }
    Preferences::pModifiers = "return";
    Preferences::pWindowLTWH = {3, 4, 500, 38};
    Preferences::Save();
    EXPECT_EQ(Value::parse(ReadText(file)).dump(),
              R"({"WindowLTWH":[3,4,500,38],"FontSize":16,"FontName":"HiraginoSans-W3",)"
              R"("IsUseOldMethod":false,"Modifiers":"return"})");
}

// With a screen, the strip's top is the screen bottom (900) minus the window's height: 100 gives
// 800, and height 20 raised to the minimum 30 gives 870. The stored height is still 38. With no
// screen, the width is the window's own 600.
TEST_F(PreferencesTest, DefaultRectangleFollowsTheScreen) {
    struct Case {
        const char* what;
        bool noScreen;
        int64_t height, minimumHeight;
        LTWH expected;
    };
    const std::vector<Case> cases = {
        {"strip along the bottom", false, 38, 0, {0, 862, 1440, 38}},
        {"window's own height, not 38", false, 100, 0, {0, 800, 1440, 38}},
        {"height read after the minimum-size step", false, 20, 30, {0, 870, 1440, 38}},
        {"no screen", true, 38, 0, {0, 962, 600, 38}},
    };
    for (const auto& c : cases) {
        // Clearing the fake screens leaves the window with no screen to measure against; this is
        // the last case, so no other case is affected.
        if (c.noScreen) screens.platformScreens.clear();
        fakes::FakeWindow w({100, 300, 600, static_cast<double>(c.height)});
        w.minimumHeight = c.minimumHeight;
        Preferences::DefaultWindowSize(w);
        EXPECT_EQ(Preferences::pWindowLTWH, c.expected) << c.what;
    }
}

// Save before any Raed has no located file, so not even the folder is created.
TEST_F(PreferencesTest, SaveBeforeRaedWritesNothing) {
    Preferences::pFontSize = 20;
    Preferences::Save();
    EXPECT_FALSE(fs::exists(folder));
}

// A socket in the file's place still lets Raed give the defaults without throwing. For a FIFO with
// no writer, `Released()` stays false only if the load did not block waiting on it.
TEST_F(PreferencesTest, UnreadableFileOpensWithDefaults) {
    fs::create_directories(folder);
    ASSERT_TRUE(MakeSocketFile(file));
    EXPECT_NO_THROW(Preferences::Raed(window));
    EXPECT_EQ(State(), kDefaults);

    fs::remove(file);
    StuckFifo fifo(file);
    EXPECT_NO_THROW(Preferences::Raed(window));
    EXPECT_EQ(State(), kDefaults);
    EXPECT_FALSE(fifo.Released()) << "the load waited for a writer";
}

// A regular file where the folder belongs: Raed still gives the defaults, but Save throws
// platform::IOException carrying the preference file's path, and the blocking file keeps its text.
TEST_F(PreferencesTest, FolderThatCannotBeMadeGivesDefaultsAndAReportedSave) {
    WriteText(folder, "a file where the folder belongs");
    Preferences::Raed(window);
    EXPECT_EQ(State(), kDefaults);
    try {
        Preferences::Save();
        ADD_FAILURE() << "a failed write must be reported";
    } catch (const platform::IOException& e) {
        EXPECT_EQ(e.path(), file);
    }
    EXPECT_EQ(ReadText(folder), "a file where the folder belongs");
}

}  // namespace
