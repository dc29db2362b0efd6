// Random Lines drawn on small framebuffers through its entry points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "generators1/Generators1.h"
#include "generators1/RandomLines.h"
#include "tests/generators/GeneratorHarness.h"

// Tests the Random Lines generator through its exported entry points on small framebuffers. Each
// note draws one exclusive-or line from (x, y) to (x + dx, y + dy), with a pen whose width comes
// from the note's pitch class plus the channel's object size. Idle steps change that width by the
// channel's increment. The expected offsets and start are rebuilt from svtest::RandomDraws for
// each seed, so the tests hold only while the generator draws its six numbers in that order.
// Ending a note draws the same line again, which leaves the frame black while erasing is on.
SV_DECLARE_GENERATOR_EXPORTS(LINES_);

namespace {

using svtest::Scaled;

// Indices into NoteSlot::words for the line's start, its offsets and its pen width.
constexpr int kX = 1;
constexpr int kY = 2;
constexpr int kDx = 3;
constexpr int kDy = 4;
constexpr int kPenWidth = 7;

class RandomLinesTest : public svtest::GeneratorHarness {
  protected:
    RandomLinesTest() : GeneratorHarness(SVTEST_ENTRY_POINTS(LINES_)) {}

    // Per-channel size increments from the generator's shared settings, index 1, as loaded by
    // Init.
    static sv::ChannelValues& SizeInc() { return sv::SettingsOf(sv::kRandomLines).values[1]; }
};

TEST_F(RandomLinesTest, OffsetsSignsAndStartComeFromSixRandomNumbersInOrder) {
    struct Case {
        int width;
        int height;
        int note;
        int velocity;
    };
    // Small areas and long segments make the turns at every edge common.
    const Case cases[] = {{640, 480, 59, 100},  {640, 480, 60, 127}, {160, 120, 20, 127},
                          {160, 120, 100, 110}, {97, 61, 108, 10},   {640, 480, 0, 1}};
    int turnsX = 0;
    int turnsY = 0;
    for (const Case& c : cases) {
        Start(c.width, c.height);
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            const std::vector<int16_t> r = svtest::RandomDraws(seed, 6);
            On(6, c.note, c.velocity);
            // Offsets are velocity + a draw scaled to 0..39 − 40, e.g. velocity 100 and draw 15
            // give 75; draws 2 and 3 then negate each offset when they come out 0.
            int dx = c.velocity + Scaled(r[0], 40) - 40;
            int dy = c.velocity + Scaled(r[1], 40) - 40;
            dx = Scaled(r[2], 2) == 0 ? -dx : dx;
            dy = Scaled(r[3], 2) == 0 ? -dy : dy;
            int x = Scaled(r[4], c.width / 2) + (c.note >= 60 ? c.width / 2 : 0);
            int y = Scaled(r[5], c.height);
            // An end outside either side moves the start back by the offset, e.g. x 20, dx −75:
            // −55 < 0, so x becomes 95 and the line ends at 20.
            if (x + dx > c.width || x + dx < 0) {
                x -= dx;
                ++turnsX;
            }
            if (y + dy > c.height || y + dy < 0) {
                y -= dy;
                ++turnsY;
            }
            const sv::NoteSlot& slot = Slot(6, c.note);
            const std::string where =
                "note " + std::to_string(c.note) + " seed " + std::to_string(seed);
            ASSERT_TRUE(slot.IsActive()) << where;
            ASSERT_EQ(slot.words[kDx], dx) << where;
            ASSERT_EQ(slot.words[kDy], dy) << where;
            ASSERT_EQ(slot.words[kX], x) << where;
            ASSERT_EQ(slot.words[kY], y) << where;
            Off(6, c.note);
            ASSERT_EQ(LitPixels(), 0) << where;
        }
        Stop();
    }
    // Both turn branches must have run, or the cases would not cover the edge handling.
    EXPECT_GT(turnsX, 0);
    EXPECT_GT(turnsY, 0);
}

