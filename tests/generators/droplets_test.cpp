// Droplets drawn on small framebuffers through its entry points.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "generators1/Droplets.h"
#include "generators1/Generators1.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/GeneratorTable.h"
#include "platform/draw/Gdi.h"
#include "tests/generators/GeneratorHarness.h"

namespace {

constexpr int kX = 1;
constexpr int kY = 2;
constexpr int kDiameter = 3;

sv::ChannelValues& ObjectSize() {
    return sv::SettingsOf(sv::kDroplets).values[0];
}
sv::ChannelValues& SizeInc() {
    return sv::SettingsOf(sv::kDroplets).values[1];
}

// Fixture bound to the DROPS_ entry points. Its RingAlone helper rebuilds the expected picture by
// drawing one ring with the same exclusive-or calls the generator is expected to use.
class DropletsTest : public svtest::GeneratorHarness {
  protected:
    DropletsTest() : GeneratorHarness(SVTEST_ENTRY_POINTS(DROPS_)) {}

    // The picture of one ring drawn alone on a black area of this test's size, with a pen of
    // `penWidth` in `colour`: what the generator must have drawn. A diameter of 0 or less
    // shows nothing.
    std::vector<uint32_t> RingAlone(int x, int y, int diameter, int penWidth,
                                    sv::Colour colour) const {
        // The reference has the same size as the test surface and starts black. One exclusive-or
        // ring on it then gives the same pixels as the generator's ring on a black area.
        sv::Framebuffer reference(surface_->Width(), surface_->Height());
        const sv::DcHandle dc = sv::CreateSurfaceDC(&reference);
        // The pen colour is XOR-ed onto the pixels. Because of this, two references XOR-ed
        // together show two rings drawn one after the other, which the erase-off test relies on.
        sv::SetROP2(dc, sv::R2_XORPEN);
        const sv::GdiHandle pen = sv::CreatePen(sv::PS_SOLID, penWidth, colour);
        sv::SelectObject(dc, pen);
        // With the null brush, Ellipse strokes only the outline. The inside keeps its pixels, so
        // only the ring itself is lit.
        sv::SelectObject(dc, sv::GetStockObject(sv::NULL_BRUSH));
        if (diameter > 0) {
            sv::Ellipse(dc, x, y, x + diameter, y + diameter);
        }
        // The stock black pen goes back into the DC before the created pen is deleted, so the pen
        // is never deleted while it is selected.
        sv::SelectObject(dc, sv::GetStockObject(sv::BLACK_PEN));
        sv::DeleteObject(pen);
        sv::DeleteDC(dc);
        const uint32_t* p = reference.Pixels();
        // The pixels are copied row by row, width × height of them. The size_t cast keeps the
        // product out of int arithmetic.
        return {p, p + static_cast<size_t>(reference.Width()) * reference.Height()};
    }
};

TEST_F(DropletsTest, RingsTakeTheirSizeAndPlaceFromFourRandomNumbersInOrder) {
    struct Case {
        int width, height, channel, note, velocity, objectSize;
    };
    // Each case is picked by seed % 5, so every case runs with eight of the forty seeds.
    const Case cases[] = {
        {640, 480, 0, 40, 64, 100},  {640, 480, 3, 60, 127, 200}, {640, 480, 15, 108, 1, 0},
        {320, 200, 7, 59, 100, 150}, {101, 77, 2, 61, 90, 120},
    };
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const Case& c = cases[seed % 5];
        Start(c.width, c.height);
        // This is written after Start, so the note-on reads this value rather than the one Init
        // loaded.
        ObjectSize()[c.channel] = static_cast<int16_t>(c.objectSize);
        // These are the four draws the note-on is expected to take, in order: diameter, height, x
        // and y.
        const std::vector<int16_t> r = svtest::RandomDraws(seed, 4);
        // Example for the case 640×480, velocity 64, object size 100: 64 + 100 − 140 = 24, and the
        // first draw adds 0..24, so the diameter is 24..48.
        int diameter = c.velocity + r[0] * 25 / 32768 + c.objectSize - 140;
        // The second draw gives a separate height. It is used only for the bottom-edge check,
        // while the ring itself is drawn square with the diameter.
        const int h = c.velocity + r[1] * 25 / 32768 + c.objectSize - 140;
        // Notes below 60 take the left half and the others the right half. For example, width 640,
        // note 60 and a draw of 16384 give 16384 × 320 / 32768 + 320 = 480.
        int x = r[2] * (c.width / 2) / 32768 + (c.note >= 60 ? c.width / 2 : 0);
        int y = r[3] * c.height / 32768;
        // A ring that would cross the right edge is moved left by its own diameter, not clamped to
        // the edge. The next check does the same at the bottom, using the height.
        if (x + diameter > c.width) {
            x -= diameter;
        }
        if (y + h > c.height) {
            y -= h;
        }
        On(c.channel, c.note, c.velocity);
        const sv::NoteSlot& slot = Slot(c.channel, c.note);
        ASSERT_TRUE(slot.IsActive());
        EXPECT_EQ(slot.words[kX], x) << "seed " << seed;
        EXPECT_EQ(slot.words[kY], y) << "seed " << seed;
        EXPECT_EQ(slot.words[kDiameter], diameter) << "seed " << seed;
        // The pen is trunc(width × 0.007) wide: 640 gives 4, 320 gives 2, and 101 gives 0.
        EXPECT_EQ(Pixels(), RingAlone(x, y, diameter, static_cast<int>(c.width * 0.007),
                                      sv::ChannelColour(c.channel)))
            << "seed " << seed;
        // Note-off draws the same ring again with exclusive-or. This removes it exactly, so no
        // pixel stays lit.
        Off(c.channel, c.note);
        EXPECT_EQ(LitPixels(), 0) << "seed " << seed;
    }
}

