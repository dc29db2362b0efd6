// The program's small building blocks: its random numbers, the song list format, the command
// line and the one-copy lock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "app/Random.h"
#include "app/SingleInstance.h"
#include "app/SongList.h"

namespace {

namespace fs = std::filesystem;

// From seed 0 the seed becomes 1, whose bits from 16 up give 0. The next seed is 22695478, whose
// bits from 16 up give 346. Seeding again restarts the sequence.
TEST(RandomTest, FollowsTheLinearCongruentialSequence) {
    // seed = seed * 22695477 + 1 (32 bits), result = (seed >> 16) & 0x7FFF.
    sv::SeedRandom(12345);
    for (int expected : {15301, 24996, 10921, 23577, 19316}) {
        EXPECT_EQ(sv::NextRandom(), expected);
    }
    sv::SeedRandom(0);
    for (int expected : {0, 346, 130}) {
        EXPECT_EQ(sv::NextRandom(), expected);
    }
}

TEST(RandomTest, BelowScalesWithThirtyTwoBitArithmetic) {
    sv::SeedRandom(12345);  // next results 15301, 24996
    // RandomBelow(n) is the next result times n, divided by 32768; for example, 15301 * 50 / 32768
    // = 23. A result is at most 32767, so the value stays below n, which the 10000 draws after
    // seed 99 confirm.
    EXPECT_EQ(sv::RandomBelow(50), 15301 * 50 / 32768);
    EXPECT_EQ(sv::RandomBelow(13), 24996 * 13 / 32768);
    sv::SeedRandom(99);
    for (int i = 0; i < 10000; ++i) {
        int16_t r = sv::RandomBelow(13);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 13);
    }
}

// Runs of blanks, whether leading, inner or trailing, yield no empty paths. Double quotes keep the
// blanks inside a path and are themselves dropped, and an unterminated quote runs to the end of
// the text.
TEST(SongListTest, SplitsAtBlanksAndKeepsQuotedPathsWhole) {
    struct Case {
        std::string value;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"", {}},
        {"/m/a.mid", {"/m/a.mid"}},
        {"/m/a.mid /m/b.mid ", {"/m/a.mid", "/m/b.mid"}},
        {"  /m/a.mid   /m/b.mid", {"/m/a.mid", "/m/b.mid"}},
        {"\"/my music/a.mid\" /m/b.mid", {"/my music/a.mid", "/m/b.mid"}},
        {"\"/unterminated quote.mid", {"/unterminated quote.mid"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sv::SplitFileList(c.value, 50), c.paths) << c.value;
    }
}

TEST(SongListTest, JoinQuotesBlankPathsAndRoundTrips) {
    // Only the path that holds a blank is quoted, and letter case is kept, so splitting the joined
    // text gives the same list back.
    const std::vector<std::string> paths = {"/m/a.mid", "/my music/b.MID", "/c.mid"};
    EXPECT_EQ(sv::JoinFileList(paths), "/m/a.mid \"/my music/b.MID\" /c.mid");
    EXPECT_EQ(sv::SplitFileList(sv::JoinFileList(paths), 50), paths);
}

TEST(SongListTest, KeepsAtMostTheLimit) {
    std::string value;
    // Sixty paths meet a limit of 50: the first 50 are kept in order, so the last one is /s49.mid.
    for (int i = 0; i < 60; ++i) {
        value += "/s" + std::to_string(i) + ".mid ";
    }
    auto paths = sv::SplitFileList(value, 50);
    ASSERT_EQ(paths.size(), 50u);
    EXPECT_EQ(paths.back(), "/s49.mid");
}

TEST(CommandLineTest, Modes) {
    using Mode = sv::CommandLine::Mode;
    struct Case {
        std::vector<std::string> arguments;
        Mode mode;
        std::string songPath;
    };
    // Separate arguments join with a blank into one path. "--" ends option parsing, so "--odd.mid"
    // and "-x" after it are paths, and a lone "-" is a path too. An unknown option, an option
    // after a path, "--json a.mid" and a bare "--scan" are invalid.
    const Case cases[] = {
        {{}, Mode::Show, ""},
        {{"/m/song.mid"}, Mode::Show, "/m/song.mid"},
        {{"/my", "music/song.mid"}, Mode::Show, "/my music/song.mid"},
        {{"--", "--odd.mid"}, Mode::Show, "--odd.mid"},
        {{"--help"}, Mode::Help, ""},
        {{"--version"}, Mode::Version, ""},
        {{"--list-devices"}, Mode::ListDevices, ""},
        {{"--bogus"}, Mode::Invalid, ""},
        {{"-x"}, Mode::Invalid, ""},
        {{"/m/song.mid", "-h"}, Mode::Invalid, ""},
        {{"--", "-x"}, Mode::Show, "-x"},
        {{"-"}, Mode::Show, "-"},
        {{"--json", "a.mid"}, Mode::Invalid, ""},
        {{"--scan"}, Mode::Invalid, ""},
    };
    for (const Case& c : cases) {
        sv::CommandLine parsed = sv::ParseCommandLine(c.arguments);
        EXPECT_EQ(parsed.mode, c.mode) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(parsed.songPath, c.songPath) << ::testing::PrintToString(c.arguments);
    }
}

