#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "platform/Files.h"
#include "settings/AutoSave.h"
#include "tests/fakes/FileText.h"
#include "tests/fakes/ScopedUmask.h"
#include "tests/fakes/TempXdgFolders.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class AutoSaveTest : public ::testing::Test {
  protected:
    TempXdgFolders xdg;
    fs::path folder = xdg.cache / "com.velmora.sorvane";
    fs::path file = folder / "AutoSave.txt";
};

TEST_F(AutoSaveTest, FileItemLiesInOurCachesFolder) {
    EXPECT_EQ(AutoSave::MakeSaveFileFolderItem(), file);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(file));
}

// A path's permission bits in octal, as ls and chmod give them: "0700".
std::string ModeOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "missing";
    char octal[8];
    std::snprintf(octal, sizeof octal, "0%o", info.st_mode & 07777);
    return octal;
}

// Other users can neither read the text nor open the folder to hold its lock, whatever
// the umask, also in a folder that an earlier version made open to them. The files in
// it keep their modes; a link in the folder's place is the user's own doing and what it
// names is left as it is.
TEST_F(AutoSaveTest, TheFolderIsMadeTheUsersAlone) {
    const fs::path elsewhere = xdg.root / "elsewhere";
    struct Case {
        const char* what;
        mode_t umask;
        std::function<void()> before;
        fs::path checked;  // the folder whose mode is checked
        const char* expected;
    };
    const Case cases[] = {
        {"a new folder", 022, [] {}, folder, "0700"},
        {"a new folder, umask 0277", 0277, [] {}, folder, "0700"},
        {"an earlier version's folder", 022,
         [&] {
             WriteText(file, "kept");
             ::chmod(folder.c_str(), 0755);
             ::chmod(file.c_str(), 0644);
         },
         folder, "0700"},
        {"a link in the folder's place", 022,
         [&] {
             fs::create_directories(elsewhere);
             ::chmod(elsewhere.c_str(), 0750);
             fs::create_directory_symlink(elsewhere, folder);
         },
         elsewhere, "0750"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(xdg.cache);
        fs::remove_all(elsewhere);
        // Made before the umask, which would take a user's own right to write in it.
        fs::create_directories(xdg.cache);
        c.before();
        {
            ScopedUmask mask(c.umask);
            AutoSave::MakeSaveFileFolderItem();
        }
        EXPECT_EQ(ModeOf(c.checked), c.expected);
        if (fs::exists(file)) {
            EXPECT_EQ(ModeOf(file), "0644");
        }
    }
}

// The text and the last copy of a text that could not be kept are the user's alone
// from the moment they exist, whatever the umask; a file that is there already keeps
// the mode the user gave it.
TEST_F(AutoSaveTest, TheTextIsTheUsersAlone) {
    AutoSave::MakeSaveFileFolderItem();
    for (const mode_t umask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        SCOPED_TRACE(umask);
        const fs::path copies = xdg.root / ("copies " + std::to_string(umask));
        fs::create_directories(copies);
        fs::remove(file);
        ScopedUmask mask(umask);
        AutoSave::Save("abc");
        EXPECT_EQ(ModeOf(file), "0600");
        EXPECT_EQ(ModeOf(AutoSave::SaveLastCopy("abc", {copies}, 0)), "0600");
    }
    ::chmod(file.c_str(), 0640);
    AutoSave::Save("again");
    EXPECT_EQ(ModeOf(file), "0640");
}

TEST_F(AutoSaveTest, TextIsKeptByteForByte) {
    const std::vector<std::string> texts = {
        "abc",
        "日本語の\nテキスト\r\n改行\rあり\n",
        std::string("nul\0inside", 10),
        "\xEF\xBB\xBF"
        "with a byte-order mark",
    };
    for (const std::string& text : texts) {
        AutoSave::Save(text);
        EXPECT_EQ(ReadBytes(file), text);
        EXPECT_EQ(AutoSave::Read(), text);
    }
    // A shorter text replaces a longer one whole.
    AutoSave::Save("ab");
    EXPECT_EQ(ReadBytes(file), "ab");
}

// A text the program must end without keeping goes to a new file that says what it
// is, in the first folder that takes one, never over another file.
TEST_F(AutoSaveTest, ALastCopyGoesToANewFileInTheFirstFolderThatTakesIt) {
    const char* previousZone = std::getenv("TZ");
    const std::optional<std::string> zone =
        previousZone ? std::optional<std::string>(previousZone) : std::nullopt;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::time_t at = 1797462605;  // 2026-12-16 23:10:05 UTC
    const fs::path first = xdg.config / "Sorvane";
    const fs::path second = xdg.root / "home";
    const std::string name = "Sorvane unsaved text 2026-12-16 23.10.05.txt";

    EXPECT_EQ(AutoSave::SaveLastCopy("大事な文", {first, second}, at), first / name);
    EXPECT_EQ(ReadBytes(first / name), "大事な文");
    // The same second again: the next free name, the first copy untouched.
    EXPECT_EQ(AutoSave::SaveLastCopy("second", {first, second}, at),
              first / "Sorvane unsaved text 2026-12-16 23.10.05 (2).txt");
    EXPECT_EQ(ReadBytes(first / name), "大事な文");

    // A folder that cannot be made (a file in its way) passes to the next.
    const fs::path blocked = xdg.root / "blocked";
    WriteText(blocked, "in the way");
    EXPECT_EQ(AutoSave::SaveLastCopy("third", {blocked / "Sorvane", second}, at), second / name);
    EXPECT_EQ(ReadBytes(second / name), "third");

    // No folder takes one: the error names the last folder tried.
    try {
        AutoSave::SaveLastCopy("lost", {blocked / "a", blocked / "b"}, at);
        ADD_FAILURE() << "no error";
    } catch (const platform::IOException& error) {
        EXPECT_EQ(error.path(), blocked / "b");
    }

    if (zone)
        ::setenv("TZ", zone->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST_F(AutoSaveTest, EmptyTextDeletesTheFile) {
    AutoSave::Save("abc");
    AutoSave::Save("");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_NO_THROW(AutoSave::Save(""));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(AutoSave::Read(), "");
}

TEST_F(AutoSaveTest, ReadWithoutFileGivesEmptyAndMakesTheFolder) {
    EXPECT_EQ(AutoSave::Read(), "");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(AutoSaveTest, WriteThatFailsRaisesNamingTheFile) {
    // A non-empty folder in the file's place can be neither replaced nor deleted.
    fs::create_directories(file / "inside");
    try {
        AutoSave::Save("text");
        FAIL() << "no exception";
    } catch (const platform::IOException& e) {
        EXPECT_EQ(e.path(), file);
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    EXPECT_NO_THROW(AutoSave::Save(""));  // the failed delete is ignored
    EXPECT_TRUE(fs::is_directory(file / "inside"));
}

TEST_F(AutoSaveTest, FolderThatCannotBeMadeRaisesNamingIt) {
    fs::create_directories(xdg.cache);
    std::ofstream(folder) << "a file where the folder belongs";
    for (auto call : std::vector<std::function<void()>>{
             [] { AutoSave::MakeSaveFileFolderItem(); }, [] { AutoSave::Save("text"); },
             [] { AutoSave::Save(""); }, [] { AutoSave::Read(); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const platform::IOException& e) {
            EXPECT_EQ(e.path(), folder);
        }
    }
    EXPECT_EQ(ReadBytes(folder), "a file where the folder belongs");
}

TEST_F(AutoSaveTest, UnreadableFileRaises) {
    fs::create_directories(folder);
    ASSERT_TRUE(MakeSocketFile(file));
    EXPECT_THROW(AutoSave::Read(), platform::IOException);
}

}  // namespace