TEST_F(DropletsTest, Velocity64AndObjectSize100GiveDiametersFrom24To48) {
    Start(640, 480);
    sv::SeedImageRandomWith(3);
    // The 16 × 109 note-ons all use distinct slots, so none of them is ignored as a repeat.
    // Together they give enough draws to reach both ends of the 0..24 range.
    int smallest = 1000;
    int largest = -1000;
    for (int channel = 0; channel < 16; ++channel) {
        for (int note = 0; note <= 108; ++note) {
            On(channel, note, 64);
            smallest = std::min<int>(smallest, Slot(channel, note).words[kDiameter]);
            largest = std::max<int>(largest, Slot(channel, note).words[kDiameter]);
        }
    }
    // With velocity 64 and object size 100, the base is 64 + 100 − 140 = 24. The scaled draw adds
    // 0..24.
    EXPECT_EQ(smallest, 24);
    EXPECT_EQ(largest, 48);
}

TEST_F(DropletsTest, LowNotesLandInTheLeftHalfAndHighNotesInTheRightHalf) {
    Start(640, 480);
    // Diameters 0..24: a ring in the left half is never pushed back across the middle, and
    // one in the right half at most 24 pixels to the left of the edge.
    ObjectSize().fill(40);
    for (int note = 0; note <= 108; ++note) {
        for (int channel = 0; channel < 16; ++channel) {
            On(channel, note, 100);
            const int x = Slot(channel, note).words[kX];
            if (note < 60) {
                ASSERT_LT(x, 320) << "note " << note;
            } else {
                ASSERT_GE(x, 320) << "note " << note;
            }
        }
    }
}