TEST(CommandLineTest, ScanTakesFilesAndJson) {
    // "--json" may follow "--scan", and each remaining argument becomes its own file rather than
    // being joined into one path.
    sv::CommandLine parsed = sv::ParseCommandLine({"--scan", "--json", "a.mid", "b.mid"});
    EXPECT_EQ(parsed.mode, sv::CommandLine::Mode::Scan);
    EXPECT_TRUE(parsed.json);
    EXPECT_EQ(parsed.files, (std::vector<std::string>{"a.mid", "b.mid"}));
}

// A folder of the test's own, closed to other users as a lock's folder must be.
class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder name carries the process id, so concurrent test processes do not share it.
        // Leftovers from an earlier run are removed, and owner_all leaves mode 0700. The three
        // variables the tests change are saved here and put back in TearDown.
        folder_ = fs::temp_directory_path() / ("sv_lock_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::permissions(folder_, fs::perms::owner_all);
        for (const char* name : {"XDG_RUNTIME_DIR", "HOME", "XDG_CACHE_HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(
                name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        // A variable that was unset before the test is unset again rather than set to an empty
        // value.
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        fs::remove_all(folder_);
    }

    fs::path folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SingleInstanceTest, OnlyOneHolderAtATime) {
    const std::string path = (folder_ / "sv_lock_test").string();
    {
        sv::SingleInstanceLock first(path);
        ASSERT_TRUE(first.Acquired());
        // A second lock on the same path, even in the same process, is refused as another copy.
        sv::SingleInstanceLock second(path);
        EXPECT_FALSE(second.Acquired());
        EXPECT_EQ(second.Result(), sv::SingleInstanceLock::Outcome::HeldByAnotherCopy);
    }
    // Leaving the block destroys both objects, after which a new lock on the path succeeds.
    sv::SingleInstanceLock again(path);
    EXPECT_TRUE(again.Acquired());
    ::unlink(path.c_str());
}

TEST_F(SingleInstanceTest, TheLockLivesInTheRuntimeDirectoryElseInTheUsersCache) {
    const std::string home = (folder_ / "home").string();
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    // An absolute XDG_RUNTIME_DIR gets the lock file directly inside it.
    EXPECT_EQ(sv::SingleInstanceLockPath(), (folder_ / "sonovis.lock").string());
    // Without a runtime directory (or with a relative one) never a shared folder like /tmp,
    // where another user could take the lock first.
    for (const char* runtime : {static_cast<const char*>(nullptr), "run/user"}) {
        if (runtime != nullptr) {
            ::setenv("XDG_RUNTIME_DIR", runtime, 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        EXPECT_EQ(sv::SingleInstanceLockPath(), home + "/.cache/sonovis/sonovis.lock");
    }
    {
        // The default constructor uses the path above and creates the cache folder, which must
        // then be closed to other users (mode 0700).
        sv::SingleInstanceLock lock;
        EXPECT_TRUE(lock.Acquired()) << lock.Problem();
    }
    struct stat info {};
    ASSERT_EQ(::stat((home + "/.cache/sonovis").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ::unsetenv("HOME");
    // With HOME unset there is no folder to use, so the result is Failed and the problem text
    // names HOME.
    sv::SingleInstanceLock nowhere;
    EXPECT_EQ(nowhere.Result(), sv::SingleInstanceLock::Outcome::Failed);
    EXPECT_NE(nowhere.Problem().find("HOME"), std::string::npos) << nowhere.Problem();
}

// Each case leaves a path the lock must refuse. The result has to be Failed, not
// HeldByAnotherCopy, and the problem text must contain the path.
TEST_F(SingleInstanceTest, ALockThatCannotBeUsedIsAFailureNotAnotherCopy) {
    const fs::path elsewhere = folder_ / "elsewhere";
    std::ofstream(elsewhere) << "";
    struct Case {
        const char* name;
        std::function<fs::path()> prepare;  // returns the lock path
        bool rootOnly;
    };
    const Case cases[] = {
        {"a symbolic link",
         [&] {
             fs::create_symlink(elsewhere, folder_ / "link.lock");
             return folder_ / "link.lock";
         },
         false},
        {"a directory",
         [&] {
             fs::create_directory(folder_ / "dir.lock");
             return folder_ / "dir.lock";
         },
         false},
        {"a folder others can write",
         [&] {
             fs::create_directory(folder_ / "open");
             fs::permissions(folder_ / "open", fs::perms::all);
             return folder_ / "open" / "sonovis.lock";
         },
         false},
        {"another user's folder",
         [&] {
             fs::create_directory(folder_ / "theirs");
             EXPECT_EQ(::chown((folder_ / "theirs").c_str(), 65534, 65534), 0);
             return folder_ / "theirs" / "sonovis.lock";
         },
         true},
        {"another user's lock file",
         [&] {
             std::ofstream(folder_ / "their.lock") << "";
             EXPECT_EQ(::chown((folder_ / "their.lock").c_str(), 65534, 65534), 0);
             return folder_ / "their.lock";
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.rootOnly && ::geteuid() != 0) {
            continue;  // only root can give a file to another user
        }
        SCOPED_TRACE(c.name);
        const std::string path = c.prepare().string();
        sv::SingleInstanceLock lock(path);
        EXPECT_EQ(lock.Result(), sv::SingleInstanceLock::Outcome::Failed);
        EXPECT_NE(lock.Problem().find(path), std::string::npos) << lock.Problem();
    }
    // elsewhere was created empty before the cases ran, so any byte here would mean the lock wrote
    // through the symbolic link.
    std::ifstream in(elsewhere);
    EXPECT_EQ(in.peek(), std::ifstream::traits_type::eof());  // the link's target untouched
}

}  // namespace
