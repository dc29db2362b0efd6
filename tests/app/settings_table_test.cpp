// The main settings file's keys: each read gives its default when the key is missing, writes
// land under the right key, and no two settings share a key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/Program.h"
#include "app/SettingsTable.h"
#include "platform/files/Profile.h"

namespace sv {
namespace {

namespace fs = std::filesystem;

// Points Program's installPath and settingsFile at a directory named after the process id, so each
// test reads and writes a settings file that starts out missing, and puts the whole ProgramValues
// back afterwards.
class SettingsTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("sv_settings_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The copy is taken before either path is changed, so TearDown restores exactly what the
        // process had and later tests do not see this directory.
        saved_ = Program();
        Program().installPath = dir_.string();
        Program().settingsFile = (dir_ / "sonovis.ini").string();
    }
    void TearDown() override {
        Program() = saved_;
        fs::remove_all(dir_);
    }
    std::string FileText() const {
        std::ifstream in(dir_ / "sonovis.ini");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    ProgramValues saved_;
};

TEST_F(SettingsTableTest, MissingKeysReadAsTheirDefaults) {
    struct Case {
        Setting setting;
        int expected;
    };
    const Case integers[] = {
        {Setting::Generator, 0},        {Setting::Channels1To8, 255},
        {Setting::Channels9To16, 253},  {Setting::Port, 0},
        {Setting::ControlBar, 1},       {Setting::IdleRate, 60},
        {Setting::MaxEvents, 50000000},
    };
    for (const Case& c : integers) {
        EXPECT_EQ(ReadIntSetting(c.setting), c.expected) << SettingKey(c.setting);
    }
    // The default of File is built from installPath: with dir_ as install path it reads as dir_ +
    // "/FUNK.MID".
    EXPECT_EQ(ReadTextSetting(Setting::File), dir_.string() + "/FUNK.MID");
    for (Setting text :
         {Setting::TotalTime, Setting::FilePath, Setting::SoundFont, Setting::AudioDriver}) {
        EXPECT_EQ(ReadTextSetting(text), "") << SettingKey(text);
    }
    // A default passed by the caller wins over the table's: 0 here instead of the 255 read above.
    EXPECT_EQ(ReadIntSetting(Setting::Channels1To8, 0), 0);  // a reader's own default
}

TEST_F(SettingsTableTest, WritesGoUnderTheKeysOfTheFile) {
    ASSERT_TRUE(WriteIntSetting(Setting::Channels9To16, 17));
    ASSERT_TRUE(WriteTextSetting(Setting::File, "/m/a.mid \"/my music/b.mid\""));
    EXPECT_EQ(ReadProfileInt(Program().settingsFile, "SonoVis", "chan9-16", -1), 17);
    EXPECT_EQ(ReadIntSetting(Setting::Channels9To16), 17);
    EXPECT_EQ(ReadTextSetting(Setting::File), "/m/a.mid \"/my music/b.mid\"");
    // The file holds one SonoVis section with the keys in the order they were written, and the
    // text value is stored as given, spaces and quotes included.
    EXPECT_EQ(FileText(), "[SonoVis]\nchan9-16=17\nfile=/m/a.mid \"/my music/b.mid\"\n");
}

TEST_F(SettingsTableTest, TotalTimeIsReadAsAtMostNineteenCharacters) {
    ASSERT_TRUE(WriteTextSetting(Setting::TotalTime, "123456789012345678901234"));
    // 24 characters are written but only the first 19 come back.
    EXPECT_EQ(ReadTextSetting(Setting::TotalTime), "1234567890123456789");
}

TEST(SettingsTableRows, EveryKeyIsDistinctAndMatchesItsRow) {
    std::set<std::string> keys;
    // Casts each integer from 0 up to MaxEvents to a Setting, so every enumerator in that range is
    // checked.
    for (int i = 0; i <= static_cast<int>(Setting::MaxEvents); ++i) {
        const auto setting = static_cast<Setting>(i);
        // The row found for a setting names that same setting, so a lookup never lands on a
        // neighbouring row.
        EXPECT_EQ(SettingInfo(setting).setting, setting);
        // insert returns false in second when the key is already in the set, which reports the
        // second setting that uses it.
        EXPECT_TRUE(keys.insert(SettingKey(setting)).second) << SettingKey(setting);
    }
}

}  // namespace
}  // namespace sv