TEST_F(DropletsTest, RingWidthFollowsTheAreaWidth) {
    struct Case {
        int width;
        int penWidth;
    };
    // Pen width is trunc(width × 0.007). For example, 1024 × 0.007 = 7.168 gives 7, and 100 ×
    // 0.007 = 0.7 gives 0.
    const Case cases[] = {{640, 4}, {800, 5}, {1024, 7}, {320, 2}, {100, 0}, {1920, 13}};
    for (const Case& c : cases) {
        // A height of 50 is used because only the width decides the pen size.
        Start(c.width, 50);
        for (int i = 0; i < 16; ++i) {
            // The pens are indexed by colour slot, so pen i carries ChannelColors()[i] whatever
            // channel later uses it.
            const sv::ObjectInfo pen = sv::DescribeObject(sv::DropletsPens()[i]);
            EXPECT_EQ(pen.kind, sv::ObjectInfo::Kind::Pen);
            EXPECT_EQ(pen.style, sv::PS_SOLID);
            EXPECT_EQ(pen.width, c.penWidth) << "width " << c.width;
            EXPECT_EQ(pen.colour, sv::ChannelColors()[i]);
        }
    }
    // A zero-width pen still draws a ring that a second drawing removes. The seed is fixed:
    // this ring is wider than the area, and at some random places it encloses the whole area
    // without crossing it.
    IMAGE_SETSEED(2, 1);
    Start(100, 100);
    On(0, 70, 127);
    EXPECT_GT(LitPixels(), 0);
    Off(0, 70);
    EXPECT_EQ(LitPixels(), 0);
    IMAGE_SETSEED(0, 0);
}

TEST_F(DropletsTest, ARingIsTheSlotsPenWithTheNullBrushAndTheBlackPenAfterwards) {
    // Shuffled colours make the channel-to-pen lookup go through ChannelColorSlot. A generator
    // that indexed the pens by channel number would select the wrong pen here.
    dirs_.Write("Colors", "random", "1");  // shuffled: channel and pen index differ
    Start(640, 480);
    svtest::CallRecorder log;
    sv::SetDrawRecorder(dc_, &log);
    On(5, 30, 100);
    Off(5, 30);
    sv::SetDrawRecorder(dc_, nullptr);
    const sv::NoteSlot& slot = Slot(5, 30);
    // There are exactly two ellipses: one from the note-on and one from the note-off. They use the
    // same rectangle, so the second cancels the first.
    ASSERT_EQ(log.calls.size(), 2u);
    for (const sv::DrawCall& call : log.calls) {
        EXPECT_EQ(call.kind, sv::DrawCall::Kind::Ellipse);
        EXPECT_EQ(call.rop, sv::R2_XORPEN);
        EXPECT_EQ(call.pen, sv::DropletsPens()[sv::ChannelColorSlot()[5]]);
        EXPECT_EQ(call.brush, sv::GetStockObject(sv::NULL_BRUSH));
        const int x = slot.words[kX];
        const int y = slot.words[kY];
        const int d = slot.words[kDiameter];
        EXPECT_EQ(call.points, (std::vector<sv::Point>{{x, y}, {x + d, y + d}}));
    }
    // SelectObject returns the object that was selected before. This check shows that the stock
    // black pen was left in the DC after drawing.
    EXPECT_EQ(sv::SelectObject(dc_, sv::GetStockObject(sv::WHITE_PEN)),
              sv::GetStockObject(sv::BLACK_PEN));
}

TEST_F(DropletsTest, InitMakesEveryShrinkExpandRateEven) {
    // Odd rates are moved one step away from zero: 3 becomes 4, −1 becomes −2, 21 becomes 22 and
    // −19 becomes −20. Values outside ±20 are not clamped. An even rate lets a growth step move
    // the corner by exactly half of it.
    const std::vector<std::pair<std::string, int16_t>> cases = {
        {"3", 4},   {"-1", -2},   {"0", 0}, {"20", 20}, {"-20", -20},
        {"21", 22}, {"-19", -20}, {"1", 2}, {"2", 2},   {"-4", -4}};
    for (size_t i = 0; i < cases.size(); ++i) {
        // The configuration keys count channels from 1, while the values array counts from 0.
        dirs_.Write("Drops", "sizeinc" + std::to_string(i + 1), cases[i].first);
    }
    Start(64, 48);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(SizeInc()[i], cases[i].second) << cases[i].first;
    }
}

