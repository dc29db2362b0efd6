// Per-channel parameters: the tables of SV_IMG1 (linked in here) and loading them from
// image.ini.
#include <gtest/gtest.h>

#include <string>

#include "generators1/Generators1.h"
#include "imagelib/ChannelParams.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageExports.h"
#include "imagelib/ImageLibrary.h"
#include "tests/imagelib/ImageTestDirs.h"

SV_EXPORT void GRID_INIT();

namespace {

class ChannelParamsTest : public ::testing::Test {
  protected:
    // dirs_ is a member, so it is constructed before SetUp runs; reading the install path then
    // points image.ini into its directory.
    void SetUp() override { sv::ReadImageInstallPath(); }

    // Descriptor of the parameter at a 0-based index of a generator; the generator number given
    // must exist, since the result of FindGenerator is dereferenced.
    static sv::ParamDescriptor Param(int16_t generator, int index) {
        return sv::DescribeParam(*sv::FindGenerator(generator), index);
    }

    svtest::ImageTestDirs dirs_;
};

TEST_F(ChannelParamsTest, RangeTextsGiveRangeAndDefault) {
    const sv::ParamRange grid = sv::ParseParamRange("-30,30,0");
    EXPECT_EQ(grid.minimum, -30);
    EXPECT_EQ(grid.maximum, 30);
    EXPECT_EQ(grid.defaultValue, 0);
    const sv::ParamRange spirals = sv::ParseParamRange("-30,30,-1");
    EXPECT_EQ(spirals.defaultValue, -1);

    const sv::ParamDescriptor speed = Param(sv::kSparks, 0);
    EXPECT_STREQ(speed.section, "Sparks");
    EXPECT_STREQ(speed.label, "Speed");
    EXPECT_STREQ(speed.key, "speed");
    EXPECT_EQ(speed.minimum, 0);
    EXPECT_EQ(speed.maximum, 60);
    EXPECT_EQ(speed.lineStep, 1);
    EXPECT_EQ(speed.pageStep, 10);
}

TEST_F(ChannelParamsTest, MissingKeysGiveTheDefault) {
    sv::ChannelValues values{};
    values.fill(77);
    // The default is the third field of the range text, so all 16 channels become 25 and none of
    // the 77s survive.
    sv::LoadChannelParams(Param(sv::kSparks, 1), values);  // "4,120,25"
    for (int16_t v : values) {
        EXPECT_EQ(v, 25);
    }
    sv::LoadChannelParams(Param(sv::kBlackHole, 2), values);  // "1,60,3"
    for (int16_t v : values) {
        EXPECT_EQ(v, 3);
    }
}

TEST_F(ChannelParamsTest, ValuesAreReadPerChannelAndBadOnesGiveTheDefault) {
    struct Case {
        int channel;
        const char* text;
        int16_t expected;
    };
    // Sparks "speed", default 10, range 0..60.
    const Case cases[] = {{1, "42", 42},         {2, "-5", -5},  {3, "500", 500}, {4, "abc", 10},
                          {5, "", 10},           {6, " 12", 12}, {7, "8x", 8},    {8, "99999", 10},
                          {9, "-32768", -32768}, {16, "61", 61}};
    // Each case writes the key speed<channel>, so channel 1 reads speed1 and lands in values[0].
    for (const Case& c : cases) {
        dirs_.Write("Sparks", "speed" + std::to_string(c.channel), c.text);
    }
    sv::ChannelValues values{};
    sv::LoadChannelParams(Param(sv::kSparks, 0), values);
    // Values are not clamped to the range: 500, -5 and 61 stay. A leading blank and trailing junk
    // are tolerated, so " 12" gives 12 and "8x" gives 8. Text with no number, empty text and
    // 99999, which does not fit int16, all give the default 10.
    for (const Case& c : cases) {
        EXPECT_EQ(values[c.channel - 1], c.expected) << "\"" << c.text << "\"";
    }
    EXPECT_EQ(values[9], 10);  // channel 10 has no key
}

TEST_F(ChannelParamsTest, KeyNamesIgnoreCase) {
    // Section and key differ in case from Grid and objectsize, yet channel 3's value is still
    // found.
    dirs_.Write("GRID", "ObjectSize3", "17");
    sv::ChannelValues values{};
    sv::LoadChannelParams(Param(sv::kMusicalGrid, 0), values);
    EXPECT_EQ(values[2], 17);
}

TEST_F(ChannelParamsTest, InitLoadsEveryParameterUnclampedAndMarksTheGenerator) {
    dirs_.Write("Grid", "objectsize1", "500");
    dirs_.Write("Grid", "sizeinc2", "-99");
    // The values are read inside the plug-in's init, indexed [parameter][channel - 1]; 500 stays
    // even though it is above the maximum of 150.
    GRID_INIT();
    const sv::GeneratorSettings& grid = sv::SettingsOf(sv::kMusicalGrid);
    EXPECT_EQ(grid.initialised, 1);
    EXPECT_EQ(grid.values[0][0], 500);
    // Keys that were not written take the default 0 from both Grid range texts.
    EXPECT_EQ(grid.values[0][1], 0);
    EXPECT_EQ(grid.values[1][1], -99);
    EXPECT_EQ(grid.values[1][0], 0);
}

TEST_F(ChannelParamsTest, TableOfSvImg1) {
    struct Row {
        int16_t number;
        const char* section;
        const char* dialogTemplate;
        int count;
        const char* firstRangeText;
        const char* lastKey;
    };
    const Row rows[] = {
        {sv::kDroplets, "Drops", "PARAMS2_CFG", 2, "0,200,100", "sizeinc"},
        {sv::kRandomBlobs, "Blobs", "PARAMS2_CFG", 2, "0,200,100", "sizeinc"},
        {sv::kRandomLines, "Lines", "PARAMS2_CFG", 2, "0,100,0", "sizeinc"},
        {sv::kMusicalGrid, "Grid", "PARAMS2_CFG", 2, "0,150,0", "sizeinc"},
        {sv::kSparks, "Sparks", "PARAMS3_CFG", 3, "0,60,10", "sizeinc"},
        {sv::kTheDance, "The Dance", "PARAMS2_CFG", 2, "1,30,3", "objectsize"},
        {sv::kLightRays, "Light Rays", "PARAMS2_CFG", 2, "0,30,1", "rays"},
        {sv::kBlackHole, "Black Hole", "PARAMS3_CFG", 3, "1,60,3", "gravity"},
    };
    // SV_IMG1 holds exactly eight generators, one for each row below.
    ASSERT_EQ(sv::LibraryGenerators().count, 8);
    for (const Row& row : rows) {
        const sv::GeneratorInfo& g = *sv::FindGenerator(row.number);
        EXPECT_STREQ(g.section, row.section);
        EXPECT_STREQ(g.dialogTemplate, row.dialogTemplate);
        EXPECT_EQ(g.paramCount, row.count);
        EXPECT_STREQ(g.params[0].rangeText, row.firstRangeText);
        // params runs from 0 to paramCount - 1, so the last key sits at count - 1, e.g. gravity at
        // index 2 for Black Hole.
        EXPECT_STREQ(g.params[row.count - 1].key, row.lastKey);
    }
    // Neither 0 nor 9 names a generator, so FindGenerator returns null for both.
    EXPECT_EQ(sv::FindGenerator(0), nullptr);
    EXPECT_EQ(sv::FindGenerator(9), nullptr);
}

}  // namespace
