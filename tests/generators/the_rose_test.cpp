// The Rose drawn on small framebuffers through its entry points.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "generators2/Generators2.h"
#include "generators2/TheRose.h"
#include "generators2/TrailPens.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/DegreeTable.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageExports.h"
#include "platform/draw/Gdi.h"
#include "tests/generators/GeneratorHarness.h"

// The ROSE_ entry points, which the harness receives as a set and tests such as
// InitLoadsTheParametersAndForgetsRoses also call directly.
SV_DECLARE_GENERATOR_EXPORTS(ROSE_);

namespace {

using svtest::RandomDraws;
using svtest::Scaled;
using svtest::SeedWhere;

// DegCos and DegSin are scaled by 10000, and the multiply comes before the divide, so the integer
// division truncates toward zero once. A negative radius puts the point on the opposite side of
// the centre.
sv::Point PointAt(int cx, int cy, int radius, int16_t angle) {
    return {cx + radius * sv::DegCos(angle) / 10000, cy + radius * sv::DegSin(angle) / 10000};
}

// Seeds whose first draw gives the start angle `angle` (r × 6 / 32768).
uint32_t SeedForStartAngle(int angle) {
    // A count of 1 tests only the first draw of each seed, so the later draws that place the
    // centre stay free.
    return SeedWhere(1, [angle](const auto& r) { return Scaled(r[0], 6) == angle; });
}

// Harness bound to the ROSE_ entry points; the helpers reach straight into the generator's state,
// so tests can read and overwrite slots and parameters between calls.
class TheRoseTest : public svtest::GeneratorHarness {
  protected:
    TheRoseTest() : GeneratorHarness(SVTEST_ENTRY_POINTS(ROSE_)) {}

