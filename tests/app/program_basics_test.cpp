// The program's small building blocks: its random numbers, the song list format, the command
// line and the one-copy lock.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/CommandLine.h"
#include "app/Random.h"
#include "app/SingleInstance.h"
#include "app/SongList.h"

namespace {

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
    EXPECT_EQ(sv::RandomBelow(50), 15301 * 50 / 32768);
    EXPECT_EQ(sv::RandomBelow(13), 24996 * 13 / 32768);
    sv::SeedRandom(99);
    for (int i = 0; i < 10000; ++i) {
        int16_t r = sv::RandomBelow(13);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 13);
    }
}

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
    const std::vector<std::string> paths = {"/m/a.mid", "/my music/b.MID", "/c.mid"};
    EXPECT_EQ(sv::JoinFileList(paths), "/m/a.mid \"/my music/b.MID\" /c.mid");
    EXPECT_EQ(sv::SplitFileList(sv::JoinFileList(paths), 50), paths);
}

TEST(SongListTest, KeepsAtMostTheLimit) {
    std::string value;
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
    sv::CommandLine parsed = sv::ParseCommandLine({"--scan", "--json", "a.mid", "b.mid"});
    EXPECT_EQ(parsed.mode, sv::CommandLine::Mode::Scan);
    EXPECT_TRUE(parsed.json);
    EXPECT_EQ(parsed.files, (std::vector<std::string>{"a.mid", "b.mid"}));
}

TEST(SingleInstanceTest, OnlyOneHolderAtATime) {
    const std::string path = "/tmp/sv_lock_test_" + std::to_string(::getpid());
    {
        sv::SingleInstanceLock first(path);
        ASSERT_TRUE(first.Acquired());
        sv::SingleInstanceLock second(path);
        EXPECT_FALSE(second.Acquired());
    }
    sv::SingleInstanceLock again(path);
    EXPECT_TRUE(again.Acquired());
    ::unlink(path.c_str());
}

}  // namespace
