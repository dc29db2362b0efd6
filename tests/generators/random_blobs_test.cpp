// Random Blobs drawn on small framebuffers through its entry points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generators1/Generators1.h"
#include "generators1/RandomBlobs.h"
#include "tests/generators/GeneratorHarness.h"

// Tests the Random Blobs generator by driving its exported entry points through the harness on
// small framebuffers, then reading back per-note slot words, recorded draw calls and pixels.
// Settings are written with dirs_.Write before Start, so Init loads them. Notes, idle steps and
// keys are then sent, and the slot's corner and size are read through the word indices below. The
// geometry tests recompute the expected values from svtest::RandomDraws for each seed, so they
// hold only while the generator draws those numbers in the order shown. Most tests end by turning
// notes off and expecting no lit pixel, because a blob drawn a second time with exclusive-or
// erases itself.
SV_DECLARE_GENERATOR_EXPORTS(BLOBS_);

namespace {

using svtest::Scaled;

// Indices into NoteSlot::words for the blob's top-left corner and size; word 0 is never read by
// these tests.
constexpr int kX = 1;
constexpr int kY = 2;
constexpr int kWidth = 3;
constexpr int kHeight = 4;

// Bounding box of lit pixels, filled by LitBox; both right and bottom are one past the last lit
// pixel.
struct Box {
    int left;
    int top;
    int right;  // exclusive
    int bottom;
};

class RandomBlobsTest : public svtest::GeneratorHarness {
  protected:
    RandomBlobsTest() : GeneratorHarness(SVTEST_ENTRY_POINTS(BLOBS_)) {}

    // References into the generator's shared settings, index 0 for object size and 1 for size
    // increment, one entry per channel; they reflect what Init loaded once Start has run.
    static sv::ChannelValues& ObjectSize() { return sv::SettingsOf(sv::kRandomBlobs).values[0]; }
    static sv::ChannelValues& SizeInc() { return sv::SettingsOf(sv::kRandomBlobs).values[1]; }

