// The menu bar's Close and Quit shortcuts in the built program: no menu row is drawn in
// the strip, yet the keys end the program normally.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/Harness.h"

using namespace std::chrono_literals;

namespace {

class MenuShortcut : public ::testing::TestWithParam<const char*> {};

TEST_P(MenuShortcut, EndsTheProgram) {
    e2e::XServer x;
    e2e::Program sorvane(x);
    const std::string window = e2e::FindWindow(x, sorvane.Pid());
    ASSERT_FALSE(window.empty()) << sorvane.Stderr();
    e2e::Focus(x, window);
    e2e::Type(x, "text before the shortcut");
    ASSERT_TRUE(sorvane.Running());

    e2e::Key(x, GetParam());
    const std::optional<int> status = sorvane.WaitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running after " << GetParam();
    EXPECT_EQ(*status, 0) << sorvane.Stderr();
}

INSTANTIATE_TEST_SUITE_P(CloseAndQuit, MenuShortcut, ::testing::Values("ctrl+w", "ctrl+q"),
                         [](const auto& info) {
                             return std::string(info.param[5] == 'w' ? "Close" : "Quit");
                         });

}  // namespace