TEST_F(DropletsTest, ARingNarrowsEvery101IdleStepsAroundItsCentreAndStaysLiveWhenInvisible) {
    dirs_.Write("Drops", "sizeinc1", "-4");
    Start(640, 480);
    // Diameter 30: velocity 100 + the first draw scaled to 25 + objectsize − 140.
    const int16_t first = svtest::RandomDraws(7, 1)[0];
    // The object size is solved backwards so that the first draw and velocity 100 give exactly 100
    // + draw × 25 / 32768 + size − 140 = 30.
    ObjectSize()[0] = static_cast<int16_t>(30 + 140 - 100 - first * 25 / 32768);
    On(0, 30, 100);
    const int x0 = Slot(0, 30).words[kX];
    const int y0 = Slot(0, 30).words[kY];
    ASSERT_EQ(Slot(0, 30).words[kDiameter], 30);
    const sv::Colour grey = sv::ChannelColors()[0];
    // Nine growth steps of −4 take the diameter from 30 down to −6.
    for (int growth = 1; growth <= 9; ++growth) {
        const std::vector<uint32_t> before = Pixels();
        // The first 100 idle steps only count. The 101st step redraws the ring and resets the
        // counter to 0.
        Idle(100);
        EXPECT_EQ(Pixels(), before) << "growth " << growth;
        EXPECT_EQ(sv::DropletsStepCounters()[0], 100);
        Idle();
        const int diameter = 30 - 4 * growth;
        EXPECT_EQ(Slot(0, 30).words[kDiameter], diameter);
        // The corner moves by half the rate, so the centre stays put. At the start it is x0 + 15.
        // After one step it is (x0 + 2) + 26 / 2 = x0 + 15.
        EXPECT_EQ(Slot(0, 30).words[kX], x0 + 2 * growth);
        EXPECT_EQ(Slot(0, 30).words[kY], y0 + 2 * growth);
        EXPECT_EQ(sv::DropletsStepCounters()[0], 0);
        // From growth 8 on, the diameter is −2 and then −6. RingAlone then draws nothing, so the
        // area must be black while the slot is still live.
        EXPECT_EQ(Pixels(), RingAlone(x0 + 2 * growth, y0 + 2 * growth, diameter, 4, grey))
            << "diameter " << diameter;
        EXPECT_TRUE(Slot(0, 30).IsActive());
    }
    EXPECT_EQ(Slot(0, 30).words[kDiameter], -6);
    // Erasing a ring with a diameter of 0 or less lights nothing, so the note-off below also
    // leaves the area black.
    EXPECT_EQ(LitPixels(), 0);
    Off(0, 30);
    EXPECT_EQ(LitPixels(), 0);
    // Channels that do not grow do not count either.
    EXPECT_EQ(sv::DropletsStepCounters()[1], 0);
}