    // The smallest box around every lit pixel (all −1 when nothing is lit).
    Box LitBox() const {
        Box box{-1, -1, -1, -1};
        for (int y = 0; y < surface_->Height(); ++y) {
            for (int x = 0; x < surface_->Width(); ++x) {
                if (At(x, y) == 0) {
                    continue;
                }
                // The first lit pixel replaces the −1 sentinel, so the min and max below never
                // compare against −1.
                if (box.left < 0) {
                    box = {x, y, x + 1, y + 1};
                }
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
        return box;
    }
};

// Width and height are velocity + a draw scaled to 0..24 + object size − 140, e.g. velocity 64,
// draw 10, size 100 gives 34; x falls in the left half below note 60 and in the right half from
// note 60 up.
TEST_F(RandomBlobsTest, SizeAndPlaceComeFromFourRandomNumbersInOrder) {
    struct Case {
        int width;
        int height;
        int note;
        int velocity;
        const char* objectSize;
    };
    // Small areas and big blobs make the flips at the right and bottom edges common.
    const Case cases[] = {{640, 480, 59, 64, "100"},  {640, 480, 60, 127, "200"},
                          {160, 120, 30, 127, "200"}, {160, 120, 90, 127, "150"},
                          {97, 61, 108, 90, "120"},   {640, 480, 0, 20, "100"}};
    int flipsX = 0;
    int flipsY = 0;
    for (const Case& c : cases) {
        // Settings keys count channels from 1, so objectsize5 is the channel that index 4 in On
        // and Slot addresses.
        dirs_.Write("Blobs", "objectsize5", c.objectSize);
        Start(c.width, c.height);
        const int objectSize = std::stoi(c.objectSize);
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            // The test expects these four values to be exactly the draws the generator makes
            // during the following On.
            const std::vector<int16_t> r = svtest::RandomDraws(seed, 4);
            On(4, c.note, c.velocity);
            const int width = c.velocity + Scaled(r[0], 25) + objectSize - 140;
            const int height = c.velocity + Scaled(r[1], 25) + objectSize - 140;
            int x = Scaled(r[2], c.width / 2) + (c.note >= 60 ? c.width / 2 : 0);
            int y = Scaled(r[3], c.height);
            // A blob that would pass the right edge is moved left by its width, e.g. area 640, x
            // 600, width 50: 650 > 640 so x becomes 550; ending exactly on the edge is not moved.
            if (x + width > c.width) {
                x -= width;
                ++flipsX;
            }
            if (y + height > c.height) {
                y -= height;
                ++flipsY;
            }
            const sv::NoteSlot& slot = Slot(4, c.note);
            const std::string where =
                "note " + std::to_string(c.note) + " seed " + std::to_string(seed);
            ASSERT_TRUE(slot.IsActive()) << where;
            ASSERT_EQ(slot.words[kWidth], width) << where;
            ASSERT_EQ(slot.words[kHeight], height) << where;
            ASSERT_EQ(slot.words[kX], x) << where;
            ASSERT_EQ(slot.words[kY], y) << where;
            Off(4, c.note);
            // Off draws the same ellipse again, which cancels the first under exclusive-or, so the
            // frame must be empty before the next seed.
            ASSERT_EQ(LitPixels(), 0) << where;
        }
        Stop();
    }
    // Both flip branches must have run at least once, or the cases above would not cover the edge
    // handling.
    EXPECT_GT(flipsX, 0);
    EXPECT_GT(flipsY, 0);
}

TEST_F(RandomBlobsTest, SizesFollowVelocityAndObjectSize) {
    Start(640, 480);
    // Velocity 64 with object size 100: 24..48. Velocity 20: −20..4, mostly invisible.
    for (int note = 0; note <= 108; ++note) {
        // Channel 0 gets loud blobs and channel 1 soft ones, both at the default object size that
        // the bounds below assume.
        On(0, note, 64);
        On(1, note, 20);
        for (int word : {kWidth, kHeight}) {
            EXPECT_GE(Slot(0, note).words[word], 24);
            EXPECT_LE(Slot(0, note).words[word], 48);
            EXPECT_GE(Slot(1, note).words[word], -20);
            EXPECT_LE(Slot(1, note).words[word], 4);
        }
    }
    // Ending the loud blobs first leaves only the soft ones, some of which have zero or negative
    // size.
    for (int note = 0; note <= 108; ++note) {
        Off(0, note);
    }
    // The soft ones still hold their slots; ending them draws only the visible ones again.
    for (int note = 0; note <= 108; ++note) {
        EXPECT_TRUE(Slot(1, note).IsActive());
        Off(1, note);
    }
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(RandomBlobsTest, Note59LandsInTheLeftHalfAndNote60InTheRight) {
    Start(640, 480);
    for (int channel = 0; channel < 16; ++channel) {
        On(channel, 59, 64);
        On(channel, 60, 64);
        const sv::NoteSlot& low = Slot(channel, 59);
        const sv::NoteSlot& high = Slot(channel, 60);
        // Note 59 starts in 0..319 and a flip only moves it further left, so it always stays left
        // of the middle.
        EXPECT_LT(low.words[kX], 320) << channel;
        // A blob near the right edge is flipped left by its width, yet its centre stays right.
        EXPECT_GE(high.words[kX] + high.words[kWidth] / 2, 320) << channel;
    }
}

TEST_F(RandomBlobsTest, EachBlobIsOneXorEllipseOfItsChannelsBrushWithTheWhiteBrushBack) {
    Start(640, 480);
    const int liveBefore = sv::LiveObjectCount();
    const auto calls = Record([&] {
        On(2, 70, 100);  // channel 3: red
        Off(2, 70);
    });
    // One ellipse for the note on and one identical one for the note off, which erases it.
    ASSERT_EQ(calls.size(), 2u);
    const sv::NoteSlot& slot = Slot(2, 70);
    const int x = slot.words[kX];
    const int y = slot.words[kY];
    for (const svtest::RecordedCall& recorded : calls) {
        EXPECT_EQ(recorded.call.kind, sv::DrawCall::Kind::Ellipse);
        EXPECT_EQ(recorded.call.rop, sv::R2_XORPEN);
        EXPECT_EQ(
            recorded.call.points,
            (std::vector<sv::Point>{{x, y}, {x + slot.words[kWidth], y + slot.words[kHeight]}}));
        EXPECT_EQ(recorded.brush.kind, sv::ObjectInfo::Kind::Brush);
        EXPECT_FALSE(recorded.brush.stock);
        EXPECT_EQ(recorded.brush.colour, sv::Rgb(255, 0, 0));
        // The brush used for drawing is the one held by the slot, not a stock brush.
        EXPECT_EQ(recorded.call.brush, slot.SlotObject());
    }
    // Drawing creates no lasting objects; the brushes exist from Init onwards.
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
    // SelectObject returns the brush that was selected, so getting white back shows the generator
    // restored the white stock brush after drawing.
    EXPECT_EQ(sv::SelectObject(dc_, sv::GetStockObject(sv::BLACK_BRUSH)),
              sv::GetStockObject(sv::WHITE_BRUSH));
}

// Odd increments are moved one step away from zero and even ones are kept: 3 → 4, −1 → −2, −19 →
// −20, −32767 → −32768.
TEST_F(RandomBlobsTest, InitMakesEveryLoadedSizeIncEven) {
    const std::pair<const char*, int16_t> cases[] = {
        {"3", 4},   {"-1", -2}, {"0", 0},     {"1", 2},         {"-20", -20},
        {"19", 20}, {"21", 22}, {"-19", -20}, {"32766", 32766}, {"-32767", -32768}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        dirs_.Write("Blobs", "sizeinc" + std::to_string(i + 1), cases[i].first);
    }
    Start(64, 48);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(SizeInc()[i], cases[i].second) << cases[i].first;
    }
    // An unwritten channel loads as 0.
    EXPECT_EQ(SizeInc()[15], 0);
}

TEST_F(RandomBlobsTest, AChannelGrowsOnEvery101stIdleStepAroundItsCentre) {
    dirs_.Write("Blobs", "sizeinc1", "3");  // made even: 4
    Start(640, 480);
    On(0, 30, 64);
    On(1, 80, 64);  // sizeinc 0: never grows
    const sv::NoteSlot start = Slot(0, 30);
    const sv::NoteSlot other = Slot(1, 80);
    // The slot's words stay readable after Off, and the later check shows idle steps never change
    // an ended note.
    Off(1, 80);
    for (int growth = 1; growth <= 3; ++growth) {
        // Growth happens on the 101st step: after 100 the width still equals the previous size.
        Idle(100);
        EXPECT_EQ(Slot(0, 30).words[kWidth], start.words[kWidth] + 4 * (growth - 1));
        Idle();
        const sv::NoteSlot& grown = Slot(0, 30);
        EXPECT_EQ(grown.words[kWidth], start.words[kWidth] + 4 * growth);
        EXPECT_EQ(grown.words[kHeight], start.words[kHeight] + 4 * growth);
        // The increment of 4 is split 2 on each side, e.g. width 30 at x 100 becomes width 34 at x
        // 98, so the centre stays put.
        EXPECT_EQ(grown.words[kX], start.words[kX] - 2 * growth);
        EXPECT_EQ(grown.words[kY], start.words[kY] - 2 * growth);
        // Only the grown blob is on screen, its old images erased.
        const Box box = LitBox();
        // The lit area must lie inside the grown rectangle and start no further right than its
        // centre column, which fails if an older, smaller image were still lit.
        EXPECT_LE(box.left, grown.words[kX] + grown.words[kWidth] / 2);
        EXPECT_GE(box.left, grown.words[kX]);
        EXPECT_LE(box.right, grown.words[kX] + grown.words[kWidth]);
        EXPECT_LE(box.bottom, grown.words[kY] + grown.words[kHeight]);
        EXPECT_GE(box.top, grown.words[kY]);
    }
    EXPECT_EQ(Slot(1, 80).words[kWidth], other.words[kWidth]);
    Off(0, 30);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(RandomBlobsTest, AShrinkingBlobMovesItsCornerDownAndRight) {
    dirs_.Write("Blobs", "sizeinc1", "-6");
    dirs_.Write("Blobs", "objectsize1", "200");
    Start(640, 480);
    // Velocity 100 with object size 200 gives widths 160..184, so one shrink of 6 leaves the blob
    // well above zero.
    On(0, 30, 100);
    const sv::NoteSlot start = Slot(0, 30);
    Idle(101);
    EXPECT_EQ(Slot(0, 30).words[kWidth], start.words[kWidth] - 6);
    // Half of the −6 goes to each side, so the corner moves right and down by 3.
    EXPECT_EQ(Slot(0, 30).words[kX], start.words[kX] + 3);
    EXPECT_EQ(Slot(0, 30).words[kY], start.words[kY] + 3);
    Off(0, 30);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(RandomBlobsTest, TheStepCounterKeepsItsCountWhileSizeIncIsZero) {
    dirs_.Write("Blobs", "sizeinc1", "2");
    Start(640, 480);
    Idle(50);
    // Channel 0 counts idle steps because its increment is nonzero; channel 1's stays at 0.
    EXPECT_EQ(sv::BlobsStepCounters()[0], 50);
    EXPECT_EQ(sv::BlobsStepCounters()[1], 0);
    ASSERT_EQ(Key(1, 0x76), 1);  // sizeinc 0: the counter stops
    Idle(300);
    EXPECT_EQ(sv::BlobsStepCounters()[0], 50);
    // Raising the increment from 0 to 2 lets the counter resume from 50, not from zero.
    ASSERT_EQ(Key(1, 0x77), 1);
    On(0, 30, 64);
    const int width = Slot(0, 30).words[kWidth];
    Idle(50);
    EXPECT_EQ(Slot(0, 30).words[kWidth], width);
    // The counter reaches 101 here (50 earlier + 50 + 1), so the blob grows by 2 and the counter
    // returns to 0.
    Idle();
    EXPECT_EQ(Slot(0, 30).words[kWidth], width + 2);
    EXPECT_EQ(sv::BlobsStepCounters()[0], 0);
}

TEST_F(RandomBlobsTest, ABlobShrunkToNothingStaysActiveAndComesBack) {
    dirs_.Write("Blobs", "sizeinc1", "-20");
    Start(640, 480);
    On(0, 30, 64);  // 24..48
    // Three shrinks of 20 take at least 60 off a start of at most 48.
    Idle(101 * 3);  // at most 48 − 60 < 0
    EXPECT_TRUE(Slot(0, 30).IsActive());
    EXPECT_LE(Slot(0, 30).words[kWidth], 0);
    EXPECT_EQ(LitPixels(), 0);
    for (int i = 0; i < 20; ++i) {
        // Each key adds 2, so twenty keys take −20 through 0 up to the limit of 20.
        Key(1, 0x77);  // +2 each, up to 20
    }
    ASSERT_EQ(SizeInc()[0], 20);
    // Until it has an inside: a blob of one or two pixels is all outline, and the context's
    // black pen leaves the outline invisible under exclusive-or.
    while (Slot(0, 30).words[kWidth] <= 2 || Slot(0, 30).words[kHeight] <= 2) {
        // Each 101 idle steps grow the blob by 20 until both sides exceed two pixels.
        Idle(101);
    }
    EXPECT_GT(LitPixels(), 0);
    Off(0, 30);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(RandomBlobsTest, WithEraseOffOldImagesStay) {
    dirs_.Write("Blobs", "sizeinc1", "4");
    Start(640, 480);
    // The key returns 1 when accepted; per the key table it toggles erasing for the selected
    // channel.
    ASSERT_EQ(Key(1, 0x71), 1);
    On(0, 30, 64);
    const std::vector<uint32_t> first = Pixels();
    Idle(101);
    // The grown blob is drawn over the old one without erasing it: the old one's pixels
    // inside the new one cancel, the ring around them lights.
    const sv::NoteSlot& slot = Slot(0, 30);
    const int cx = slot.words[kX] + slot.words[kWidth] / 2;
    const int cy = slot.words[kY] + slot.words[kHeight] / 2;
    // The centre lies inside both the old and the new ellipse, so its two exclusive-or draws
    // cancel.
    EXPECT_EQ(At(cx, cy), 0u);
    EXPECT_NE(Pixels(), first);
    const std::vector<uint32_t> grown = Pixels();
    Off(0, 30);
    // With erasing off, Off draws nothing but still frees the slot.
    EXPECT_EQ(Pixels(), grown);
    EXPECT_FALSE(Slot(0, 30).IsActive());
}

TEST_F(RandomBlobsTest, ANoteOnOfALiveSlotIsIgnoredAndAllNotesOffDrawsNothing) {
    Start(640, 480);
    On(0, 40, 100);
    const sv::NoteSlot first = Slot(0, 40);
    const std::vector<uint32_t> drawn = Pixels();
    // A second note on for a slot that is still active changes neither its words nor the frame.
    On(0, 40, 127);
    EXPECT_EQ(Slot(0, 40).words, first.words);
    EXPECT_EQ(Pixels(), drawn);
    On(3, 90, 100);
    const std::vector<uint32_t> both = Pixels();
    AllNotesOff();
    // AllNotesOff frees every slot without drawing, so the frame keeps both blobs.
    EXPECT_EQ(Pixels(), both);
    EXPECT_FALSE(Slot(0, 40).IsActive());
    EXPECT_FALSE(Slot(3, 90).IsActive());
    // Off for a slot that AllNotesOff already freed draws nothing.
    Off(0, 40);
    EXPECT_EQ(Pixels(), both);
}

TEST_F(RandomBlobsTest, KeysChangeOnlyTheSelectedChannels) {
    Start(64, 48);
    // Each row gives a key, the settings field it changes, the step, and the lower and upper
    // limit; 0x76 and 0x77 match the ±2 steps on the size increment used by the tests above.
    CheckKeyTable(sv::kRandomBlobs, sv::BlobsEraseToggles(),
                  {{0x71, svtest::kToggleKey},
                   {0x74, 0, -2, 0, 200},
                   {0x75, 0, 2, 0, 200},
                   {0x76, 1, -2, -20, 20},
                   {0x77, 1, 2, -20, 20}});
}

TEST_F(RandomBlobsTest, BrushesAreMadeByInitAndGoneAfterDeInit) {
    const int before = sv::LiveObjectCount();
    Start(64, 48);
    // Init makes one brush per channel, 16 in all.
    EXPECT_EQ(sv::LiveObjectCount(), before + 16);
    BLOBS_INIT();  // again without DeInit: the first set does not leak
    EXPECT_EQ(sv::LiveObjectCount(), before + 16);
    Stop();
    EXPECT_EQ(sv::LiveObjectCount(), before);
}

TEST_F(RandomBlobsTest, ThePluginExportsItAndReleasesWhatItMade) {
    CheckPlugin(1, sv::kRandomBlobs, "Blobs_");
}

TEST_F(RandomBlobsTest, RandomShowWithEraseOnEndsBlack) {
    for (int c = 1; c <= 16; ++c) {
        dirs_.Write("Blobs", "sizeinc" + std::to_string(c), std::to_string(c % 7 - 3));
        // Increments span −3..3 across channels (c % 7 − 3) and object sizes 50..200, mixing
        // growth, shrinking and standing still.
        dirs_.Write("Blobs", "objectsize" + std::to_string(c), std::to_string(40 + 10 * c));
    }
    RandomShowEndsBlack({.seed = 20240612,
                         .steps = 4000,
                         .sizes = {{200, 150}, {97, 61}, {640, 480}},
                         .keys = {0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7F, 0x10}});
}

}  // namespace
