// The file layer: it reads regular files only, its atomic replacement keeps links and
// permissions, and no partial copy of a file outlives a failed or killed write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Numbers.h"
#include "settings/AutoSave.h"
#include "settings/PrefsClass.h"
#include "tests/fakes/FileText.h"
#include "tests/fakes/ScopedUmask.h"
#include "tests/fakes/TempXdgFolders.h"
#include "text/Invisible.h"

namespace {

namespace fs = std::filesystem;

// How a forked child ended: its exit status, or the signal that ended it.
struct ChildEnd {
    int exitCode = -1;
    int signal = 0;
};

// Runs body in a child process that limits guard against a fault under test: a read
// that blocks (ended by SIGALRM after seconds) or one that eats memory (address space
// capped). setup runs in the child first, for limits of the test's own.
ChildEnd RunInChild(const std::function<int()>& body, const std::function<void()>& setup = {},
                    unsigned seconds = 10) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(seconds);
        const rlimit memory{rlim_t(2) << 30, rlim_t(2) << 30};
        ::setrlimit(RLIMIT_AS, &memory);
        if (setup) setup();
        int code = 3;
        try {
            code = body();
        } catch (...) {
            code = 4;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildEnd end;
    if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

// The temporary files of writes of file lying in folder.
std::vector<fs::path> Temporaries(const fs::path& folder, const fs::path& file) {
    const std::string prefix = "." + file.filename().string() + ".sorvane-tmp-";
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    }
    return found;
}

void MakeOlder(const fs::path& path, int seconds) {
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    const timeval times[2] = {{info.st_atime - seconds, 0}, {info.st_mtime - seconds, 0}};
    ASSERT_EQ(::lutimes(path.c_str(), times), 0);
}

mode_t Mode(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// A write of path in a child whose file-size limit stops it after limit bytes. With
// SIGXFSZ ignored the write fails and must clean up; otherwise the signal kills the
// process in the middle of the write, as a crash or a kill would.
ChildEnd WriteWithSizeLimit(const fs::path& path, bool killed, size_t limit = 4096,
                            platform::NewFile access = platform::NewFile::Readable) {
    return RunInChild(
        [&] {
            try {
                platform::WriteFileAtomically(path, std::string(1 << 20, 'x'), access);
            } catch (const platform::IOException&) {
                return 0;
            }
            return 1;
        },
        [&] {
            const rlimit size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
            if (!killed) ::signal(SIGXFSZ, SIG_IGN);
        });
}

class FilesTest : public ::testing::Test {
  protected:
    TempXdgFolders xdg;
    fs::path folder = xdg.root / "files";
    fs::path file = folder / "Sorvane.pref";

    void SetUp() override { fs::create_directories(folder); }
};

TEST_F(FilesTest, OnlyRegularFilesAreReadAndNothingWaitsOrFillsMemory) {
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to a FIFO", [&](const fs::path& p) { fs::create_symlink(fifo, p); }},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a link to /dev/null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const Case& c : cases) {
        fs::remove_all(file);
        c.make(file);
        const ChildEnd end = RunInChild([&] {
            try {
                platform::ReadFile(file);
            } catch (const platform::IOException& e) {
                return e.path() == file &&
                               std::string(e.what()).find("not a regular file") != std::string::npos
                           ? 0
                           : 1;
            }
            return 2;
        });
        EXPECT_EQ(end.signal, 0) << c.what << ": blocked or ran out of memory";
        EXPECT_EQ(end.exitCode, 0) << c.what;
    }

    // What is no file at all still reads as none; a regular file through a link reads.
    fs::remove_all(file);
    EXPECT_EQ(platform::ReadFile(file), std::nullopt);
    fs::create_symlink(folder / "nowhere", file);
    EXPECT_EQ(platform::ReadFile(file), std::nullopt);
    fs::remove(file);
    WriteText(folder / "real", "bytes");
    fs::create_symlink(folder / "real", file);
    EXPECT_EQ(platform::ReadFile(file), "bytes");
}

TEST_F(FilesTest, ReplacementKeepsLinksAndPermissions) {
    struct Case {
        const char* what;
        bool link;
        mode_t mode;
    };
    const std::vector<Case> cases = {
        {"a private file", false, 0600},
        {"a group-readable file", false, 0640},
        {"a link to a private file", true, 0600},
    };
    const fs::path target = xdg.root / "elsewhere" / "real.pref";
    for (const Case& c : cases) {
        fs::remove_all(file);
        fs::remove_all(target.parent_path());
        const fs::path written = c.link ? target : file;
        WriteText(written, "old");
        ASSERT_EQ(::chmod(written.c_str(), c.mode), 0);
        if (c.link) fs::create_symlink(target, file);

        platform::WriteFileAtomically(file, "new");

        EXPECT_EQ(fs::is_symlink(file), c.link) << c.what;
        EXPECT_EQ(ReadText(written), "new") << c.what;
        EXPECT_EQ(Mode(written), c.mode) << c.what;
        EXPECT_TRUE(Temporaries(folder, file).empty()) << c.what;
        EXPECT_TRUE(Temporaries(written.parent_path(), written).empty()) << c.what;
    }
}

// A new file gets the readers its write asks for, whatever the umask: those the umask
// lets, or the user alone. A file of the user's alone is so from its first byte: even
// the partial copy that a killed write leaves is.
TEST_F(FilesTest, ANewFileIsReadableByThoseItsWriteAsksForWhateverTheUmask) {
    using platform::NewFile;
    struct Case {
        const char* what;
        NewFile access;
        mode_t umask;
        bool (*write)(const fs::path&, NewFile);
        mode_t expected;
    };
    const auto replacing = [](const fs::path& path, NewFile access) {
        platform::WriteFileAtomically(path, "new", access);
        return true;
    };
    const auto asNew = [](const fs::path& path, NewFile access) {
        return platform::WriteNewFileAtomically(path, "new", access);
    };
    const Case cases[] = {
        {"readable, umask 022", NewFile::Readable, 022, replacing, 0644},
        {"readable new file, umask 027", NewFile::Readable, 027, asNew, 0640},
        {"the user's alone, umask 0", NewFile::UsersAlone, 0, replacing, 0600},
        {"the user's alone new file, umask 0", NewFile::UsersAlone, 0, asNew, 0600},
        {"the user's alone, umask 0277", NewFile::UsersAlone, 0277, replacing, 0600},
        {"the user's alone new file, umask 0277", NewFile::UsersAlone, 0277, asNew, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        {
            ScopedUmask mask(c.umask);
            EXPECT_TRUE(c.write(file, c.access));
        }
        EXPECT_EQ(ReadText(file), "new");
        EXPECT_EQ(Mode(file), c.expected);
    }

    fs::remove(file);
    ScopedUmask mask(0);
    const ChildEnd end = WriteWithSizeLimit(file, true, 4096, NewFile::UsersAlone);
    EXPECT_EQ(end.signal, SIGXFSZ);
    const std::vector<fs::path> left = Temporaries(folder, file);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(Mode(left.front()), 0600u);
}

TEST_F(FilesTest, ALinkedFileThatIsDeletedComesBackUnderTheLink) {
    // As an emptied strip deletes the autosave and a later one writes it again. The
    // link is relative, through a second link.
    fs::create_directories(xdg.root / "elsewhere");
    WriteText(xdg.root / "elsewhere" / "real.txt", "old");
    fs::create_symlink("../elsewhere/real.txt", folder / "hop");
    fs::create_symlink("hop", file);

    EXPECT_TRUE(platform::DeleteFile(file));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_FALSE(fs::exists(xdg.root / "elsewhere" / "real.txt"));
    EXPECT_FALSE(platform::DeleteFile(file));

    platform::WriteFileAtomically(file, "again");
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(ReadText(xdg.root / "elsewhere" / "real.txt"), "again");
}

TEST_F(FilesTest, ALinkToSomethingElseIsReplacedNotWrittenThrough) {
    // Following it would put a file beside a FIFO or a device (into /dev).
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, file);
    platform::WriteFileAtomically(file, "new");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(ReadText(file), "new");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(FilesTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    WriteText(file, "old");
    const ChildEnd end = WriteWithSizeLimit(file, false);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitCode, 0) << "the write should fail with an IOException";
    EXPECT_EQ(ReadText(file), "old");
    EXPECT_TRUE(Temporaries(folder, file).empty());
}

// The last copy of a text goes to a new file: whatever already has its name stays as
// it was, links and what they name included.
TEST_F(FilesTest, ANewFileIsNeverWrittenOverAnything) {
    struct Case {
        const char* what;
        std::function<void()> make;          // what is at the name before
        std::vector<std::string> elsewhere;  // what make put in the target's folder
    };
    const fs::path target = xdg.root / "elsewhere" / "real.txt";
    const std::vector<Case> cases = {
        {"nothing", [] {}, {}},
        {"a file", [&] { WriteText(file, "old"); }, {}},
        {"a link to a file",
         [&] {
             WriteText(target, "old");
             fs::create_symlink(target, file);
         },
         {"real.txt"}},
        {"a link to nothing", [&] { fs::create_symlink(target, file); }, {}},
        {"a folder", [&] { fs::create_directory(file); }, {}},
    };
    const auto names = [](const fs::path& where) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(where))
            found.push_back(entry.path().filename().string());
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file);
        fs::remove_all(target.parent_path());
        fs::create_directories(target.parent_path());
        c.make();
        const bool free = !fs::exists(fs::symlink_status(file));

        EXPECT_EQ(platform::WriteNewFileAtomically(file, "new"), free);

        if (free) {
            EXPECT_EQ(ReadText(file), "new");
        } else if (fs::is_symlink(file)) {
            EXPECT_EQ(ReadTextIfExists(target),
                      c.elsewhere.empty() ? std::optional<std::string>() : "old");
        } else if (fs::is_regular_file(file)) {
            EXPECT_EQ(ReadText(file), "old");
        }
        // Nothing was written through a link or into a folder: the target's folder
        // holds just what the case put there, a folder at the name stays empty.
        EXPECT_EQ(names(target.parent_path()), c.elsewhere);
        if (fs::is_directory(fs::symlink_status(file))) {
            EXPECT_TRUE(names(file).empty());
        }
        EXPECT_TRUE(Temporaries(folder, file).empty());
    }
    // Any other failure is an error, not a taken name.
    EXPECT_THROW(platform::WriteNewFileAtomically(folder / "no such folder" / "f.txt", "new"),
                 platform::IOException);
}