TEST_F(DropletsTest, AGrowingRingMovesItsCornerUpAndLeft) {
    // sizeinc2 sets the rate for channel index 1. A rate of 6 moves the corner by 3.
    dirs_.Write("Drops", "sizeinc2", "6");
    Start(640, 480);
    On(1, 80, 100);
    const sv::NoteSlot before = Slot(1, 80);
    Idle(101);
    EXPECT_EQ(Slot(1, 80).words[kDiameter], before.words[kDiameter] + 6);
    EXPECT_EQ(Slot(1, 80).words[kX], before.words[kX] - 3);
    EXPECT_EQ(Slot(1, 80).words[kY], before.words[kY] - 3);
    Off(1, 80);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(DropletsTest, WithEraseOffRingsStayAndGrowthLeavesTheOldRing) {
    dirs_.Write("Drops", "sizeinc1", "10");
    Start(640, 480);
    // Key 0x71 is the erase toggle; here it is sent for channel 1, which is index 0.
    ASSERT_EQ(Key(1, 0x71), 1);
    On(0, 70, 100);
    const sv::NoteSlot drawn = Slot(0, 70);
    const int d = drawn.words[kDiameter];
    Idle(101);
    // Both rings are on screen: the old one was not erased first.
    std::vector<uint32_t> both =
        RingAlone(drawn.words[kX], drawn.words[kY], d, 4, sv::ChannelColors()[0]);
    const std::vector<uint32_t> grown =
        RingAlone(drawn.words[kX] - 5, drawn.words[kY] - 5, d + 10, 4, sv::ChannelColors()[0]);
    for (size_t i = 0; i < both.size(); ++i) {
        both[i] ^= grown[i];
    }
    EXPECT_EQ(Pixels(), both);
    Off(0, 70);
    // With erase off, the note-off frees the slot but leaves both rings on screen.
    EXPECT_EQ(Pixels(), both);
    EXPECT_FALSE(Slot(0, 70).IsActive());
}

TEST_F(DropletsTest, ARepeatedNoteOnIsIgnoredAndAllNotesOffForgetsWithoutDrawing) {
    Start(640, 480);
    On(0, 50, 100);
    const std::vector<uint32_t> once = Pixels();
    const sv::NoteSlot slot = Slot(0, 50);
    // The same slot is struck again at another velocity. Nothing is drawn and the stored corner
    // and diameter stay as they were.
    On(0, 50, 10);
    EXPECT_EQ(Pixels(), once);
    EXPECT_EQ(Slot(0, 50).words, slot.words);
    // AllNotesOff frees every slot without drawing. The later note-off then finds nothing live and
    // also draws nothing.
    DROPS_ALLNOTESOFF(Dc());
    EXPECT_EQ(Pixels(), once);
    EXPECT_EQ(ActiveSlots(), 0);
    Off(0, 50);
    EXPECT_EQ(Pixels(), once);
}

// A size change makes new pens while rings drawn with the old ones are live: each ring is
// drawn again (grown, erased) only with the live pen it was first drawn with, and an old pen
// goes once its last ring has ended.
TEST_F(DropletsTest, ReplacedPensLiveUntilTheirLastRingEnds) {
    const int baseline = sv::LiveObjectCount();
    dirs_.Write("Drops", "sizeinc1", "4");
    Start(640, 480);
    // Start creates one pen per colour slot, 16 in all.
    EXPECT_EQ(sv::LiveObjectCount(), baseline + 16);
    // Channel 0 holds two rings with one pen and channel 1 one ring with another, so two old pens
    // are still in use after the resize.
    On(0, 40, 100);
    On(0, 70, 100);
    On(1, 40, 100);
    svtest::CallRecorder log;
    sv::SetDrawRecorder(dc_, &log);
    // The new width is trunc(320 × 0.007) = 2.
    DROPS_DISPLAYSIZE(320, 240, 0);  // new pens 2 pixels wide
    // The three rings hold two of the old pens: those stay, the other 14 go.
    EXPECT_EQ(sv::DropletsRetiredPenCount(), 2);
    EXPECT_EQ(sv::LiveObjectCount(), baseline + 16 + 2);
    EXPECT_EQ(sv::DescribeObject(sv::DropletsPens()[0]).width, 2);
    On(0, 41, 100);  // a new ring with a new pen
    // The growth step redraws each live ring with the pen stored for it, old or new.
    Idle(101);
    // The ring on note 70 still holds channel 0's old pen, so that pen stays alive.
    Off(0, 40);
    EXPECT_EQ(sv::DropletsRetiredPenCount(), 2);
    Off(0, 70);
    // The last ring drawn with channel 0's old pen has ended, so that pen is deleted.
    EXPECT_EQ(sv::DropletsRetiredPenCount(), 1);
    EXPECT_EQ(sv::LiveObjectCount(), baseline + 16 + 1);
    Off(1, 40);
    Off(0, 41);
    EXPECT_EQ(sv::DropletsRetiredPenCount(), 0);
    EXPECT_EQ(sv::LiveObjectCount(), baseline + 16);
    sv::SetDrawRecorder(dc_, nullptr);
    EXPECT_EQ(LitPixels(), 0);
    ASSERT_FALSE(log.calls.empty());
    // Each recorded call's pen is still a non-stock pen object, so no ring was drawn with a
    // deleted handle.
    for (size_t i = 0; i < log.calls.size(); ++i) {
        EXPECT_EQ(log.pens[i].kind, sv::ObjectInfo::Kind::Pen) << "call " << i;
        EXPECT_FALSE(log.pens[i].stock) << "call " << i;
    }
    Stop();
    // Stop deletes the 16 current pens and leaves the object count where it began.
    EXPECT_EQ(sv::LiveObjectCount(), baseline);
}

TEST_F(DropletsTest, DrawingObjectsAreAllDeletedAfterResizesAndAllNotesOff) {
    const int baseline = sv::LiveObjectCount();
    Start(640, 480);
    On(2, 20, 100);
    DROPS_DISPLAYSIZE(800, 600, 0);
    On(2, 21, 100);
    DROPS_DISPLAYSIZE(1024, 768, 0);
    // Note 20 holds the 640-wide pen and note 21 the 800-wide pen. Both are retired by the time of
    // the second resize.
    EXPECT_EQ(sv::DropletsRetiredPenCount(), 2);
    DROPS_ALLNOTESOFF(Dc());
    EXPECT_EQ(sv::DropletsRetiredPenCount(), 0);
    EXPECT_EQ(sv::LiveObjectCount(), baseline + 16);
    // This ring keeps a retired pen alive into Stop, which must delete it as well.
    On(2, 22, 100);
    DROPS_DISPLAYSIZE(640, 480, 0);
    Stop();  // DeInit with a retired pen still held by a live ring
    EXPECT_EQ(sv::LiveObjectCount(), baseline);
    // After DeInit every pen handle is 0. This is what lets a second Start create the pens afresh.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(sv::DropletsPens()[i], 0);
    }
    // Bound again: Init and DisplaySize make 16 pens afresh.
    Start(640, 480);
    EXPECT_EQ(sv::LiveObjectCount(), baseline + 16);
    Stop();
    EXPECT_EQ(sv::LiveObjectCount(), baseline);
}

