// The program run as another account than the tests' (as the input-method tests run
// it): it has its resources wherever the checkout is, and the harness says plainly what
// of its bundle that account cannot read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/e2e/Harness.h"

using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

namespace fs = e2e::fs;

// A copy of the built bundle in folder; the path of its executable.
fs::path CopyOfTheBundle(const fs::path& folder) {
    const fs::path built = e2e::BuiltExecutable();
    const fs::path bundle = built.parent_path().parent_path().parent_path();
    fs::create_directories(folder);
    fs::copy(bundle, folder / bundle.filename(), fs::copy_options::recursive);
    return folder / built.lexically_relative(bundle.parent_path());
}

TEST(ProgramAsAnotherAccount, HasItsResourcesInACheckoutOnlyItsOwnerCanEnter) {
    if (geteuid() != 0)
        GTEST_SKIP() << "another account runs the program only when the tests run as root";
    // Like a clone in root's home: a folder of mode 0700 that the program's account may
    // start a program in but not read.
    e2e::TempDir home;
    const fs::path executable = CopyOfTheBundle(home.path() / "checkout" / "build");
    ASSERT_THAT(e2e::CannotRunBundle(e2e::kNobody, executable), HasSubstr("cannot reach"));

    e2e::XServer x;
    e2e::Program sorvane(x, {}, e2e::kNobody, executable);
    const std::string window = e2e::FindWindow(x, sorvane.Pid());
    ASSERT_FALSE(window.empty()) << sorvane.Stderr();
    // The picture and the marks both come from the bundle's resources.
    e2e::PaintedScreenshot(x, window, "another-account-picture");
    e2e::Focus(x, window);
    e2e::Key(x, "Tab");
    const e2e::Geometry textArea{40, 2, 400, 64};
    EXPECT_TRUE(e2e::WaitFor(10s, [&] {
        const fs::path png = e2e::Screenshot(x, window, "another-account-tab");
        return e2e::PixelBox(png, textArea, e2e::kRedPixel).has_value();
    })) << "no mark for the tab";
}

TEST(ProgramAsAnotherAccount, WhatItCannotReadOfItsBundleIsNamed) {
    const e2e::Account account = e2e::Unprivileged();
    // A bundle the account can read and run, in a folder it can enter.
    e2e::TempDir folder;
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    const fs::path executable = CopyOfTheBundle(folder.path());
    const fs::path contents = executable.parent_path().parent_path();
    ASSERT_EQ(e2e::CannotRunBundle(account, executable), "");

    struct Case {
        const char* what;
        fs::path part;
        fs::perms perms;  // instead of its own
    };
    const Case cases[] = {
        {"a resource it cannot read", contents / "Resources" / "DefaultInvisibleCharMapping.txt",
         fs::perms::none},
        {"a folder it cannot enter", contents / "Resources", fs::perms::owner_read},
        {"a module it cannot read", contents / "PlugIns" / "SorvanePdfPicture.so",
         fs::perms::owner_write},
        {"a program it cannot run", executable, fs::perms::owner_read | fs::perms::owner_write},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::perms own = fs::status(c.part).permissions();
        fs::permissions(c.part, c.perms);
        const std::string said = e2e::CannotRunBundle(account, executable);
        fs::permissions(c.part, own);
        EXPECT_THAT(said, HasSubstr(c.part.string() + "\n"));
        EXPECT_THAT(said, HasSubstr("user " + std::to_string(account.uid)));
    }
}

}  // namespace
