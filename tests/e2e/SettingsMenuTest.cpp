// The settings menu on a real X server: a right click on the strip's text opens it,
// and a send key chosen there is the one that sends.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/Harness.h"
#include "tests/fakes/FileText.h"
#include "tests/fakes/HostStateJson.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// The program's visible windows other than the strip: its menus.
std::vector<std::string> Menus(const e2e::XServer& x, pid_t pid, const std::string& strip) {
    std::vector<std::string> found = e2e::VisibleWindows(x, pid);
    std::erase(found, strip);
    return found;
}

// Whether the program comes to show `count` menus within timeout.
bool MenusShown(const e2e::XServer& x, pid_t pid, const std::string& strip, size_t count,
                std::chrono::milliseconds timeout = 10s) {
    return e2e::WaitFor(timeout, [&] { return Menus(x, pid, strip).size() == count; });
}

TEST(SettingsMenu, RightClickOpensItAndTheChosenSendKeyIsTheOneThatSends) {
    e2e::XServer x;
    e2e::TempDir dir;
    const e2e::fs::path hostFile = dir.path() / "host.json";
    const Json host = hoststate::DefaultState();
    std::ofstream(hostFile, std::ios::binary) << host.dump();
    const e2e::fs::path config = dir.path() / "config";
    e2e::Program sorvane(
        x, {{"SORVANE_HOST_STATE", hostFile.string()}, {"XDG_CONFIG_HOME", config.string()}});
    const std::string strip = e2e::FindWindow(x, sorvane.Pid());
    ASSERT_FALSE(strip.empty()) << sorvane.Stderr();

    e2e::Focus(x, strip);
    e2e::Type(x, "menu test");
    e2e::RightClick(x, strip, 200, 20);

    // The menu is a window of its own, far taller than the strip, dark text on light
    // once it is drawn.
    ASSERT_TRUE(MenusShown(x, sorvane.Pid(), strip, 1)) << "no menu after the right click";
    const std::string menu = Menus(x, sorvane.Pid(), strip).front();
    const e2e::Geometry menuSize = e2e::WindowGeometry(x, menu);
    EXPECT_GT(menuSize.height, 200);
    e2e::Intensity menuLook;
    const bool drawn = e2e::WaitFor(10s, [&] {
        const e2e::fs::path shot = e2e::Screenshot(x, menu, "settings-menu");
        menuLook = e2e::MeasureIntensity(shot, 0, 0, menuSize.width, menuSize.height);
        return menuLook.darkest < 0.3 && menuLook.lightest > 0.8;
    });
    EXPECT_TRUE(drawn) << "the menu is not dark text on light: darkest " << menuLook.darkest
                       << ", lightest " << menuLook.lightest;
    e2e::Screenshot(x, "root", "settings-menu-screen");

    // Down to "入力キー" (the fifth command; separators are skipped), into its submenu,
    // down to "cmd + return", and choose it.
    for (int i = 0; i < 5; ++i) e2e::Key(x, "Down");
    e2e::Key(x, "Right");
    EXPECT_TRUE(MenusShown(x, sorvane.Pid(), strip, 2)) << "the send key submenu did not open";
    e2e::Key(x, "Down");
    e2e::Screenshot(x, "root", "settings-menu-send-key");
    e2e::Key(x, "Return");
    EXPECT_TRUE(MenusShown(x, sorvane.Pid(), strip, 0)) << "the menu stayed open";

    // The old key now puts a line break in the text, which shows its red mark; the
    // chosen one sends.
    e2e::Focus(x, strip);
    const auto marks = [&] {
        const e2e::fs::path shot = e2e::Screenshot(x, strip, "settings-menu-line-break");
        return e2e::CountRedPixels(shot, 0, 0, 400, 68);
    };
    const long spaceMark = marks();
    {
        e2e::HeldKeys alt(x, "alt");
        e2e::Key(x, "Return");
    }
    const bool lineBreak =
        e2e::WaitFor(10s, [&] { return !sorvane.Running() || marks() > spaceMark; });
    ASSERT_TRUE(sorvane.Running()) << "Option-Return still sent";
    EXPECT_TRUE(lineBreak) << "Option-Return put no line break";
    const std::optional<int> status = [&] {
        e2e::HeldKeys ctrl(x, "ctrl");
        e2e::Key(x, "Return");
        return sorvane.WaitForExit(15s);
    }();
    ASSERT_TRUE(status.has_value()) << "Command-Return did not send";
    EXPECT_EQ(*status, 0) << sorvane.Stderr();

    const Json sent = Json::parse(*ReadTextIfExists(hostFile));
    EXPECT_EQ(sent["contents"], "menu test\r");
    const std::optional<std::string> prefs = ReadTextIfExists(e2e::PrefsFileIn(config));
    ASSERT_TRUE(prefs.has_value());
    EXPECT_EQ(Json::parse(*prefs)["Modifiers"], "cmd");
}

}  // namespace