    // One slot per channel and note pair, so two notes on one channel are two independent roses.
    static sv::TrailSlot& Slot(int channel, int note) {
        return sv::TheRoseState().slots.At(channel, note);
    }
    // Parameter 0 is the sweep, 1 the object size and 2 the modify factor, as
    // InitLoadsTheParametersAndForgetsRoses shows. Each is indexed by channel from 0, while the
    // ini keys count from 1 (sweep9 is Param(0)[8]).
    static sv::ChannelValues& Param(int p) { return sv::SettingsOf(sv::kTheRose).values[p]; }
    // Keeps only the coordinates, newest point first, so trails compare directly with the recorded
    // polylines.
    static std::vector<sv::Point> Trail(const sv::TrailSlot& slot) {
        std::vector<sv::Point> points;
        for (const sv::TrailPoint& p : slot.trail) {
            points.push_back({p.x, p.y});
        }
        return points;
    }
    // A live rose of channel 0 placed by hand, for idle steps from a chosen angle.
    sv::TrailSlot& Place(int note, int16_t angle) {
        On(0, note);
        sv::TrailSlot& slot = Slot(0, note);
        // On has already drawn the start from a random angle and filled the trail. Overwriting the
        // angle only steers the following idle steps.
        slot.angle = angle;
        return slot;
    }
};

TEST_F(TheRoseTest, TheFirstIdlePointOfARoseStartedAtAngle0) {
    // Modify 20 (k = 2), sweep 175 and object size 60 are the defaults.
    Start(640, 480);
    // The first draw of this seed gives start angle 0, so the petal cosine is at its peak and ρ0
    // equals the object size.
    sv::SeedImageRandomWith(SeedForStartAngle(0));
    On(0, 40);
    sv::TrailSlot& slot = Slot(0, 40);
    ASSERT_EQ(slot.angle, 0);
    EXPECT_EQ(slot.radius, 60);
    const sv::Point start = {slot.centreX + 60, slot.centreY};  // ρ0 = 60
    // A new rose fills all three trail points with its start point and draws nothing, as the next
    // line checks.
    EXPECT_EQ(Trail(slot), (std::vector<sv::Point>{start, start, start}));
    EXPECT_EQ(LitPixels(), 0);
    // One step adds the sweep of 175 to the angle.
    Idle();
    EXPECT_EQ(slot.angle, 175);
    // ρ = 60 × DegCos(350) / 10000 = 59.
    EXPECT_EQ(Trail(slot),
              (std::vector<sv::Point>{PointAt(slot.centreX, slot.centreY, 59, 175), start, start}));
    // Only the idle step puts the rose on screen, and Off removes it by drawing the same polyline
    // again with exclusive-or.
    EXPECT_GT(LitPixels(), 0);
    Off(0, 40);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(TheRoseTest, NoteOnDrawsAngleThenCentre) {
    struct Case {
        int width, height, note;
        const char* objectSize;
        const char* modify;
    };
    const Case cases[] = {{640, 480, 59, "60", "20"},  {640, 480, 60, "60", "20"},
                          {640, 480, 100, "150", "0"}, {200, 150, 10, "150", "35"},
                          {200, 150, 90, "0", "60"},   {640, 480, 30, "300", "400"},
                          {120, 300, 70, "100", "7"}};
    for (const Case& c : cases) {
        // Key 7 in the ini file is channel index 6, which is the channel the notes below play on.
        dirs_.Write("The Rose", "objectsize7", c.objectSize);
        dirs_.Write("The Rose", "modify7", c.modify);
        // Start re-reads the ini file, so each case runs with its own size and modify values.
        Start(c.width, c.height);
        for (uint32_t seed : {3u, 500u, 31337u, 4u, 5u}) {
            const std::vector<int16_t> r = RandomDraws(seed, 3);
            sv::SeedImageRandomWith(seed);
            On(6, c.note);
            // The expected start, worked out independently.
            const int amplitude = std::stoi(c.objectSize);
            // The three draws are used in order: angle first, then centre x, then centre y.
            const auto angle = static_cast<int16_t>(Scaled(r[0], 6));
            const float k = static_cast<float>(std::stoi(c.modify)) / 10.0f;
            // The petal angle is the double product truncated toward zero, with k computed as a
            // float.
            const auto petal = static_cast<int16_t>(static_cast<double>(angle) * k);
            const int radius = amplitude * sv::DegCos(petal) / 10000;
            const int half = c.width / 2;
            // Notes above 59 add half the width, which puts the centre in the right half.
            int x = Scaled(r[1], half) + (c.note > 59 ? half : 0);
            int y = Scaled(r[2], c.height);
            // The right clamp runs before the left clamp, so the left one wins. With ρ 150 on a
            // 200-wide screen, x first becomes 50 and then 150.
            x = x + radius > c.width ? c.width - radius : x;
            x = x - radius < 0 ? radius : x;
            y = y + radius > c.height ? c.height - radius : y;
            y = y - radius < 0 ? radius : y;
            const sv::TrailSlot& slot = Slot(6, c.note);
            const std::string where =
                std::string("modify ") + c.modify + " seed " + std::to_string(seed);
            EXPECT_EQ(slot.active, 1);
            EXPECT_EQ(slot.centreX, x) << where;
            EXPECT_EQ(slot.centreY, y) << where;
            // The slot stores the unsigned object size, not the signed ρ used for the clamps.
            EXPECT_EQ(slot.radius, static_cast<uint8_t>(amplitude));
            EXPECT_EQ(slot.angle, angle);
            const sv::Point start = PointAt(x, y, radius, angle);
            EXPECT_EQ(Trail(slot), (std::vector<sv::Point>{start, start, start})) << where;
            // The pen is the current pen of the channel's colour slot at note-on time.
            EXPECT_EQ(slot.pen, sv::TheRoseState().pens.Current(sv::ChannelColorSlot()[6]));
            Off(6, c.note);
        }
        // Every rose was ended by Off, so exclusive-or drawing leaves the screen black.
        EXPECT_EQ(LitPixels(), 0);
    }
}

TEST_F(TheRoseTest, LowNotesStartInTheLeftHalfAndHighNotesInTheRight) {
    Start(640, 480);
    // Each pass draws fresh random centres, so 200 passes probe the split between the two halves.
    for (int i = 0; i < 200; ++i) {
        On(i % 16, 59);
        On(i % 16, 60);
        EXPECT_LT(Slot(i % 16, 59).centreX, 320);
        EXPECT_GE(Slot(i % 16, 60).centreX, 320);
        Off(i % 16, 59);
        Off(i % 16, 60);
    }
}

TEST_F(TheRoseTest, TheStartPointIsKeptInsideWithTheSignedRadius) {
    Start(640, 480);
    // ρ0 = 60 at start angle 0; a centre drawn right of 580 moves left to 580.
    sv::SeedImageRandomWith(SeedWhere(
        2, [](const auto& r) { return Scaled(r[0], 6) == 0 && Scaled(r[1], 320) + 320 > 600; }));
    On(0, 90);
    // Start angle 0 gives ρ0 = 60, so the right clamp pulls the centre back until the start point
    // touches x = 640.
    EXPECT_EQ(Slot(0, 90).centreX + 60, 640);
    Off(0, 90);
    // Near the left edge and the top it moves right and down to 60.
    sv::SeedImageRandomWith(SeedWhere(3, [](const auto& r) {
        return Scaled(r[0], 6) == 0 && Scaled(r[1], 320) < 30 && Scaled(r[2], 480) < 30;
    }));
    On(0, 20);
    EXPECT_EQ(Slot(0, 20).centreX, 60);
    EXPECT_EQ(Slot(0, 20).centreY, 60);
    Off(0, 20);
    // Modify 400 (k = 40, beyond the dialog's range) and start angle 3: ρ0 = 60 × DegCos(120)
    // / 10000 = −29. The clamps use it as it is, so a centre by the right edge stays put.
    Param(2)[0] = 400;
    ASSERT_EQ(60 * sv::DegCos(120) / 10000, -29);
    const uint32_t seed = SeedWhere(
        2, [](const auto& r) { return Scaled(r[0], 6) == 3 && Scaled(r[1], 320) + 320 > 630; });
    const int x = Scaled(RandomDraws(seed, 2)[1], 320) + 320;
    sv::SeedImageRandomWith(seed);
    On(0, 90);
    EXPECT_EQ(Slot(0, 90).centreX, x);
    // With ρ = −29 the first point lies 29 to the left of the centre, because the clamps never
    // turn ρ positive.
    EXPECT_EQ(Trail(Slot(0, 90))[0], PointAt(x, Slot(0, 90).centreY, -29, 3));
}

TEST_F(TheRoseTest, ARoseOfSize0IsDroppedAtTheFirstIdleStepUnseen) {
    dirs_.Write("The Rose", "objectsize1", "0");
    for (int toggle : {1, 0}) {
        Start(300, 200);
        // Both erase modes are tried, and neither must draw anything for a size-0 rose.
        sv::TheRoseState().eraseToggle[0] = static_cast<int16_t>(toggle);
        // Starts recording the draw calls.
        Record();
        // Thirteen notes, 0 to 108 in steps of 9, all on channel 0 with size 0.
        for (int note = 0; note <= 108; note += 9) {
            On(0, note);
            ASSERT_EQ(Slot(0, note).active, 1);
        }
        Idle();
        for (int note = 0; note <= 108; note += 9) {
            EXPECT_EQ(Slot(0, note).active, 0) << "toggle " << toggle;
        }
        EXPECT_EQ(LitPixels(), 0);
        // Neither the note-ons nor the idle step that drops the roses issued a single draw call.
        EXPECT_TRUE(recorder_.calls.empty());
        recorder_.Clear();
    }
}

TEST_F(TheRoseTest, AmplitudesAbove200EndAtOnceAndOnlyTheLow8BitsAreKept) {
    struct Case {
        const char* objectSize;
        uint8_t kept;
        bool lives;
    };
    // Only the low 8 bits are stored, and the live check works on the stored byte. 201 and 255
    // end; 256 keeps 0 and ends like size 0; 300 keeps 44 and lives.
    const Case cases[] = {{"200", 200, true},
                          {"201", 201, false},
                          {"255", 255, false},
                          {"256", 0, false},
                          {"300", 44, true}};
    for (const Case& c : cases) {
        dirs_.Write("The Rose", "objectsize1", c.objectSize);
        Start(640, 480);
        On(0, 50);
        EXPECT_EQ(Slot(0, 50).radius, c.kept) << c.objectSize;
        Idle();
        EXPECT_EQ(Slot(0, 50).active, c.lives ? 1 : 0) << c.objectSize;
        Off(0, 50);
        EXPECT_EQ(LitPixels(), 0) << c.objectSize;
    }
}

TEST_F(TheRoseTest, Modify0TracesACircle) {
    dirs_.Write("The Rose", "modify1", "0");
    dirs_.Write("The Rose", "sweep1", "37");
    Start(640, 480);
    On(0, 70);
    const sv::TrailSlot& slot = Slot(0, 70);
    int16_t angle = slot.angle;
    for (int step = 0; step < 40; ++step) {
        Idle();
        // With modify 0 the petal angle is always 0, so ρ stays at the full 60 and the points
        // trace a circle. The cast mirrors the generator's 16-bit angle.
        angle = static_cast<int16_t>(angle + 37);
        ASSERT_EQ(Trail(slot)[0], PointAt(slot.centreX, slot.centreY, 60, angle)) << step;
    }
}

TEST_F(TheRoseTest, ThePetalAngleIsTheExactProductWithTheFloatFactorTruncated) {
    struct Case {
        const char* modify;
        int16_t angle;  // after the step
        int16_t petal;  // the angle fed to the petal cosine
    };
    const Case cases[] = {
        {"7", 10, 6},          // 0.7f is 0.699999988: 10 × k = 6.99999988
        {"15", 175, 262},      // 262.5
        {"20", -175, -350},    // truncated toward zero, then the absolute value
        {"3", -35, -10},       // −10.5000004, truncated toward zero
        {"20", 20000, -25536}  // 40000 kept to 16 bits
    };
    for (const Case& c : cases) {
        dirs_.Write("The Rose", "modify1", c.modify);
        dirs_.Write("The Rose", "objectsize1", "150");
        Start(640, 480);
        // Starting 175 below the target lets one step at the default sweep land exactly on
        // c.angle. For example, 19825 + 175 = 20000.
        sv::TrailSlot& slot = Place(40, static_cast<int16_t>(c.angle - 175));
        Idle();
        ASSERT_EQ(slot.angle, c.angle);
        // Object size 150 is written above so that a truncated petal angle changes the radius
        // visibly.
        const int radius = 150 * sv::DegCos(c.petal) / 10000;
        EXPECT_EQ(Trail(slot)[0], PointAt(slot.centreX, slot.centreY, radius, c.angle))
            << "modify " << c.modify << " angle " << c.angle;
    }
}

TEST_F(TheRoseTest, SweepsOfOppositeSignTraceTheSamePointsFromAngle0) {
    dirs_.Write("The Rose", "sweep2", "-175");
    Start(640, 480);
    // Both roses get the same seed, so they share start angle 0 and the same centre. Only their
    // sweeps, 175 and −175, differ.
    const uint32_t seed = SeedForStartAngle(0);
    sv::SeedImageRandomWith(seed);
    On(0, 30);
    sv::SeedImageRandomWith(seed);
    On(1, 30);
    for (int step = 0; step < 30; ++step) {
        Idle();
        ASSERT_EQ(Trail(Slot(0, 30)), Trail(Slot(1, 30))) << step;
        ASSERT_EQ(Slot(1, 30).angle, -Slot(0, 30).angle);
    }
}

TEST_F(TheRoseTest, TheTrailIsOnePolylineNewestFirstErasedBeforeEachStep) {
    Start(1000, 700);
    On(3, 70);  // channel 4: green
    const sv::TrailSlot& slot = Slot(3, 70);
    Idle(2);
    const std::vector<sv::Point> before = Trail(slot);
    Record();
    Idle();
    // One step is two polylines: the old trail redrawn with exclusive-or to erase it, then the new
    // trail.
    ASSERT_EQ(recorder_.calls.size(), 2u);
    EXPECT_EQ(recorder_.calls[0].points, before);
    EXPECT_EQ(recorder_.calls[1].points,
              (std::vector<sv::Point>{Trail(slot)[0], before[0], before[1]}));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(recorder_.calls[i].kind, sv::DrawCall::Kind::Polyline);
        EXPECT_EQ(recorder_.calls[i].rop, sv::R2_XORPEN);
        EXPECT_EQ(recorder_.calls[i].pen, slot.pen);
        EXPECT_EQ(recorder_.pens[i].width, 7);  // trunc(1000 × 0.007)
        EXPECT_EQ(recorder_.pens[i].colour, sv::Rgb(0, 255, 0));
    }
    // Selecting another pen returns the previous one, which shows the generator leaves the stock
    // black pen in the device context after drawing.
    EXPECT_EQ(sv::SelectObject(dc_, sv::GetStockObject(sv::WHITE_PEN)),
              sv::GetStockObject(sv::BLACK_PEN));
}

TEST_F(TheRoseTest, WithEraseOffTheRoseBuildsUpAndStays) {
    Start(300, 200);
    // Selector 1 toggles erase for channel index 0 only.
    ASSERT_EQ(Key(0x0171), 1);
    On(0, 40);
    Record();
    Idle(15);
    // Nothing is erased: every step draws once.
    EXPECT_EQ(recorder_.calls.size(), 15u);
    const std::vector<uint32_t> rose = Pixels();
    Off(0, 40);
    Idle();
    // With erase off, Off draws nothing, and the rose is gone, so the idle step draws nothing
    // either. The picture and the call count are unchanged.
    EXPECT_EQ(Pixels(), rose);
    EXPECT_EQ(recorder_.calls.size(), 15u);
}

TEST_F(TheRoseTest, ASizeChangeKeepsThePenOfALiveRose) {
    const int liveBefore = sv::LiveObjectCount();
    Start(640, 480);
    On(0, 60);
    Idle(2);
    const sv::GdiHandle old = Slot(0, 60).pen;
    // Resizing retires the live rose's pen instead of deleting it. The pen width is truncated from
    // the width times 0.007: 4 at 640, 2 at 300.
    ROSE_DISPLAYSIZE(300, 200, 0);
    EXPECT_EQ(sv::TheRoseState().pens.RetiredCount(), 1);
    EXPECT_EQ(sv::DescribeObject(old).width, 4);
    Record();
    Idle();
    // The erase uses the rose's retired width-4 pen, and ending the rose releases that pen, as the
    // retired count of 0 then shows.
    Off(0, 60);
    EXPECT_EQ(LitPixels(), 0);
    for (const sv::ObjectInfo& pen : recorder_.pens) {
        EXPECT_EQ(pen.kind, sv::ObjectInfo::Kind::Pen);
        EXPECT_EQ(pen.width, 4);
    }
    EXPECT_EQ(sv::TheRoseState().pens.RetiredCount(), 0);
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore + 16);
    EXPECT_EQ(sv::DescribeObject(sv::TheRoseState().pens.Current(0)).width, 2);
    // A rose left live, a pending retirement and a Stop must still release every object made.
    On(0, 60);
    ROSE_DISPLAYSIZE(640, 480, 0);
    Stop();
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
}

