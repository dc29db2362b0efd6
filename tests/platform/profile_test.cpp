#include "platform/files/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files/Paths.h"

namespace {

namespace fs = std::filesystem;

class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        directory_ = fs::temp_directory_path() /
                     ("sv_profile_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory_);
        fs::create_directories(directory_);
        path_ = (directory_ / "settings.ini").string();
    }
    void TearDown() override { fs::remove_all(directory_); }

    void WriteFile(const std::string& content) {
        std::ofstream(path_, std::ios::binary) << content;
    }
    std::string FileContent() {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path directory_;
    std::string path_;
};

TEST_F(ProfileTest, ReadsValuesByCaseInsensitiveSectionAndKey) {
    WriteFile(
        "; a comment\n"
        "[Other]\nigen=7\n"
        "[SonoVis]\n  IGEN = 3  \nfile=C:\\A.MID C:\\B.MID\nempty=\n"
        "[sonovis]\nigen=99\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"SonoVis", "igen", "3"},  // blanks around key and value are not part of them
        {"SONOVIS", "Igen", "3"},  // names match without regard to case
        {"sonovis", "file", "C:\\A.MID C:\\B.MID"},
        {"SonoVis", "empty", ""},        // an empty value is a value, not a missing key
        {"SonoVis", "missing", "dflt"},  // missing key: the default
        {"Nowhere", "igen", "dflt"},     // missing section: the default
        {"Other", "igen", "7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sv::ReadProfileString(path_, c.section, c.key, "dflt"), c.expected)
            << c.section << "/" << c.key;
    }
}

TEST_F(ProfileTest, MissingFileGivesDefaultsAndReadsAreCut) {
    EXPECT_EQ(sv::ReadProfileString(path_, "S", "k", "C:\\SONOVIS"), "C:\\SONOVIS");
    EXPECT_EQ(sv::ReadProfileInt(path_, "S", "k", 253), 253);
    WriteFile("[S]\nk=0123456789\n");
    EXPECT_EQ(sv::ReadProfileString(path_, "S", "k", "", 4), "0123");
    EXPECT_EQ(sv::ReadProfileString(path_, "S", "missing", "abcdef", 3), "abc");
}

TEST_F(ProfileTest, IntegersReadLeadingDigitsAndNonNumbersAsZero) {
    WriteFile("[S]\na=42\nb=-17\nc=12abc\nd=abc\ne=\nf=+5\n");
    struct Case {
        const char* key;
        int expected;
    };
    const Case cases[] = {{"a", 42}, {"b", -17}, {"c", 12},       {"d", 0},
                          {"e", 0},  {"f", 5},   {"missing", 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(sv::ReadProfileInt(path_, "S", c.key, 255), c.expected) << c.key;
    }
}

TEST_F(ProfileTest, WriteReplacesInPlaceAndKeepsEveryOtherByte) {
    const std::string before =
        "; keep me\r\n[SonoVis]\r\nIGEN=3\r\nport=1\r\n\r\n[Colors]\r\nchannel1=4\r\n";
    WriteFile(before);
    ASSERT_TRUE(sv::WriteProfileString(path_, "sonovis", "igen", "12"));
    EXPECT_EQ(FileContent(),
              "; keep me\r\n[SonoVis]\r\nigen=12\r\nport=1\r\n\r\n[Colors]\r\nchannel1=4\r\n");
}

TEST_F(ProfileTest, WriteAppendsKeyToItsSectionAndCreatesSections) {
    WriteFile("[A]\nx=1\n\n[B]\ny=2");
    ASSERT_TRUE(sv::WriteProfileString(path_, "A", "z", "3"));
    ASSERT_TRUE(sv::WriteProfileString(path_, "B", "w", "4"));
    ASSERT_TRUE(sv::WriteProfileString(path_, "C", "v", "5"));
    EXPECT_EQ(FileContent(), "[A]\nx=1\nz=3\n\n[B]\ny=2\nw=4\n[C]\nv=5\n");
    EXPECT_EQ(sv::ReadProfileInt(path_, "a", "Z", 0), 3);
    EXPECT_EQ(sv::ReadProfileInt(path_, "b", "y", 0), 2);
}

TEST_F(ProfileTest, WriteCreatesFileAndDirectories) {
    std::string nested = (directory_ / "new" / "dir" / "image.ini").string();
    ASSERT_TRUE(sv::WriteProfileString(nested, "Grid", "objectsize1", "10"));
    EXPECT_EQ(sv::ReadProfileInt(nested, "Grid", "objectsize1", 0), 10);
    ASSERT_TRUE(sv::WriteProfileString(nested, "Grid", "objectsize1", ""));
    EXPECT_EQ(sv::ReadProfileString(nested, "Grid", "objectsize1", "default"), "");
}

TEST_F(ProfileTest, WriteIsAtomicAndLeavesNoTemporaryFiles) {
    WriteFile("[S]\nk=1\n");
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(sv::WriteProfileString(path_, "S", "k", std::to_string(i)));
    }
    int files = 0;
    for (const auto& entry : fs::directory_iterator(directory_)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
    EXPECT_EQ(sv::ReadProfileInt(path_, "S", "k", -1), 19);
}

TEST_F(ProfileTest, UnwritableFileIsReportedAndLeftUnchanged) {
    WriteFile("[S]\nk=1\n");
    // A directory cannot be created where a file stands, whoever runs the test.
    std::string blocked = path_ + "/image.ini";
    EXPECT_FALSE(sv::WriteProfileString(blocked, "S", "k", "2"));
    EXPECT_EQ(FileContent(), "[S]\nk=1\n");
}

TEST_F(ProfileTest, ValuesThatWouldInjectLinesAreRefused) {
    WriteFile("[S]\nk=1\n");
    EXPECT_FALSE(sv::WriteProfileString(path_, "S", "k", "2\n[Evil]\nx=1"));
    EXPECT_FALSE(sv::WriteProfileString(path_, "S", "a=b", "2"));
    EXPECT_FALSE(sv::WriteProfileString(path_, "S]x", "k", "2"));
    EXPECT_EQ(FileContent(), "[S]\nk=1\n");
}

TEST_F(ProfileTest, BareFileNamesLiveInTheSettingsDirectory) {
    ::setenv("XDG_CONFIG_HOME", directory_.c_str(), 1);
    EXPECT_EQ(sv::ResolveSettingsPath("sonovis.ini"),
              (directory_ / "sonovis" / "sonovis.ini").string());
    ASSERT_TRUE(sv::WriteProfileString("sonovis.ini", "SonoVis", "InstallPath", "/opt/sv"));
    EXPECT_EQ(sv::ReadProfileString((directory_ / "sonovis" / "sonovis.ini").string(), "SonoVis",
                                    "InstallPath", ""),
              "/opt/sv");
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
