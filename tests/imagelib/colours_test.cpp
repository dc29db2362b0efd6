// Channel colours: section "Colors" of image.ini, the shuffle and its random numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <set>

#include "imagelib/ChannelColors.h"
#include "imagelib/ImageExports.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "tests/imagelib/ImageTestDirs.h"

namespace {

using sv::ChannelColors;
using sv::ChannelColorSlot;
using sv::ColorPalette;
using sv::kDefaultColorIndex;

// Tests the channel colours: the fixed palette and default indices, the colours loaded from
// section Colors of image.ini, and the slot permutation that decides which configured colour each
// channel shows. ChannelColors holds the configured colour per channel, ChannelColorSlot holds the
// permutation over 0 to 15, and ChannelColour reads a channel's colour through that permutation.
// LoadChannelColors reads the file and reshuffles unless random is 0. AssignChannelColors
// reshuffles all slots or just one, and PickUnused draws indices without repetition. The fixture
// releases any fixed random seed before and after each test, so a seeded test cannot affect the
// next.
class ColoursTest : public ::testing::Test {
  protected:
    void SetUp() override {
        IMAGE_SETSEED(0, 0);
        sv::ReadImageInstallPath();
    }
    void TearDown() override { IMAGE_SETSEED(0, 0); }

    // True when the 16 slots hold each of 0 to 15 exactly once; the sort works on a copy, so the
    // argument is unchanged.
    static bool IsPermutation(const std::array<int16_t, 16>& slots) {
        std::array<int16_t, 16> sorted = slots;
        std::sort(sorted.begin(), sorted.end());
        std::array<int16_t, 16> identity{};
        std::iota(identity.begin(), identity.end(), 0);
        return sorted == identity;
    }
    // Slots 0, 1, ..., 15, meaning every channel shows its own configured colour.
    static std::array<int16_t, 16> Identity() {
        std::array<int16_t, 16> identity{};
        std::iota(identity.begin(), identity.end(), 0);
        return identity;
    }