TEST_F(DropletsTest, KeysChangeOnlyTheSelectedChannels) {
    Start(64, 48);
    // Each row holds the key, the parameter index, the step, and the lower and upper bounds.
    // Object size moves by 2 within 0..200, and the rate moves by 2 within −20..20.
    CheckKeyTable(sv::kDroplets, sv::DropletsEraseToggles(),
                  {{0x71, svtest::kToggleKey},
                   {0x74, 0, -2, 0, 200},
                   {0x75, 0, 2, 0, 200},
                   {0x76, 1, -2, -20, 20},
                   {0x77, 1, 2, -20, 20}});
}

TEST_F(DropletsTest, KeySteppingStopsAtTheRanges) {
    Start(64, 48);
    // Channel 4, as the keys address it, is index 3 in the values.
    ObjectSize()[3] = 1;
    SizeInc()[3] = -20;
    Key(4, 0x74);
    Key(4, 0x76);
    // Stepping 1 down by 2 stops at 0 rather than going to −1. A rate already at −20 stays there.
    EXPECT_EQ(ObjectSize()[3], 0);
    EXPECT_EQ(SizeInc()[3], -20);
    ObjectSize()[3] = 199;
    SizeInc()[3] = 20;
    Key(4, 0x75);
    Key(4, 0x77);
    // Both values clamp at their upper bound instead of overshooting: 199 + 2 gives 200, and 20
    // stays 20.
    EXPECT_EQ(ObjectSize()[3], 200);
    EXPECT_EQ(SizeInc()[3], 20);
}

TEST_F(DropletsTest, RandomShowWithEraseOnEndsBlack) {
    for (int c = 1; c <= 16; ++c) {
        // c % 7 × 2 − 6 gives even rates from −6 to 6. For example, channel 1 gets −4, channel 3
        // gets 0 and channel 6 gets 6.
        dirs_.Write("Drops", "sizeinc" + std::to_string(c), std::to_string(c % 7 * 2 - 6));
    }
    RandomShowEndsBlack({.seed = 20240611,
                         .steps = 3000,
                         .sizes = {{200, 150}, {97, 60}, {320, 240}},
                         .keys = {0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x7F, 0x10},
                         .idleBurst = 40,
                         .resize = svtest::ShowResize::Any,
                         .liveObjects = ActiveSlots,
                         .atEnd = [] { EXPECT_EQ(sv::DropletsRetiredPenCount(), 0); }});
}

TEST_F(DropletsTest, ThePluginExportsTheNineEntryPoints) {
    CheckPlugin(1, sv::kDroplets, "Drops_");
}

}  // namespace