TEST_F(TheRoseTest, InitLoadsTheParametersAndForgetsRoses) {
    dirs_.Write("The Rose", "sweep9", "-3");
    dirs_.Write("The Rose", "objectsize9", "7");
    dirs_.Write("The Rose", "modify9", "61");
    Start(300, 200);
    // Selector 0 toggles erase for all 16 channels; ROSE_INIT must set each back to 1.
    Key(0x0071);
    On(0, 10);
    ROSE_INIT();
    // Only channel 9's keys were written; the channels checked next keep the defaults 175, 60 and
    // 20.
    EXPECT_EQ(Param(0)[8], -3);
    EXPECT_EQ(Param(1)[8], 7);
    EXPECT_EQ(Param(2)[8], 61);
    EXPECT_EQ(Param(0)[0], 175);
    EXPECT_EQ(Param(1)[0], 60);
    EXPECT_EQ(Param(2)[0], 20);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(sv::TheRoseState().eraseToggle[c], 1);
    }
    EXPECT_EQ(Slot(0, 10).active, 0);
    EXPECT_EQ(sv::SettingsOf(sv::kTheRose).initialised, 1);
}

TEST_F(TheRoseTest, KeysChangeOnlyTheSelectedChannels) {
    Start(64, 48);
    // Each row is a key code, the parameter index, the step, the minimum and the maximum, with
    // 0x71 toggling erase.
    CheckKeyTable(sv::kTheRose, sv::TheRoseState().eraseToggle,
                  {{0x71, svtest::kToggleKey},
                   {0x72, 0, -2, -400, 400},
                   {0x73, 0, 2, -400, 400},
                   {0x74, 1, -2, 0, 150},
                   {0x75, 1, 2, 0, 150},
                   {0x76, 2, -1, 0, 60},
                   {0x77, 2, 1, 0, 60}});
}