TEST_F(RandomLinesTest, OffsetsFollowTheVelocity) {
    Start(640, 480);
    bool negated = false;
    bool kept = false;
    for (int note = 0; note <= 108; ++note) {
        On(0, note, 100);  // |dx|, |dy| 60..99
        // Velocity 10 gives −30..9 before the sign draw, so the magnitude is at most 30.
        On(1, note, 10);   // dx, dy −30..9 before the sign
        for (int word : {kDx, kDy}) {
            const int loud = Slot(0, note).words[word];
            EXPECT_GE(std::abs(loud), 60);
            EXPECT_LE(std::abs(loud), 99);
            negated = negated || loud < 0;
            kept = kept || loud > 0;
            EXPECT_LE(std::abs(Slot(1, note).words[word]), 30);
        }
    }
    // The sign draws must both negate and keep across the notes.
    EXPECT_TRUE(negated && kept);
}

TEST_F(RandomLinesTest, EachLineIsOneXorPenOfThePitchClassWidthInTheChannelColour) {
    struct Case {
        int note;
        const char* objectSize;
        int width;
    };
    // Width is pitch class + 2 + object size, e.g. note 47 is class 11, so 11 + 2 + 100 = 113;
    // note 36 is class 0, so 0 + 2 + 10 = 12.
    const Case cases[] = {
        {60, "0", 2}, {71, "0", 13}, {25, "0", 3}, {36, "10", 12}, {47, "100", 113}};
    for (const Case& c : cases) {
        dirs_.Write("Lines", "objectsize2", c.objectSize);
        Start(640, 480);
        const int liveBefore = sv::LiveObjectCount();
        const auto calls = Record([&] {
            On(1, c.note, 90);  // channel 2: white
            Off(1, c.note);
        });
        const sv::NoteSlot& slot = Slot(1, c.note);
        EXPECT_EQ(slot.words[kPenWidth], c.width) << c.note;
        ASSERT_EQ(calls.size(), 2u);
        const int x = slot.words[kX];
        const int y = slot.words[kY];
        for (const svtest::RecordedCall& recorded : calls) {
            EXPECT_EQ(recorded.call.kind, sv::DrawCall::Kind::LineTo);
            EXPECT_EQ(recorded.call.rop, sv::R2_XORPEN);
            EXPECT_EQ(recorded.call.points,
                      (std::vector<sv::Point>{{x, y}, {x + slot.words[kDx], y + slot.words[kDy]}}));
            EXPECT_FALSE(recorded.pen.stock);
            EXPECT_EQ(recorded.pen.style, sv::PS_SOLID);
            EXPECT_EQ(recorded.pen.width, c.width) << c.note;
            EXPECT_EQ(recorded.pen.colour, sv::Rgb(255, 255, 255));
        }
        EXPECT_EQ(LitPixels(), 0);
        // The count of live objects is the same after the on/off pair as before it.
        EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
        // SelectObject returns the pen that was selected, so getting black back shows the
        // generator restored the black stock pen.
        EXPECT_EQ(sv::SelectObject(dc_, sv::GetStockObject(sv::WHITE_PEN)),
                  sv::GetStockObject(sv::BLACK_PEN));
        Stop();
    }
}

TEST_F(RandomLinesTest, GrowthStopsAboveOneAndComesEvery101stIdleStep) {
    struct Case {
        const char* sizeInc;
        int note;                 // pitch class + 2 is the start width
        std::vector<int> widths;  // after each further 101 idle steps
    };
    // A change is applied only when the result stays above 1, so with −5 from width 13 the steps
    // are 8, then 3, then 3 again, since −2 is refused; with −20 the first step is already
    // refused.
    const Case cases[] = {{"-1", 61, {2, 2, 2}},  // 3 → 2, then 2 − 1 is not above 1
                          {"-5", 71, {8, 3, 3}},
                          {"-20", 71, {13}},
                          {"3", 60, {5, 8, 11}}};
    for (const Case& c : cases) {
        dirs_.Write("Lines", "sizeinc1", c.sizeInc);
        Start(640, 480);
        On(0, c.note, 100);
        int width = Slot(0, c.note).words[kPenWidth];
        for (int expected : c.widths) {
            Idle(100);
            // After 100 idle steps the width is still unchanged; the 101st step applies the
            // increment.
            ASSERT_EQ(Slot(0, c.note).words[kPenWidth], width) << c.sizeInc;
            Idle();
            width = Slot(0, c.note).words[kPenWidth];
            ASSERT_EQ(width, expected) << c.sizeInc;
        }
        Off(0, c.note);
        EXPECT_EQ(LitPixels(), 0) << c.sizeInc;
        Stop();
    }
}

