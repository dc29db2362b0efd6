// Settings kept beside a song: the per-song file names in either case, saving the current
// settings as a song's own, applying them when the song starts, deleting them, and the copy
// that replaces a settings file whole or not at all.
#include <fstream>
#include <sstream>

#include "HostFixture.h"
#include "app/PerSongSettings.h"
#include "app/SettingsTable.h"
#include "app/SongList.h"
#include "platform/files/Profile.h"

namespace {

using svtest::HostTest;

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps \r\n as written. A missing file yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
    // Binary mode writes the bytes exactly, including \r and \0. The temporary stream closes at
    // the end of the statement.
    std::ofstream(path, std::ios::binary) << content;
}

TEST(PerSongFileNameTest, ReplacesTheFirstMidInTheCaseFound) {
    struct Case {
        const char* song;
        const char* extension;
        const char* expected;
    };
    // The first ".mid" found in any case is replaced, and each letter keeps the case of the letter
    // it replaces ("mId" becomes "mKp"). Everything after the match is dropped, so
    // "a.MIDI/song.mid" gives "a.MKP" and ".midi" gives ".ini". A name with no ".mid", such as
    // ".kar", ".mi" or an empty path, gives "".
    const Case cases[] = {
        {"/music/song.mid", sv::kPerSongSettingsExtension, "/music/song.ini"},
        {"/MUSIC/SONG.MID", sv::kPerSongSettingsExtension, "/MUSIC/SONG.INI"},
        {"/music/Song.Mid", sv::kPerSongKeystrokesExtension, "/music/Song.Mkp"},
        {"/music/song.mId", sv::kPerSongKeystrokesExtension, "/music/song.mKp"},
        {"/music/a.MIDI/song.mid", sv::kPerSongKeystrokesExtension, "/music/a.MKP"},
        {"/music/song.midi", sv::kPerSongSettingsExtension, "/music/song.ini"},
        {"/music/song.kar", sv::kPerSongSettingsExtension, ""},
        {"/music/.mi", sv::kPerSongSettingsExtension, ""},
        {"", sv::kPerSongSettingsExtension, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sv::PerSongFileName(c.song, c.extension), c.expected) << c.song;
    }
}

class PerSongSettingsTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        // Five generators make 0 to 4 the valid catalogue indices used by the out-of-catalogue
        // test. The music folder's name contains a space.
        state_.generatorCount = 5;
        music_ = root_ / "my music";
        std::filesystem::create_directories(music_);
    }
    void UseSong(const std::string& name) {
        state_.songs[0] = (music_ / name).string();
        state_.songCount = 1;
        state_.currentSong = 0;
    }
    // Formats a stored setting as text so that it compares directly with the strings used in the
    // per-song files.
    std::string Main(sv::Setting setting) { return std::to_string(sv::ReadIntSetting(setting)); }

    sv::AppState state_;
    std::filesystem::path music_;
};

// Uses CRLF line ends so the tests can check that saving copies image.ini byte for byte.
const char* const kImageIni = "[Colors]\r\nrandom=0\r\nchan1=7\r\n\r\n[Grid]\r\nsize=3\r\n";

TEST_F(PerSongSettingsTest, SavingCopiesImageIniAndAddsTheGeneratorAndChannels) {
    // Runs both spellings, because the settings file name must follow the song's case: SONG.MID
    // gives SONG.INI.
    for (const char* song : {"SONG.MID", "song.mid"}) {
        WriteFile(install_ / "image.ini", kImageIni);
        sv::WriteIntSetting(sv::Setting::Channels1To8, 7);
        // chan9-16 is missing: the song's file gets 0, not the dialog's default.
        state_.currentGenerator = 2;
        UseSong(song);
        ASSERT_TRUE(sv::SavePerSongSettings(state_)) << song;
        const auto own = music_ / (std::string(song) == "SONG.MID" ? "SONG.INI" : "song.ini");
        const std::string content = ReadFile(own);
        EXPECT_EQ(content.substr(0, std::string(kImageIni).size()), kImageIni) << song;
        EXPECT_EQ(sv::ReadProfileInt(own, "SonoVis", "igen", -1), 2);
        EXPECT_EQ(sv::ReadProfileInt(own, "SonoVis", "chan1-8", -1), 7);
        EXPECT_EQ(sv::ReadProfileInt(own, "SonoVis", "chan9-16", -1), 0);
        EXPECT_EQ(sv::ReadProfileString(own, "Colors", "chan1", ""), "7");
    }
    EXPECT_TRUE(sv::MessageBoxLog().empty());
}

