// Pieces the generators share: the degree table, the key helpers, the slot records, the
// random numbers and the files named in the install directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "imagelib/ChannelKeys.h"
#include "imagelib/DegreeTable.h"
#include "imagelib/ImageExports.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "imagelib/NoteSlot.h"
#include "platform/files/Profile.h"
#include "tests/imagelib/ImageTestDirs.h"

namespace {

// Tests the helpers the generators share. These are the degree table of cosines and sines scaled
// by 10000 and its angle lookup, the splitting of key arguments, and the per-channel flag and
// value helpers. The slot records and tables, the random numbers with their fixed-seed switch, and
// the install path with the files named in it are covered too. The channel helpers take a selector
// in which 0 means every channel and 1 to 16 one channel, while larger selectors change nothing.
// Each test that fixes the seed releases it again at its end.
TEST(DegreeTableTest, NamedEntries) {
    struct Case {
        int degree;
        int cosine;
        int sine;
    };
    // Entries are 10000 times cosine and sine truncated toward zero with pi taken as 3.1415926, so
    // sin 30 is 4999 and sin 90 is 9999 instead of 5000 and 10000.
    const Case cases[] = {{0, 10000, 0},    {30, 8660, 4999},    {45, 7071, 7071},
                          {60, 5000, 8660}, {90, 0, 9999},       {135, -7071, 7071},
                          {180, -9999, 0},  {225, -7071, -7071}, {270, 0, -9999},
                          {359, 9998, -174}};
    for (const Case& c : cases) {
        EXPECT_EQ(sv::DegreeTable()[c.degree].cosine, c.cosine) << c.degree;
        EXPECT_EQ(sv::DegreeTable()[c.degree].sine, c.sine) << c.degree;
    }
}

TEST(DegreeTableTest, EveryEntryTruncatesTowardZero) {
    for (int d = 0; d < 360; ++d) {
        // The reference uses the same approximation of pi and the same truncating cast as the
        // table.
        const double radians = d * 3.1415926 / 180.0;
        EXPECT_EQ(sv::DegreeTable()[d].cosine, static_cast<int>(10000.0 * std::cos(radians)));
        EXPECT_EQ(sv::DegreeTable()[d].sine, static_cast<int>(10000.0 * std::sin(radians)));
    }
}

TEST(DegreeTableTest, AnglesUseTheirAbsoluteValueModulo360) {
    struct Case {
        int16_t angle;
        int index;
    };
    // The sign is dropped before the modulo: -721 becomes 721 mod 360 = 1 and 32767 mod 360 = 7.
    // -32768, whose absolute value does not fit int16, gives 32768 mod 360 = 8.
    const Case cases[] = {{-30, 30}, {-102, 102}, {360, 0},    {-360, 0},  {719, 359},
                          {-721, 1}, {32767, 7},  {-32767, 7}, {-32768, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(sv::DegCos(c.angle), sv::DegreeTable()[c.index].cosine) << c.angle;
        EXPECT_EQ(sv::DegSin(c.angle), sv::DegreeTable()[c.index].sine) << c.angle;
    }
    // Because the sign is dropped, the sine of -30 comes out positive.
    EXPECT_EQ(sv::DegSin(-30), 4999);
}

TEST(ChannelKeysTest, KeyArgumentSplitsIntoCodeAndSelector) {
    // The low byte is the key code and the high byte the selector, so 0x0474 gives 0x74 and 4.
    EXPECT_EQ(sv::KeyCode(0x0474), 0x74);
    EXPECT_EQ(sv::KeySelector(0x0474), 4);
    EXPECT_EQ(sv::KeySelector(0x1071), 16);
    EXPECT_EQ(sv::KeyCode(static_cast<int16_t>(0xFF7F)), 0x7F);
    // The high byte is read unsigned, so 0xFF gives 255, not -1.
    EXPECT_EQ(sv::KeySelector(static_cast<int16_t>(0xFF7F)), 255);
}

TEST(ChannelKeysTest, ToggleChannelFlag) {
    int16_t flags[16] = {1, 0, 5, -1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    // Selector 0 toggles all 16 flags: any non-zero flag, including 5 and -1, becomes 0, and 0
    // becomes 1.
    sv::ToggleChannelFlag(0, flags);
    const int16_t all[16] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(std::equal(flags, flags + 16, all));
    // Selector 16 toggles only the last flag, and selector 1 only the first.
    sv::ToggleChannelFlag(16, flags);
    EXPECT_EQ(flags[15], 0);
    sv::ToggleChannelFlag(1, flags);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 1);
    int16_t before[16];
    std::copy(flags, flags + 16, before);
    // 17 lies beyond the channels and changes nothing.
    sv::ToggleChannelFlag(17, flags);
    EXPECT_TRUE(std::equal(flags, flags + 16, before));
}

TEST(ChannelKeysTest, StepChannelValueAddsThenRaisesThenLowers) {
    struct Case {
        int16_t start;
        int step;
        int16_t expected;
    };
    // Range 0..150.
    const Case cases[] = {{0, -2, 0},  {1, -2, 0},     {148, 2, 150}, {149, 2, 150},
                          {10, 2, 12}, {500, -2, 150}, {-40, 2, 0}};
    for (const Case& c : cases) {
        int16_t values[16] = {};
        values[3] = c.start;
        // Selector 4 touches only values[3]: the step is added, the sum raised to the minimum,
        // then lowered to the maximum, so 500 - 2 gives 150 and -40 + 2 gives 0.
        sv::StepChannelValue(4, values, c.step, 0, 150);
        EXPECT_EQ(values[3], c.expected) << c.start << " + " << c.step;
        for (int k = 0; k < 16; ++k) {
            if (k != 3) {
                EXPECT_EQ(values[k], 0);
            }
        }
    }
    int16_t values[16] = {};
    // Selector 0 steps every channel, while 20 steps none.
    sv::StepChannelValue(0, values, 1, -30, 30);
    for (int16_t v : values) {
        EXPECT_EQ(v, 1);
    }
    sv::StepChannelValue(20, values, 1, -30, 30);
    for (int16_t v : values) {
        EXPECT_EQ(v, 1);
    }
}

TEST(NoteSlotTest, ColourWordsHoldRedInTheLowByte) {
    sv::NoteSlot slot;
    slot.SetSlotColour(sv::Rgb(0x12, 0xF4, 0x56));
    // words[10] holds green in its high byte and red in its low byte (0xF4 and 0x12), and
    // words[11] holds blue.
    EXPECT_EQ(static_cast<uint16_t>(slot.words[10]), 0xF412);
    EXPECT_EQ(slot.words[11], 0x0056);
    EXPECT_EQ(slot.SlotColour(), sv::Rgb(0x12, 0xF4, 0x56));
    slot.SetSlotObject(0xFFFE);
    EXPECT_EQ(slot.SlotObject(), 0xFFFE);
    // A slot is 26 bytes, thirteen words of two bytes each.
    EXPECT_EQ(sizeof slot.words, 26u);
}

TEST(NoteSlotTest, TablesHoldEveryChannelAndNoteAndClearTheirFlags) {
    auto table = std::make_unique<sv::NoteSlotTable>();
    // The corner indices, channel 15 with note 108 and channel 0 with note 0, are both valid.
    table->At(15, 108).words[0] = 1;
    table->At(0, 0).words[0] = 1;
    table->At(0, 0).words[1] = 9;
    // ClearActive resets only the active flag in words[0]; other words such as words[1] keep their
    // values.
    table->ClearActive();
    EXPECT_FALSE(table->At(15, 108).IsActive());
    EXPECT_EQ(table->At(0, 0).words[1], 9);

    auto trails = std::make_unique<sv::TrailSlotTable>();
    trails->At(15, 108).active = 1;
    trails->ClearActive();
    EXPECT_EQ(trails->At(15, 108).active, 0);
    // Valid indices are channels 0 to 15 and notes 0 to 108.
    EXPECT_TRUE(sv::IsSlotIndex(15, 108));
    EXPECT_FALSE(sv::IsSlotIndex(16, 0));
    EXPECT_FALSE(sv::IsSlotIndex(0, 109));
    EXPECT_FALSE(sv::IsSlotIndex(-1, 5));
}

TEST(ImageRandomTest, ScaledNumbersStayBelowTheScaleAndCoverIt) {
    sv::SeedImageRandomWith(99);
    std::vector<int> counts(25, 0);
    for (int i = 0; i < 25000; ++i) {
        const int32_t r = sv::ScaledRandom(25);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 25);
        ++counts[r];
    }
    for (int count : counts) {
        // With 25000 draws each of the 25 values expects about 1000, so more than 800 each shows
        // the whole range is covered.
        EXPECT_GT(count, 800);
    }
    for (int i = 0; i < 1000; ++i) {
        const int16_t r = sv::ImageRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
    // Truncation toward zero for a negative scale, as a 32-bit quotient.
    for (int i = 0; i < 100; ++i) {
        // A negative scale gives values from -9 to 0.
        const int32_t r = sv::ScaledRandom(-10);
        ASSERT_LE(r, 0);
        ASSERT_GT(r, -10);
    }
}

TEST(ImageRandomTest, AFixedSeedFixesEverySeeding) {
    // Second argument 1 fixes the seed, so each SeedImageRandom restarts the same sequence.
    IMAGE_SETSEED(424242, 1);
    sv::SeedImageRandom();
    std::vector<int16_t> first;
    for (int i = 0; i < 8; ++i) {
        first.push_back(sv::ImageRandom());
    }
    sv::SeedImageRandom();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(sv::ImageRandom(), first[i]);
    }
    // Releases the seed so that later tests see clock seeding again.
    IMAGE_SETSEED(0, 0);
}

TEST(ImageRandomTest, TheFixedSeedIsTheOneGivenUntilReleased) {
    auto drawFour = [] {
        std::vector<int16_t> numbers;
        for (int i = 0; i < 4; ++i) {
            numbers.push_back(sv::ImageRandom());
        }
        return numbers;
    };
    auto drawnFrom = [&](uint32_t seed) {
        sv::SeedImageRandomWith(seed);
        return drawFour();
    };
    for (uint32_t seed : {77u, 78u}) {
        IMAGE_SETSEED(seed, 1);
        sv::SeedImageRandom();
        const std::vector<int16_t> drawn = drawFour();
        // Seeding under a fixed seed matches seeding directly with that same value.
        EXPECT_EQ(drawn, drawnFrom(seed)) << "seed " << seed;
    }
    // Released, seeding follows the clock again (a second may tick meanwhile).
    IMAGE_SETSEED(77, 0);
    // Released seeding uses the current time in seconds; reading the clock before and after allows
    // for a tick in between.
    const auto before = static_cast<uint32_t>(std::time(nullptr));
    sv::SeedImageRandom();
    const std::vector<int16_t> drawn = drawFour();
    const auto after = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_TRUE(drawn == drawnFrom(before) || drawn == drawnFrom(after));
}

TEST(ImageLibraryTest, InstallPathIsReadWholeAndNamesTheFiles) {
    svtest::ImageTestDirs dirs;
    sv::ReadImageInstallPath();
    EXPECT_EQ(sv::ImageInstallPath(), dirs.Install().string());
    EXPECT_EQ(sv::ImageIniPath("image.ini"), (dirs.Install() / "image.ini").string());
    // An empty file name gives an empty path, not the directory.
    EXPECT_EQ(sv::ImageIniPath(""), "");

    // A path of well over 120 characters has to be read without being cut.
    const std::string longPath = dirs.Install().string() + "/" + std::string(120, 'd');
    ASSERT_TRUE(sv::WriteProfileString("sonovis.ini", "SonoVis", "InstallPath", longPath));
    sv::ReadImageInstallPath();
    EXPECT_EQ(sv::ImageInstallPath(), longPath);
    // File names are joined to the install path with a slash and keep their case.
    EXPECT_EQ(sv::ImageIniPath("SONOVIS.HLP"), longPath + "/SONOVIS.HLP");
}

}  // namespace