TEST_F(TheRoseTest, KeySteppingStopsAtTheRanges) {
    Start(64, 48);
    Param(2)[1] = 1;
    // Selector 2 is channel index 1; stepping from 1 by −1 reaches 0.
    ASSERT_EQ(Key(0x0276), 1);
    EXPECT_EQ(Param(2)[1], 0);
    // At the minimum a further step stays at 0 rather than wrapping around.
    Key(0x0276);
    EXPECT_EQ(Param(2)[1], 0);
    EXPECT_EQ(Param(2)[0], 20);
    Param(2)[1] = 60;
    Key(0x0277);
    EXPECT_EQ(Param(2)[1], 60);
    sv::TheRoseState().eraseToggle[4] = 0;
    // The toggle flips each channel separately, so channel 4 goes from 0 to 1 and the rest go from
    // 1 to 0.
    ASSERT_EQ(Key(0x0071), 1);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(sv::TheRoseState().eraseToggle[c], c == 4 ? 1 : 0);
    }
    Param(0)[0] = 400;
    Key(0x0173);
    EXPECT_EQ(Param(0)[0], 400);
    Param(1)[0] = 0;
    Key(0x0174);
    EXPECT_EQ(Param(1)[0], 0);
}

TEST_F(TheRoseTest, RandomShowWithEraseOnEndsBlack) {
    // The show shrinks the display while it plays; with erase on, every rose must be gone by the
    // end.
    RandomShowEndsBlack({.resize = svtest::ShowResize::Smaller});
}

TEST_F(TheRoseTest, ThePluginExportsItsEntryPoints) {
    // Plug-in 2 is loaded from SV_IMG2.so, and its exports must pass a one-note show.
    CheckPlugin(2, sv::kTheRose, "Rose_", [this] { OneNoteShowsAndItsEndErases(); });
}

}  // namespace