TEST_F(RandomLinesTest, AWidthThatWouldPass32767IsRefused) {
    // Note 60 is class 0, so the width starts at 32750 + 2.
    dirs_.Write("Lines", "objectsize1", "32750");  // C: 32752
    dirs_.Write("Lines", "sizeinc1", "20");
    Start(64, 48);
    On(0, 60, 100);
    const std::vector<uint32_t> before = Pixels();
    Idle(101);
    EXPECT_EQ(Slot(0, 60).words[kPenWidth], 32752);
    // Adding 20 would exceed 32767, so the width is kept and nothing is redrawn.
    EXPECT_EQ(Pixels(), before);
    Off(0, 60);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(RandomLinesTest, WithEraseOffTheOldLineStaysUnderTheNewOne) {
    dirs_.Write("Lines", "sizeinc1", "4");
    Start(640, 480);
    ASSERT_EQ(Key(1, 0x71), 1);
    On(0, 60, 100);  // width 2
    const int lit = LitPixels();
    Idle(101);  // width 6 drawn over the width-2 line: the old pixels cancel
    EXPECT_EQ(Slot(0, 60).words[kPenWidth], 6);
    // The width-6 line covers more pixels than the width-2 line it partly cancels, so the lit
    // count rises.
    EXPECT_GT(LitPixels(), lit);
    const std::vector<uint32_t> grown = Pixels();
    Off(0, 60);
    EXPECT_EQ(Pixels(), grown);
    EXPECT_FALSE(Slot(0, 60).IsActive());
}

TEST_F(RandomLinesTest, ALineKeepsItsColourWhenColoursAreReassigned) {
    dirs_.Write("Colors", "random", "1");
    Start(200, 150);
    On(0, 40, 100);
    const sv::Colour colour = Slot(0, 40).SlotColour();
    for (int i = 0; i < 20; ++i) {
        // Colours are reassigned twenty times while the note is held.
        LINES_ASSIGNCOLORS(static_cast<int16_t>(i % 2 == 0 ? 0 : 1));
    }
    EXPECT_EQ(Slot(0, 40).SlotColour(), colour);
    // Off erases only because it redraws in the same colour; a new colour would leave pixels lit
    // under exclusive-or.
    Off(0, 40);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(RandomLinesTest, ANoteOnOfALiveSlotIsIgnoredAndAllNotesOffDrawsNothing) {
    Start(640, 480);
    On(0, 40, 100);
    const sv::NoteSlot first = Slot(0, 40);
    const std::vector<uint32_t> drawn = Pixels();
    On(0, 40, 20);
    EXPECT_EQ(Slot(0, 40).words, first.words);
    EXPECT_EQ(Pixels(), drawn);
    // AllNotesOff frees the slot without drawing, and the later Off draws nothing either.
    AllNotesOff();
    EXPECT_EQ(Pixels(), drawn);
    Off(0, 40);
    EXPECT_EQ(Pixels(), drawn);
}

TEST_F(RandomLinesTest, KeysChangeOnlyTheSelectedChannels) {
    Start(64, 48);
    // Same layout as the blob table, but here the increment moves by 1 within −20..20 and the
    // object size by 2 within 0..100.
    CheckKeyTable(sv::kRandomLines, sv::LinesEraseToggles(),
                  {{0x71, svtest::kToggleKey},
                   {0x74, 0, -2, 0, 100},
                   {0x75, 0, 2, 0, 100},
                   {0x76, 1, -1, -20, 20},
                   {0x77, 1, 1, -20, 20}});
}

TEST_F(RandomLinesTest, ThePluginExportsItAndReleasesWhatItMade) {
    CheckPlugin(1, sv::kRandomLines, "Lines_");
}

TEST_F(RandomLinesTest, RandomShowWithEraseOnEndsBlack) {
    for (int c = 1; c <= 16; ++c) {
        // Increments span −4..4 (c % 9 − 4) and object sizes 0..3, so some widths shrink until
        // refused and some grow.
        dirs_.Write("Lines", "sizeinc" + std::to_string(c), std::to_string(c % 9 - 4));
        dirs_.Write("Lines", "objectsize" + std::to_string(c), std::to_string(c % 4));
    }
    RandomShowEndsBlack({.seed = 20240613,
                         .steps = 4000,
                         .sizes = {{200, 150}, {97, 61}, {640, 480}},
                         .keys = {0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7F, 0x10}});
}

}  // namespace
