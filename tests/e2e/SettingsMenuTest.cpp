// The settings menu on a real X server: a right click on the strip's text opens it,
// and a send key chosen there is the one that sends.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "tests/e2e/Harness.h"
#include "tests/fakes/FileText.h"
#include "tests/fakes/HostStateJson.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// The program's visible windows other than the strip, waiting up to timeout for one.
std::vector<std::string> OtherWindows(const e2e::XServer& x, pid_t pid, const std::string& strip,
                                      std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> found;
    do {
        found.clear();
        const e2e::CommandResult r = e2e::Run(
            {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, x.ClientEnv());
        std::istringstream ids(r.output);
        for (std::string id; ids >> id;)
            if (id != strip) found.push_back(id);
        if (!found.empty()) break;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return found;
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

    // The menu is a window of its own, far taller than the strip, dark text on light.
    const std::vector<std::string> menus = OtherWindows(x, sorvane.Pid(), strip, 5s);
    ASSERT_EQ(menus.size(), 1u) << "no menu after the right click";
    const e2e::Geometry menuSize = e2e::WindowGeometry(x, menus[0]);
    EXPECT_GT(menuSize.height, 200);
    const e2e::fs::path shot = e2e::Screenshot(x, menus[0], "settings-menu");
    const e2e::Intensity menuLook =
        e2e::MeasureIntensity(shot, 0, 0, menuSize.width, menuSize.height);
    EXPECT_LT(menuLook.darkest, 0.3);
    EXPECT_GT(menuLook.lightest, 0.8);
    e2e::Screenshot(x, "root", "settings-menu-screen");

    // Down to "入力キー" (the fifth command; separators are skipped), into its submenu,
    // down to "cmd + return", and choose it.
    for (int i = 0; i < 5; ++i) e2e::Key(x, "Down");
    e2e::Key(x, "Right");
    e2e::Key(x, "Down");
    std::this_thread::sleep_for(300ms);
    e2e::Screenshot(x, "root", "settings-menu-send-key");
    e2e::Key(x, "Return");
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(OtherWindows(x, sorvane.Pid(), strip, 0ms).empty()) << "the menu stayed open";

    // The old key now puts a line break in the text; the chosen one sends.
    e2e::Focus(x, strip);
    {
        e2e::HeldKeys alt(x, "alt");
        e2e::Key(x, "Return");
        std::this_thread::sleep_for(1s);
    }
    ASSERT_TRUE(sorvane.Running()) << "Option-Return still sent";
    const std::optional<int> status = [&] {
        e2e::HeldKeys ctrl(x, "ctrl");
        e2e::Key(x, "Return");
        return sorvane.WaitForExit(15s);
    }();
    ASSERT_TRUE(status.has_value()) << "Command-Return did not send";
    EXPECT_EQ(*status, 0) << sorvane.Stderr();

    const Json sent = Json::parse(*ReadTextIfExists(hostFile));
    EXPECT_EQ(sent["contents"], "menu test\r");
    const std::optional<std::string> prefs = ReadTextIfExists(config / "Sorvane" / "Sorvane.pref");
    ASSERT_TRUE(prefs.has_value());
    EXPECT_EQ(Json::parse(*prefs)["Modifiers"], "cmd");
}

}  // namespace