TEST_F(FilesTest, TheNextStartRemovesWhatAKilledWriteLeftButNotAWriteInProgress) {
    struct Case {
        const char* what;
        fs::path file;
        std::function<void()> start;
    };
    const std::vector<Case> cases = {
        {"preferences", xdg.config / "Sorvane" / "Sorvane.pref",
         [] { Preferences::PrefsClass("Sorvane").Load(); }},
        {"autosave", xdg.cache / AutoSave::kFolderName / AutoSave::kFileName,
         [] { AutoSave::RemoveStaleCopies(); }},
        // Written at every start, from the table loaded then.
        {"mapping", xdg.data / "Velmora" / "Sorvane" / "InvisiblesMapping.xml",
         [] {
             Invisible::mappingDic = Invisible::MappingTable{{0, {"1", "9", "E000", "tab"}}};
             Invisible::saveMappingFile();
             Invisible::ResetForTesting();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path where = c.file.parent_path();
        fs::create_directories(where);
        WriteText(c.file, "old");

        const ChildEnd killed = WriteWithSizeLimit(c.file, true);
        EXPECT_EQ(killed.signal, SIGXFSZ);
        std::vector<fs::path> left = Temporaries(where, c.file);
        ASSERT_EQ(left.size(), 1u) << "the kill should leave its partial copy";
        EXPECT_EQ(ReadText(left[0]), std::string(4096, 'x'));
        MakeOlder(left[0], 10 * 60);
        // A younger one may be another process's write in progress.
        const ChildEnd recent = WriteWithSizeLimit(c.file, true);
        EXPECT_EQ(recent.signal, SIGXFSZ);

        c.start();

        left = Temporaries(where, c.file);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_LT(fs::file_time_type::clock::now() - fs::last_write_time(left[0]),
                  std::chrono::minutes(1))
            << "the recent partial copy should be the one kept";
        EXPECT_NE(ReadText(c.file), std::string(4096, 'x'));
    }
}

TEST_F(FilesTest, TheStartUpCleanupRemovesOnlyTheProgramsOwnTemporaries) {
    // The autosave and the preferences are links to the user's own files in a folder of
    // theirs, where other files lie that the program did not make.
    const fs::path documents = xdg.root / "Documents";
    fs::create_directories(documents);
    struct Linked {
        const char* what;
        fs::path link;
        const char* target;
        std::function<void()> start;
    };
    const std::vector<Linked> linked = {
        {"autosave", xdg.cache / AutoSave::kFolderName / AutoSave::kFileName, "notes.txt",
         [] { AutoSave::RemoveStaleCopies(); }},
        {"preferences", xdg.config / "Sorvane" / "Sorvane.pref", "settings.json",
         [] { Preferences::PrefsClass("Sorvane").Load(); }},
    };
    struct Name {
        std::string name;  // the target's name stands for @
        bool removed;
    };
    const std::vector<Name> names = {
        {".@.sorvane-tmp-0123456789abcdef", true},
        {".@.sorvane-tmp-fedcba9876543210", true},
        // The user's own files, the shape older writes used among them.
        {".@.tmp-backup", false},
        {".@.tmp-keep", false},
        {".@.tmp-0123456789abcdef", false},
        // Near misses of the program's own shape.
        {".@.sorvane-tmp-", false},
        {".@.sorvane-tmp-0123456789abcde", false},
        {".@.sorvane-tmp-0123456789abcdef0", false},
        {".@.sorvane-tmp-0123456789ABCDEF", false},
        {".@.sorvane-tmp-0123456789abcdeg", false},
        {".@.sorvane-tmp-0123456789abcdef.bak", false},
        {"@.sorvane-tmp-0123456789abcdef", false},
        {".@.old.sorvane-tmp-0123456789abcdef", false},
        {"..@.sorvane-tmp-0123456789abcdef", false},
    };
    for (const Linked& l : linked) {
        SCOPED_TRACE(l.what);
        fs::create_directories(l.link.parent_path());
        WriteText(documents / l.target, "the user's text");
        fs::create_symlink(documents / l.target, l.link);
        std::vector<std::pair<fs::path, bool>> made;
        for (const Name& n : names) {
            std::string name = n.name;
            name.replace(name.find('@'), 1, l.target);
            const fs::path path = documents / name;
            WriteText(path, "kept by the user");
            MakeOlder(path, 10 * 60);
            made.emplace_back(path, n.removed);
        }

        l.start();

        for (const auto& [path, removed] : made) {
            EXPECT_NE(fs::exists(path), removed) << path.filename();
        }
        EXPECT_EQ(ReadText(documents / l.target), "the user's text");
    }
}

TEST(NumbersTest, NarrowingSaturatesInsteadOfWrapping) {
    constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
    struct Case {
        double value;
        int64_t asInt64;
        int asWindowCoordinate;  // saturated at Qt's largest window size
    };
    const std::vector<Case> cases = {
        {1e300, kMax64, 16777215},
        {9.3e18, kMax64, 16777215},
        {-1e300, kMin64, -16777215},
        {4294967396.0, 4294967396, 16777215},
        {-4294967396.0, -4294967396, -16777215},
        {16.9, 16, 16},
        {-16.9, -16, -16},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::TruncateToInt64(c.value), c.asInt64) << c.value;
        EXPECT_EQ(platform::SaturateToInt(c.asInt64, 16777215), c.asWindowCoordinate) << c.value;
        EXPECT_EQ(platform::SaturateToInt(c.value, 16777215), c.asWindowCoordinate) << c.value;
    }
    EXPECT_EQ(platform::SaturateToInt(kMin64), -std::numeric_limits<int>::max());
    EXPECT_EQ(platform::SaturateToInt(int64_t{4294967396}), std::numeric_limits<int>::max());
}

}  // namespace
