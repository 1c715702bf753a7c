#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/Files.h"
#include "settings/AutoSave.h"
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