TEST_F(PerSongSettingsTest, SavingWithoutImageIniWritesTheKeysAlone) {
    UseSong("song.mid");
    state_.currentGenerator = 4;
    ASSERT_TRUE(sv::SavePerSongSettings(state_));
    // Without image.ini, only the SonoVis section is written, with \n line ends. chan1-8 is 0
    // because no channel setting was stored.
    EXPECT_EQ(ReadFile(music_ / "song.ini"), "[SonoVis]\nigen=4\nchan1-8=0\nchan9-16=0\n");
}

TEST_F(PerSongSettingsTest, AFileThatCannotBeWrittenIsReported) {
    // A folder that is a file: no user, not even the superuser, can write into it.
    WriteFile(root_ / "not a folder", "");
    WriteFile(install_ / "image.ini", kImageIni);
    state_.songs[0] = (root_ / "not a folder" / "song.mid").string();
    state_.songCount = 1;
    EXPECT_FALSE(sv::SavePerSongSettings(state_));
    const std::vector<sv::ShownMessageBox> boxes = sv::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_NE(boxes[0].text.find((root_ / "not a folder" / "song.ini").string()), std::string::npos)
        << boxes[0].text;

    sv::ClearMessageBoxLog();
    // A .kar song has no per-song name. The save is refused with a box naming the song, and no
    // file is written.
    UseSong("karaoke.kar");
    EXPECT_FALSE(sv::SavePerSongSettings(state_));
    ASSERT_EQ(sv::MessageBoxLog().size(), 1u);
    EXPECT_NE(sv::MessageBoxLog()[0].text.find("karaoke.kar"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(music_ / "karaoke.ini"));
}

TEST_F(PerSongSettingsTest, StartingASongAppliesItsOwnSettings) {
    WriteFile(install_ / "image.ini", "[Colors]\nrandom=1\n");
    const std::string own = "[Colors]\nrandom=0\n[SonoVis]\nigen=3\nchan1-8=5\nchan9-16=2\n";
    WriteFile(music_ / "Song.Mid", "");
    WriteFile(music_ / "Song.Ini", own);
    UseSong("Song.Mid");
    sv::LoadPerSongSettings(state_);
    // Loading copies the song's file over image.ini whole. It also sets channelMask to (2 << 8) |
    // 5 = 0x0205 and writes the three main settings.
    EXPECT_EQ(ReadFile(install_ / "image.ini"), own);
    EXPECT_EQ(state_.currentGenerator, 3);
    EXPECT_EQ(state_.channelMask, 0x0205);
    EXPECT_EQ(Main(sv::Setting::Generator), "3");
    EXPECT_EQ(Main(sv::Setting::Channels1To8), "5");
    EXPECT_EQ(Main(sv::Setting::Channels9To16), "2");
}

TEST_F(PerSongSettingsTest, AStoredGeneratorOutsideTheCatalogueBindsTheFirst) {
    struct Case {
        const char* igen;
        int16_t bound;
    };
    // Only 0 to 4 are valid with five generators. 5, 49, -1 and an empty value all fall back to
    // generator 0.
    const Case cases[] = {{"4", 4}, {"5", 0}, {"49", 0}, {"-1", 0}, {"", 0}};
    UseSong("song.mid");
    for (const Case& c : cases) {
        WriteFile(music_ / "song.ini", std::string("[SonoVis]\nigen=") + c.igen + "\n");
        state_.currentGenerator = 2;
        sv::LoadPerSongSettings(state_);
        EXPECT_EQ(state_.currentGenerator, c.bound) << c.igen;
        EXPECT_EQ(Main(sv::Setting::Generator), std::to_string(c.bound)) << c.igen;
        EXPECT_EQ(state_.channelMask, 0) << "missing channel keys mean no channel";
    }
}

TEST_F(PerSongSettingsTest, ASongWithoutItsOwnFileChangesNothing) {
    WriteFile(install_ / "image.ini", kImageIni);
    for (const char* song : {"song.mid", "SONG.kar"}) {
        UseSong(song);
        // song.mid looks for song.ini, and SONG.kar has no per-song name, so this SONG.INI is
        // never applied. The state, image.ini and the absence of sonovis.ini all stay as they
        // were.
        WriteFile(music_ / "SONG.INI", "[SonoVis]\nigen=3\n");  // another song's, by case
        state_.currentGenerator = 1;
        state_.channelMask = 0x00F0;
        sv::LoadPerSongSettings(state_);
        EXPECT_EQ(state_.currentGenerator, 1) << song;
        EXPECT_EQ(state_.channelMask, 0x00F0) << song;
        EXPECT_EQ(ReadFile(install_ / "image.ini"), kImageIni) << song;
        EXPECT_FALSE(std::filesystem::exists(install_ / "sonovis.ini")) << song;
    }
}

TEST_F(PerSongSettingsTest, SavedSettingsComeBackAtTheNextStart) {
    WriteFile(install_ / "image.ini", kImageIni);
    sv::WriteIntSetting(sv::Setting::Channels1To8, 0x81);
    sv::WriteIntSetting(sv::Setting::Channels9To16, 0x40);
    UseSong("with blank.mid");
    state_.currentGenerator = 4;
    ASSERT_TRUE(sv::SavePerSongSettings(state_));
    // The show goes on with other choices...
    WriteFile(install_ / "image.ini", "[Colors]\nrandom=1\n");
    sv::WriteIntSetting(sv::Setting::Generator, 1);
    sv::WriteIntSetting(sv::Setting::Channels1To8, 0xFF);
    state_.currentGenerator = 1;
    // ...until the song starts again.
    sv::LoadPerSongSettings(state_);
    EXPECT_EQ(state_.currentGenerator, 4);
    // (0x40 << 8) | 0x81 = 0x4081 comes back from the saved file, not from the 0xFF written in
    // between.
    EXPECT_EQ(state_.channelMask, 0x4081);
    EXPECT_EQ(ReadFile(install_ / "image.ini"), ReadFile(music_ / "with blank.ini"));
    EXPECT_EQ(ReadFile(install_ / "image.ini").substr(0, std::string(kImageIni).size()), kImageIni);
}

TEST_F(PerSongSettingsTest, DeletingRemovesOnlyTheSongsSettingsFile) {
    UseSong("song.mid");
    WriteFile(music_ / "song.ini", "[SonoVis]\n");
    WriteFile(music_ / "song.mkp", "keys");
    // Only the .ini goes; the .mkp keystroke file stays. A second delete and a song with no
    // per-song name both still return true.
    EXPECT_TRUE(sv::DeletePerSongSettings(state_));
    EXPECT_FALSE(std::filesystem::exists(music_ / "song.ini"));
    EXPECT_TRUE(std::filesystem::exists(music_ / "song.mkp"));
    EXPECT_TRUE(sv::DeletePerSongSettings(state_)) << "a missing file is no error";
    UseSong("song.kar");
    EXPECT_TRUE(sv::DeletePerSongSettings(state_));
}

TEST_F(PerSongSettingsTest, CopyReplacesTheTargetWholeOrNotAtAll) {
    // The explicit length of 16 keeps the embedded \0 and everything after it.
    const std::string bytes("line\r\nwith\0zero\n", 16);
    WriteFile(root_ / "source.ini", bytes);
    WriteFile(root_ / "target.ini", "old");
    EXPECT_EQ(
        sv::CopySettingsFile((root_ / "source.ini").string(), (root_ / "target.ini").string()),
        sv::CopyResult::Copied);
    EXPECT_EQ(ReadFile(root_ / "target.ini"), bytes);

    WriteFile(root_ / "target.ini", "old");
    EXPECT_EQ(
        sv::CopySettingsFile((root_ / "missing.ini").string(), (root_ / "target.ini").string()),
        sv::CopyResult::SourceUnreadable);
    EXPECT_EQ(ReadFile(root_ / "target.ini"), "old");
    EXPECT_EQ(sv::CopySettingsFile((root_ / "source.ini").string(),
                                   (root_ / "target.ini" / "inside.ini").string()),
              sv::CopyResult::TargetUnwritable);
    EXPECT_EQ(ReadFile(root_ / "target.ini"), "old");
    // No temporary file is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(root_)) {
        ++files;
    }
    // Counting the entries in root_ shows that no temporary file from the failed copies remains.
    EXPECT_EQ(files, 5) << "install, config, my music, source.ini and target.ini";
}

TEST_F(PerSongSettingsTest, QuotedPathsRoundTripThroughTheSettingsFileUncut) {
    std::vector<std::string> paths;
    // The 50 names contain spaces and take the joined list past 2048 characters. Reading the
    // setting back must return it uncut, and splitting with a limit of 100 must return all 51
    // paths in order.
    for (int i = 0; i < 50; ++i) {
        paths.push_back(
            (music_ / ("a long song name number " + std::to_string(i) + ".mid")).string());
    }
    paths.push_back("/plain/path.MID");
    ASSERT_TRUE(sv::WriteTextSetting(sv::Setting::File, sv::JoinFileList(paths)));
    EXPECT_GT(sv::ReadTextSetting(sv::Setting::File).size(), 2048u);
    EXPECT_EQ(sv::SplitFileList(sv::ReadTextSetting(sv::Setting::File), 100), paths);
}

}  // namespace
