// Musical Grid drawn on small framebuffers through its entry points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generators1/Generators1.h"
#include "generators1/MusicalGrid.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/GeneratorTable.h"
#include "platform/draw/Gdi.h"
#include "tests/generators/GeneratorHarness.h"

// Declares the GRID_ entry points, so the tests can call GRID_IDLE, GRID_KEY, GRID_INIT and
// GRID_ALLNOTESOFF directly as well as through the harness.
SV_DECLARE_GENERATOR_EXPORTS(GRID_);

namespace {

constexpr uint32_t kGrey = 0x808080;  // channel 1's default colour
// Index of the slot word holding the line's pen width.
constexpr int kWidthWord = 7;

class MusicalGridTest : public svtest::GeneratorHarness {
  protected:
    MusicalGridTest() : GeneratorHarness(SVTEST_ENTRY_POINTS(GRID_)) {}

    // Lit pixels of row y, and whether they form one run that contains column x.
    int RowRun(int y, int x) const {
        int lit = 0;
        int first = -1;
        int last = -1;
        for (int column = 0; column < surface_->Width(); ++column) {
            if (At(column, y) != 0) {
                ++lit;
                first = first < 0 ? column : first;
                last = column;
            }
        }
        // A single unbroken run spans exactly as many columns as are lit; any gap makes the span
        // larger than the count.
        EXPECT_EQ(last - first + 1, lit) << "row " << y << " is not one run";
        EXPECT_TRUE(first <= x && x <= last) << "row " << y << " misses column " << x;
        return lit;
    }
};

TEST_F(MusicalGridTest, NotesLieOnAGridOf84Steps) {
    struct Case {
        int note;
        bool vertical;
        int position;  // x of a vertical line, y of a horizontal one
    };
    // 640 / 84 = 7 and 480 / 84 = 5 pixels per step; velocity 45 draws one pixel wide.
    const Case cases[] = {{24, true, 0},    {25, false, 5},   {60, true, 252},
                          {61, false, 185}, {108, true, 588}, {107, false, 415}};
    for (const Case& c : cases) {
        Start(640, 480);
        On(0, c.note, 45);
        if (c.vertical) {
            for (int y = 0; y < 480; ++y) {
                ASSERT_EQ(At(c.position, y), kGrey) << "note " << c.note << " row " << y;
            }
            // A one-pixel line over the full height lights exactly 480 pixels, so nothing else was
            // drawn.
            EXPECT_EQ(LitPixels(), 480) << "note " << c.note;
        } else {
            for (int x = 0; x < 640; ++x) {
                ASSERT_EQ(At(x, c.position), kGrey) << "note " << c.note << " column " << x;
            }
            EXPECT_EQ(LitPixels(), 640) << "note " << c.note;
        }
        Stop();
    }
}

TEST_F(MusicalGridTest, NotesBelow24LandOutsideTheArea) {
    Start(640, 480);
    On(0, 22, 45);  // x = 7 × −2
    On(0, 23, 45);  // y = 5 × −1
    EXPECT_EQ(LitPixels(), 0);
    // Word 1 holds x and word 2 holds y, stored even when negative.
    EXPECT_EQ(Slot(0, 22).words[1], -14);
    EXPECT_EQ(Slot(0, 23).words[2], -5);
}

TEST_F(MusicalGridTest, PenWidthFollowsVelocityAndObjectSize) {
    struct Case {
        int velocity;
        const char* objectSize;
        int16_t width;
    };
    // The widths fit (velocity − 40) / 5 rounded toward zero plus the channel's object size:
    // velocity 1 gives −39 / 5 = −7, which object size 150 turns into 143; velocity 44 gives 4 / 5
    // = 0.
    const Case cases[] = {{1, "0", -7},   {39, "0", 0},   {44, "0", 0},    {45, "0", 1},
                          {100, "0", 12}, {127, "0", 17}, {100, "10", 22}, {1, "150", 143}};
    for (const Case& c : cases) {
        // objectsize3 is written before Start so it is loaded, and it applies to channel 2 as
        // counted from 0, the channel the note below uses.
        dirs_.Write("Grid", "objectsize3", c.objectSize);
        Start(640, 480);
        On(2, 60, c.velocity);
        EXPECT_EQ(Slot(2, 60).words[kWidthWord], c.width) << "velocity " << c.velocity;
        // A width of 1 or less, including 0 and negatives, still shows as a one-pixel line.
        const int expectedRun = c.width <= 1 ? 1 : c.width;
        EXPECT_EQ(RowRun(240, 252), expectedRun) << "velocity " << c.velocity;
        Off(2, 60);
        EXPECT_EQ(LitPixels(), 0) << "velocity " << c.velocity;
        Stop();
    }
}

TEST_F(MusicalGridTest, EachLineIsOneXorPenOfTheSlotsWidthAndColourSelectedBackAndDeleted) {
    svtest::CallRecorder recorder;
    Start(640, 480);
    sv::SetDrawRecorder(dc_, &recorder);
    const int liveBefore = sv::LiveObjectCount();
    On(1, 61, 100);  // channel 2: white, width 12, y = 185
    Off(1, 61);
    sv::SetDrawRecorder(dc_, nullptr);

    // Only the note-on draw and the note-off erase are issued, each one line across the full width
    // at y = 185.
    ASSERT_EQ(recorder.calls.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const sv::DrawCall& call = recorder.calls[i];
        EXPECT_EQ(call.kind, sv::DrawCall::Kind::LineTo);
        EXPECT_EQ(call.rop, sv::R2_XORPEN);
        EXPECT_EQ(call.points, (std::vector<sv::Point>{{0, 185}, {639, 185}}));
        EXPECT_EQ(recorder.pens[i].kind, sv::ObjectInfo::Kind::Pen);
        EXPECT_FALSE(recorder.pens[i].stock);
        EXPECT_EQ(recorder.pens[i].style, sv::PS_SOLID);
        EXPECT_EQ(recorder.pens[i].width, 12);
        EXPECT_EQ(recorder.pens[i].colour, sv::Rgb(255, 255, 255));
    }
    // The count is unchanged, so each pen is deleted after its line is drawn.
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
    // The device context's own pen (the stock black one) is selected again.
    EXPECT_EQ(sv::SelectObject(dc_, sv::GetStockObject(sv::WHITE_PEN)),
              sv::GetStockObject(sv::BLACK_PEN));
}

TEST_F(MusicalGridTest, DrawingTwiceErasesCrossingLines) {
    Start(640, 480);
    // Every line is drawn with exclusive-or, so drawing each again at note-off clears it even
    // where it crosses others.
    On(0, 24, 100);
    On(1, 25, 127);
    On(2, 60, 64);
    On(0, 61, 90);
    EXPECT_GT(LitPixels(), 0);
    Off(1, 25);
    Off(0, 61);
    Off(0, 24);
    Off(2, 60);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(MusicalGridTest, ASecondNoteOnOfALiveSlotIsIgnored) {
    Start(640, 480);
    On(0, 60, 100);
    const std::vector<uint32_t> once = Pixels();
    // The higher velocity would give width 17; the slot keeps 12 and nothing is redrawn.
    On(0, 60, 127);
    EXPECT_EQ(Pixels(), once);
    EXPECT_EQ(Slot(0, 60).words[kWidthWord], 12);
    Off(0, 60);
    // A second note-off finds the slot free and draws nothing; a second draw would bring the line
    // back.
    Off(0, 60);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(MusicalGridTest, IdleGrowsAndShrinksWithinItsLimits) {
    struct Case {
        const char* sizeInc;
        std::vector<int16_t> widths;  // after each idle step, from 20
    };
    const Case cases[] = {
        {"-30", {20, 20, 20}}, {"-5", {15, 10, 5, 5, 5}}, {"-19", {1, 1}},
        {"3", {23, 26, 29}},   {"0", {20, 20}},
    };
    for (const Case& c : cases) {
        dirs_.Write("Grid", "objectsize1", "8");  // velocity 100: 12 + 8 = 20
        dirs_.Write("Grid", "sizeinc1", c.sizeInc);
        Start(640, 480);
        On(0, 60, 100);
        for (int16_t expected : c.widths) {
            GRID_IDLE(Dc());
            ASSERT_EQ(Slot(0, 60).words[kWidthWord], expected) << "sizeinc " << c.sizeInc;
            // The line on screen must match the stored width after each step, so the old line was
            // erased before the new one was drawn.
            ASSERT_EQ(RowRun(240, 252), expected) << "sizeinc " << c.sizeInc;
        }
        Off(0, 60);
        EXPECT_EQ(LitPixels(), 0) << "sizeinc " << c.sizeInc;
        Stop();
    }
}

TEST_F(MusicalGridTest, IdleRefusesAWidthThatWouldPass32767) {
    // Adding 30 would give 32782, past the 16-bit maximum, so the step is refused and neither the
    // width nor the pixels change.
    dirs_.Write("Grid", "objectsize1", "32740");  // 12 + 32740 = 32752
    dirs_.Write("Grid", "sizeinc1", "30");
    Start(64, 48);
    On(0, 24, 100);
    const std::vector<uint32_t> before = Pixels();
    GRID_IDLE(Dc());
    EXPECT_EQ(Slot(0, 24).words[kWidthWord], 32752);
    EXPECT_EQ(Pixels(), before);
    Off(0, 24);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(MusicalGridTest, IdleOnlyTouchesChannelsThatGrow) {
    dirs_.Write("Grid", "sizeinc2", "2");
    Start(640, 480);
    On(0, 60, 100);
    On(1, 63, 100);  // horizontal at y = 195
    GRID_IDLE(Dc());
    EXPECT_EQ(Slot(0, 60).words[kWidthWord], 12);
    EXPECT_EQ(Slot(1, 63).words[kWidthWord], 14);
    // Row 100 lies far from the horizontal line at y = 195 even at width 14, so it shows only the
    // unchanged vertical line of width 12.
    EXPECT_EQ(RowRun(100, 252), 12);
}

TEST_F(MusicalGridTest, WithEraseOffALineStaysAndTheSameNoteAgainRemovesIt) {
    Start(640, 480);
    // The high byte selects the channel, 1 here, and 0x71 is the erase toggle; a high byte of 0
    // switches every channel.
    ASSERT_EQ(GRID_KEY(0x0171), 1);  // channel 1's erase toggle off
    On(0, 60, 100);
    const std::vector<uint32_t> drawn = Pixels();
    Off(0, 60);
    EXPECT_EQ(Pixels(), drawn);
    EXPECT_FALSE(Slot(0, 60).IsActive());
    // The same note draws the same line again with exclusive-or, which clears the one left behind.
    On(0, 60, 100);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(MusicalGridTest, IdleErasesBeforeGrowingEvenWithEraseOff) {
    Start(640, 480);
    ASSERT_EQ(GRID_KEY(0x0071), 1);  // every erase toggle off
    ASSERT_EQ(GRID_KEY(0x0177), 1);  // channel 1 grows by 1 per idle step
    On(0, 60, 100);
    GRID_IDLE(Dc());
    // Drawing the width-13 line with exclusive-or over an unerased width-12 one could not leave
    // one solid run of 13 columns.
    EXPECT_EQ(RowRun(240, 252), 13);
    Off(0, 60);
    EXPECT_EQ(RowRun(240, 252), 13);
}

TEST_F(MusicalGridTest, AnAreaLowerThan84MakesOddNotesVerticalAtTheLeftEdge) {
    // A height of 80 gives 80 / 84 = 0 pixels per step.
    Start(320, 80);
    On(0, 25, 45);
    On(1, 107, 45);
    for (int y = 0; y < 80; ++y) {
        // Channel 0's grey and channel 1's white fall on the same column and combine by
        // exclusive-or into grey xor white.
        ASSERT_EQ(At(0, y), kGrey ^ 0xFFFFFF) << y;
    }
    EXPECT_EQ(LitPixels(), 80);
}

TEST_F(MusicalGridTest, AllNotesOffForgetsWithoutDrawing) {
    Start(640, 480);
    On(0, 60, 100);
    On(5, 25, 100);
    const std::vector<uint32_t> drawn = Pixels();
    GRID_ALLNOTESOFF(Dc());
    EXPECT_EQ(Pixels(), drawn);
    Off(0, 60);
    EXPECT_EQ(Pixels(), drawn);
    EXPECT_FALSE(Slot(5, 25).IsActive());
}

TEST_F(MusicalGridTest, KeysChangeOnlyTheSelectedChannels) {
    Start(64, 48);
    CheckKeyTable(sv::kMusicalGrid, sv::GridEraseToggles(),
                  {{0x71, svtest::kToggleKey},
                   {0x74, 0, -2, 0, 150},
                   {0x75, 0, 2, 0, 150},
                   {0x76, 1, -1, -30, 30},
                   {0x77, 1, 1, -30, 30}});
}

TEST_F(MusicalGridTest, KeySteppingStopsAtTheRanges) {
    Start(64, 48);
    sv::GeneratorSettings& settings = sv::SettingsOf(sv::kMusicalGrid);
    settings.values[0][2] = 1;
    settings.values[1][2] = -30;
    // Channel 3 in the high byte changes index 2: 1 − 2 = −1 is held at 0, and −30 − 1 is held at
    // −30.
    GRID_KEY(0x0374);
    GRID_KEY(0x0376);
    EXPECT_EQ(settings.values[0][2], 0);
    EXPECT_EQ(settings.values[1][2], -30);
    settings.values[0][2] = 149;
    settings.values[1][2] = 30;
    GRID_KEY(0x0375);
    GRID_KEY(0x0377);
    EXPECT_EQ(settings.values[0][2], 150);
    EXPECT_EQ(settings.values[1][2], 30);
    // A value from image.ini beyond the range is pulled into it by the next step.
    settings.values[0][2] = 400;
    GRID_KEY(0x0375);
    EXPECT_EQ(settings.values[0][2], 150);
}

TEST_F(MusicalGridTest, InitRestoresEraseTogglesAndForgetsLines) {
    Start(64, 48);
    GRID_KEY(0x0071);
    On(0, 24, 100);
    GRID_INIT();
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(sv::GridEraseToggles()[c], 1);
    }
    EXPECT_FALSE(Slot(0, 24).IsActive());
}

TEST_F(MusicalGridTest, RandomShowWithEraseOnEndsBlack) {
    for (int c = 1; c <= 16; ++c) {
        // Size increments c % 5 − 2 give each channel a value in −2..2: c = 5 shrinks by 2, c = 4
        // grows by 2.
        dirs_.Write("Grid", "sizeinc" + std::to_string(c), std::to_string(c % 5 - 2));
    }
    RandomShowEndsBlack({.seed = 20240611,
                         .steps = 2000,
                         .sizes = {{200, 150}, {97, 150}, {97, 60}},
                         .keys = {0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x7F, 0x10}});
}

}  // namespace