    svtest::ImageTestDirs dirs_;
};

TEST_F(ColoursTest, PaletteAndDefaultIndices) {
    EXPECT_EQ(ColorPalette[0], sv::Rgb(128, 128, 128));
    EXPECT_EQ(ColorPalette[2], sv::Rgb(255, 255, 255));
    EXPECT_EQ(ColorPalette[4], sv::Rgb(192, 0, 0));
    EXPECT_EQ(ColorPalette[11], sv::Rgb(0, 0, 128));
    EXPECT_EQ(ColorPalette[16], sv::Rgb(192, 192, 0));
    EXPECT_EQ(ColorPalette[20], sv::Rgb(0, 128, 128));
    // Red sits in the low byte.
    EXPECT_EQ(ColorPalette[3], 0x0000FFu);
    EXPECT_EQ(ColorPalette[9], 0xFF0000u);
    // Channels 9 to 16 repeat the eight defaults of channels 1 to 8.
    const std::array<int16_t, 16> expected = {0, 2, 3, 6, 9, 12, 15, 18, 0, 2, 3, 6, 9, 12, 15, 18};
    EXPECT_EQ(kDefaultColorIndex, expected);
}

TEST_F(ColoursTest, WithoutImageIniEveryInitShufflesTheDefaults) {
    sv::LoadChannelColors();
    for (int c = 0; c < 16; ++c) {
        // Without the file, each channel is configured with its default palette entry, yet Init
        // still shuffles the slots.
        EXPECT_EQ(ChannelColors()[c], ColorPalette[kDefaultColorIndex[c]]) << c;
    }
    EXPECT_TRUE(IsPermutation(ChannelColorSlot()));
    // Eight colours, each configured for two channels.
    std::set<sv::Colour> shown;
    for (int c = 0; c < 16; ++c) {
        shown.insert(sv::ChannelColour(c));
    }
    // kDefaultColorIndex holds eight distinct indices, each twice, so any permutation shows
    // exactly eight colours.
    EXPECT_EQ(shown.size(), 8u);
}

TEST_F(ColoursTest, RandomZeroKeepsConfiguredColoursAcrossInits) {
    dirs_.Write("Colors", "random", "0");
    dirs_.Write("Colors", "channel1", "5");
    dirs_.Write("Colors", "channel16", "20");
    for (int init = 0; init < 3; ++init) {
        sv::LoadChannelColors();
        // random=0 keeps the identity slots on every init. Channel 1 shows palette 5, channel 16
        // palette 20, and channel 2, which has no key, its default palette 2.
        EXPECT_EQ(ChannelColorSlot(), Identity());
        EXPECT_EQ(sv::ChannelColour(0), ColorPalette[5]);
        EXPECT_EQ(sv::ChannelColour(15), ColorPalette[20]);
        EXPECT_EQ(sv::ChannelColour(1), ColorPalette[2]);
    }
}

TEST_F(ColoursTest, RandomThatIsNoNumberReadsZero) {
    dirs_.Write("Colors", "random", "yes");
    // Text that is no number reads as 0, so no shuffle takes place.
    sv::LoadChannelColors();
    EXPECT_EQ(ChannelColorSlot(), Identity());
}

TEST_F(ColoursTest, ChannelValuesThatAreNoIndexFallBackToTheDefault) {
    struct Case {
        const char* value;
        int16_t expectedIndex;  // -1: the channel's default
    };
    const Case cases[] = {{"abc", -1}, {"", -1},   {"21", -1}, {"-1", -1},    {"99999", -1},
                          {"0", 0},    {"20", 20}, {" 7", 7},  {"13xyz", 13}, {"+4", 4}};
    dirs_.Write("Colors", "random", "0");
    for (const Case& c : cases) {
        dirs_.Write("Colors", "channel3", c.value);
        sv::LoadChannelColors();
        // Accepted values are 0 to 20, allowing a leading blank or plus sign and ignoring trailing
        // junk ("13xyz" is 13). 21, negatives, text with no number and 99999 fall back to channel
        // 3's default, palette 3.
        const int16_t index = c.expectedIndex >= 0 ? c.expectedIndex : kDefaultColorIndex[2];
        EXPECT_EQ(ChannelColors()[2], ColorPalette[index]) << "value \"" << c.value << "\"";
    }
}

TEST_F(ColoursTest, SelectorZeroGivesAPermutation) {
    // A known seed makes the 50 shuffles repeatable.
    sv::SeedImageRandomWith(7);
    for (int round = 0; round < 50; ++round) {
        sv::AssignChannelColors(0);
        ASSERT_TRUE(IsPermutation(ChannelColorSlot())) << round;
    }
}

TEST_F(ColoursTest, SelectorKChangesOnlyThatChannel) {
    sv::SeedImageRandomWith(11);
    for (int16_t k = 1; k <= 16; ++k) {
        std::set<int16_t> seen;
        for (int round = 0; round < 40; ++round) {
            // Each round starts from the identity, so any slot other than k - 1 that moved would
            // show a change to another channel.
            ChannelColorSlot() = Identity();
            sv::AssignChannelColors(k);
            for (int c = 0; c < 16; ++c) {
                // Selector k addresses channel k, which is slot k - 1.
                if (c != k - 1) {
                    ASSERT_EQ(ChannelColorSlot()[c], c) << "selector " << k;
                }
            }
            const int16_t slot = ChannelColorSlot()[k - 1];
            ASSERT_GE(slot, 0);
            ASSERT_LT(slot, 16);
            seen.insert(slot);
        }
        // More than four distinct slots over 40 rounds shows that the slot is redrawn rather than
        // kept.
        EXPECT_GT(seen.size(), 4u) << "selector " << k << " hardly changes its slot";
    }
}

TEST_F(ColoursTest, SelectorsBeyondSixteenChangeNothing) {
    ChannelColorSlot() = Identity();
    // Negative selectors and those past 16, including 4112, leave all slots alone.
    for (int16_t selector : {-1, 17, 255, 4112}) {
        sv::AssignChannelColors(selector);
        EXPECT_EQ(ChannelColorSlot(), Identity()) << selector;
    }
}

TEST_F(ColoursTest, PickUnusedHandsOutEveryIndexOnceThenMinusOne) {
    sv::SeedImageRandomWith(3);
    // The first call runs with reset = 1, and each pick stores its own index in used, so the
    // initial 7s are all replaced once five indices have been handed out.
    int16_t used[5] = {7, 7, 7, 7, 7};
    int16_t reset = 1;
    std::set<int16_t> picked;
    for (int i = 0; i < 5; ++i) {
        const int16_t index = sv::PickUnused(reset, used, 5);
        // PickUnused clears the reset flag it is given.
        EXPECT_EQ(reset, 0);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 5);
        EXPECT_EQ(used[index], index);
        picked.insert(index);
    }
    EXPECT_EQ(picked.size(), 5u);
    // With all five indices handed out and no reset, nothing is left and -1 comes back; setting
    // reset again makes indices available once more.
    EXPECT_EQ(sv::PickUnused(reset, used, 5), -1);
    reset = 1;
    EXPECT_GE(sv::PickUnused(reset, used, 5), 0);
    reset = 1;
    // A count of 0 has nothing to hand out, even with reset set.
    EXPECT_EQ(sv::PickUnused(reset, used, 0), -1);
}

TEST_F(ColoursTest, FixedSeedMakesEveryInitShuffleAlike) {
    // Second argument 1 fixes the seed, so LoadChannelColors produces the same slots again even
    // after AssignChannelColors(0) has moved them.
    IMAGE_SETSEED(1234, 1);
    sv::LoadChannelColors();
    const std::array<int16_t, 16> first = ChannelColorSlot();
    sv::AssignChannelColors(0);
    sv::LoadChannelColors();
    EXPECT_EQ(ChannelColorSlot(), first);
    IMAGE_SETSEED(1235, 1);
    std::array<int16_t, 16> other{};
    bool differs = false;
    // Trying up to five nearby seeds allows for one of them happening to give the same
    // permutation.
    for (int seed = 1235; seed < 1240 && !differs; ++seed) {
        IMAGE_SETSEED(static_cast<uint32_t>(seed), 1);
        sv::LoadChannelColors();
        other = ChannelColorSlot();
        differs = other != first;
    }
    EXPECT_TRUE(differs) << "the seed does not reach the shuffle";
}

}  // namespace
