// Laser Spirals drawn on small framebuffers through its entry points.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "generators2/Generators2.h"
#include "generators2/LaserSpirals.h"
#include "generators2/TrailPens.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/DegreeTable.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageExports.h"
#include "platform/draw/Gdi.h"
#include "tests/generators/GeneratorHarness.h"

// Declares the SPIRAL_ entry points that the tests call directly, such as SPIRAL_INIT,
// SPIRAL_DISPLAYSIZE and SPIRAL_ALLNOTESOFF.
SV_DECLARE_GENERATOR_EXPORTS(SPIRAL_);

namespace {

using svtest::RandomDraws;
using svtest::Scaled;
using svtest::SeedWhere;

// The cosine and sine tables are divided by 10000 to give pixels. The integer division truncates
// toward zero, so the tests must round exactly as the generator does.
sv::Point PointAt(int cx, int cy, int radius, int16_t angle) {
    return {cx + radius * sv::DegCos(angle) / 10000, cy + radius * sv::DegSin(angle) / 10000};
}

class LaserSpiralsTest : public svtest::GeneratorHarness {
  protected:
    LaserSpiralsTest() : GeneratorHarness(SVTEST_ENTRY_POINTS(SPIRAL_)) {}

    // Returns a mutable reference into the generator's own state. Tests read live values through
    // it and can also set fields such as the angle.
    static sv::TrailSlot& Slot(int channel, int note) {
        return sv::LaserSpiralsState().slots.At(channel, note);
    }
    // Index 0 is the sweep, 1 the object size and 2 the size increment, as the Init test shows.
    static sv::ChannelValues& Param(int p) { return sv::SettingsOf(sv::kLaserSpirals).values[p]; }
    // Keeps only the coordinates of the three trail points, newest first.
    static std::vector<sv::Point> Trail(const sv::TrailSlot& slot) {
        std::vector<sv::Point> points;
        for (const sv::TrailPoint& p : slot.trail) {
            points.push_back({p.x, p.y});
        }
        return points;
    }
    // The pixels of `trails` drawn one after another with exclusive-or in `colour` with a pen
    // `width` wide, on a black framebuffer of the test's size; trails without length draw
    // nothing.
    std::vector<uint32_t> Reference(const std::vector<std::vector<sv::Point>>& trails, int width,
                                    uint32_t colour) const {
        sv::Framebuffer reference(surface_->Width(), surface_->Height());
        const sv::DcHandle dc = sv::CreateSurfaceDC(&reference);
        sv::SetROP2(dc, sv::R2_XORPEN);
        const sv::GdiHandle pen = sv::CreatePen(sv::PS_SOLID, width, colour);
        sv::SelectObject(dc, pen);
        for (const std::vector<sv::Point>& trail : trails) {
            // Every trail has three points. A trail whose points are all equal is skipped,
            // matching a start with no length yet.
            if (trail[0] != trail[1] || trail[1] != trail[2]) {
                sv::Polyline(dc, trail.data(), 3);
            }
        }
        // The stock black pen is selected back before the created pen is deleted.
        sv::SelectObject(dc, sv::GetStockObject(sv::BLACK_PEN));
        sv::DeleteObject(pen);
        sv::DeleteDC(dc);
        const uint32_t* p = reference.Pixels();
        return {p, p + static_cast<size_t>(reference.Width()) * reference.Height()};
    }
};

TEST_F(LaserSpiralsTest, NoteOnDrawsRadiusCentreAndAngleInThatOrder) {
    struct Case {
        int width, height, note, velocity;
        const char* objectSize;
    };
    // The cases straddle the 59/60 split and include a narrow area where the radius exceeds half
    // the width.
    const Case cases[] = {{640, 480, 59, 100, "60"},   {640, 480, 60, 100, "60"},
                          {640, 480, 108, 127, "150"}, {200, 150, 10, 127, "150"},
                          {200, 150, 90, 1, "0"},      {120, 300, 70, 90, "100"}};
    for (const Case& c : cases) {
        // objectsize7 sets channel index 6, which is the channel the notes below use.
        dirs_.Write("Laser Spirals", "objectsize7", c.objectSize);
        Start(c.width, c.height);
        for (uint32_t seed : {3u, 500u, 31337u}) {
            const std::vector<int16_t> r = RandomDraws(seed, 4);
            // Seeding with the same value makes the note-on take exactly the four predicted draws.
            sv::SeedImageRandomWith(seed);
            On(6, c.note, c.velocity);
            // The expected start, worked out independently.
            const int radius = c.velocity + Scaled(r[0], 10) + std::atoi(c.objectSize) - 110;
            const int half = c.width / 2;
            int x = Scaled(r[1], half) + (c.note > 59 ? half : 0);
            int y = Scaled(r[2], c.height);
            const auto angle = static_cast<int16_t>(Scaled(r[3], 6));
            // The right edge is checked before the left, and the bottom before the top, so the
            // left and top checks win. With width 120 and radius 80..89, x first becomes 120 − r
            // and then r: the circle starts at the left edge and crosses the right.
            x = x + radius > c.width ? c.width - radius : x;
            x = x - radius < 0 ? radius : x;
            y = y + radius > c.height ? c.height - radius : y;
            y = y - radius < 0 ? radius : y;
            const sv::TrailSlot& slot = Slot(6, c.note);
            EXPECT_EQ(slot.active, 1);
            EXPECT_EQ(slot.centreX, x) << "note " << c.note << " seed " << seed;
            EXPECT_EQ(slot.centreY, y) << "note " << c.note << " seed " << seed;
            // The radius is stored in 8 bits, so the expected value is cast the same way. Negative
            // results wrap, as the soft-note test shows.
            EXPECT_EQ(slot.radius, static_cast<uint8_t>(radius));
            EXPECT_EQ(slot.angle, angle);
            const sv::Point start = PointAt(x, y, radius, angle);
            // All three trail points start at the same point, so the first drawing has no length.
            EXPECT_EQ(Trail(slot), (std::vector<sv::Point>{start, start, start}));
            // The pen is the current one for the channel's colour slot, not for the channel
            // number.
            EXPECT_EQ(slot.pen, sv::LaserSpiralsState().pens.Current(sv::ChannelColorSlot()[6]));
            Off(6, c.note);
        }
        Stop();
    }
}

TEST_F(LaserSpiralsTest, LowNotesCircleInTheLeftHalfAndHighNotesInTheRight) {
    Start(640, 480);
    for (int i = 0; i < 200; ++i) {
        On(i % 16, 59);
        On(i % 16, 60);
        // This holds for every one of the 16 channels across the 200 repeats. Each note-off erases
        // its spiral, which leaves the area black at the end.
        EXPECT_LT(Slot(i % 16, 59).centreX, 320);
        EXPECT_GE(Slot(i % 16, 60).centreX, 320);
        Off(i % 16, 59);
        Off(i % 16, 60);
    }
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(LaserSpiralsTest, ARadiusOf50ShrinksOnePixelAStepAndIsDropped50StepsLater) {
    Start(640, 480);
    // The search picks a seed whose first draw scales to 0, which makes the radius exactly 50.
    sv::SeedImageRandomWith(SeedWhere(1, [](const auto& r) { return Scaled(r[0], 10) == 0; }));
    On(0, 60, 100);  // 100 + 0 + 60 − 110
    const sv::TrailSlot& slot = Slot(0, 60);
    ASSERT_EQ(slot.radius, 50);
    int16_t angle = slot.angle;
    for (int step = 1; step <= 49; ++step) {
        Idle();
        // The default sweep of 120 and increment of −1 turn the spiral by 120 and shrink it by 1
        // on every step.
        angle = static_cast<int16_t>(angle + 120);
        ASSERT_EQ(slot.active, 1) << step;
        ASSERT_EQ(slot.radius, 50 - step);
        ASSERT_EQ(slot.angle, angle);
        ASSERT_EQ(Trail(slot)[0], PointAt(slot.centreX, slot.centreY, 50 - step, angle));
        ASSERT_GT(LitPixels(), 0);
    }
    // The 50th step ends the spiral instead of drawing it with radius 0. It also erases the last
    // trail.
    Idle();
    EXPECT_EQ(slot.active, 0);
    EXPECT_EQ(slot.radius, 1);  // the dropped spiral's fields are left as they were
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(LaserSpiralsTest, AGrowingSpiralIsDroppedOnTheStepThatReaches201) {
    dirs_.Write("Laser Spirals", "objectsize1", "150");
    dirs_.Write("Laser Spirals", "sizeinc1", "1");
    Start(640, 480);
    // The step that would take the radius from 200 to 201 drops the spiral and erases it, just
    // like shrinking to zero.
    On(0, 30, 127);  // 127 + 0..9 + 150 − 110 = 167..176
    const sv::TrailSlot& slot = Slot(0, 30);
    const int start = slot.radius;
    ASSERT_GE(start, 167);
    for (int radius = start + 1; radius <= 200; ++radius) {
        Idle();
        ASSERT_EQ(slot.active, 1);
        ASSERT_EQ(slot.radius, radius);
    }
    Idle();
    EXPECT_EQ(slot.active, 0);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(LaserSpiralsTest, SoftNotesAreNeverSeen) {
    // Velocity 40 and object size 60 give a start radius of −10..−1, kept as 246..255: the
    // first idle step finds it above 200 and drops the spiral.
    Start(640, 480);
    // Recording starts before the note-ons, so any drawing at all would show up in the log.
    Record();
    for (int i = 0; i < 100; ++i) {
        const int channel = i % 16;
        const int note = 20 + i % 80;
        On(channel, note, 40);
        const sv::TrailSlot& slot = Slot(channel, note);
        ASSERT_EQ(slot.active, 1);
        ASSERT_GE(slot.radius, 246);
        ASSERT_EQ(LitPixels(), 0);
        Idle();
        ASSERT_EQ(slot.active, 0);
        ASSERT_EQ(LitPixels(), 0);
    }
    // Neither the note-on nor the step that drops the spiral draws anything.
    EXPECT_TRUE(recorder_.calls.empty());
}

TEST_F(LaserSpiralsTest, TheTrailIsOnePolylineNewestFirstErasedBeforeEachStep) {
    Start(640, 480);
    sv::SeedImageRandomWith(SeedWhere(1, [](const auto& r) { return Scaled(r[0], 10) == 0; }));
    On(2, 70, 100);  // radius 50, channel 3: red
    const sv::TrailSlot& slot = Slot(2, 70);
    // Two steps take the radius to 48, so the recorded step draws at 47.
    Idle(2);
    const std::vector<sv::Point> before = Trail(slot);
    Record();
    Idle();
    const sv::Point newest = PointAt(slot.centreX, slot.centreY, 47, slot.angle);
    const std::vector<sv::Point> after = {newest, before[0], before[1]};
    // Each step makes two calls: the old trail is drawn again to erase it, and then the shifted
    // trail is drawn.
    ASSERT_EQ(recorder_.calls.size(), 2u);
    EXPECT_EQ(recorder_.calls[0].points, before);
    EXPECT_EQ(recorder_.calls[1].points, after);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(recorder_.calls[i].kind, sv::DrawCall::Kind::Polyline);
        EXPECT_EQ(recorder_.calls[i].rop, sv::R2_XORPEN);
        EXPECT_EQ(recorder_.calls[i].pen, slot.pen);
        EXPECT_EQ(recorder_.pens[i].width, 4);  // trunc(640 × 0.007)
        EXPECT_EQ(recorder_.pens[i].colour, sv::Rgb(255, 0, 0));
    }
    EXPECT_EQ(Trail(slot), after);
    // Only the new trail is left on screen.
    EXPECT_EQ(Pixels(), Reference({after}, 4, 0x0000FF));
    // With sweep 120 the three points are corners of a triangle: 120 degrees apart, the
    // older ones one and two pixels further out.
    const int16_t angle = slot.angle;
    EXPECT_EQ(after[1], PointAt(slot.centreX, slot.centreY, 48, static_cast<int16_t>(angle - 120)));
    EXPECT_EQ(after[2], PointAt(slot.centreX, slot.centreY, 49, static_cast<int16_t>(angle - 240)));
    // The stock black pen is selected back.
    EXPECT_EQ(sv::SelectObject(dc_, sv::GetStockObject(sv::WHITE_PEN)),
              sv::GetStockObject(sv::BLACK_PEN));
}

TEST_F(LaserSpiralsTest, TheAngleWrapsIn16BitsAndNegativeAnglesMirror) {
    dirs_.Write("Laser Spirals", "sweep1", "400");
    Start(640, 480);
    On(0, 30, 100);
    sv::TrailSlot& slot = Slot(0, 30);
    // This value is set directly, so the next step of +400 crosses the 16-bit limit.
    slot.angle = 32500;
    Idle();
    EXPECT_EQ(slot.angle, -32636);  // 32900 − 65536
    // DegCos and DegSin of −32636 are those of 32636, entry 32636 mod 360 = 236.
    EXPECT_EQ(Trail(slot)[0], PointAt(slot.centreX, slot.centreY, slot.radius, 236));
}

TEST_F(LaserSpiralsTest, WithEraseOffTheWholeSpiralBuildsUpAndStays) {
    Start(300, 200);
    // The key has no channel byte, so it toggles erase for all channels.
    ASSERT_EQ(Key(0x0071), 1);
    On(0, 40, 110);
    std::vector<std::vector<sv::Point>> drawn = {Trail(Slot(0, 40))};
    for (int step = 0; step < 12; ++step) {
        Idle();
        drawn.push_back(Trail(Slot(0, 40)));
    }
    // Each of the 13 trails is drawn and none erased. Their exclusive-or is the whole spiral.
    const std::vector<uint32_t> spiral = Reference(drawn, 2, 0x808080);  // trunc(300 × 0.007)
    EXPECT_EQ(Pixels(), spiral);
    Off(0, 40);
    Idle();
    // With erase off, neither the note-off nor a later step removes anything.
    EXPECT_EQ(Pixels(), spiral);
}

TEST_F(LaserSpiralsTest, ASecondNoteOnOfALiveSlotIsIgnoredAndAllNotesOffDrawsNothing) {
    Start(300, 200);
    On(1, 50, 120);
    Idle(2);
    const sv::TrailSlot first = Slot(1, 50);
    // The second note-on is ignored, so radius and trail are kept from the first.
    On(1, 50, 60);
    EXPECT_EQ(Slot(1, 50).radius, first.radius);
    EXPECT_EQ(Trail(Slot(1, 50)), Trail(first));
    const std::vector<uint32_t> drawn = Pixels();
    Record();
    // The spirals are forgotten without being drawn, so the step and note-off after it find
    // nothing to erase.
    SPIRAL_ALLNOTESOFF(Dc());
    Idle();
    Off(1, 50);
    EXPECT_TRUE(recorder_.calls.empty());
    EXPECT_EQ(Pixels(), drawn);
}

TEST_F(LaserSpiralsTest, DisplaySizeCreatesSixteenPensAsWideAsTheAreaAllows) {
    struct Case {
        int16_t width;
        int penWidth;
    };
    // 142 × 0.007 = 0.994 truncates to 0, and 143 × 0.007 = 1.001 truncates to 1.
    const Case cases[] = {{640, 4}, {800, 5}, {1024, 7}, {1920, 13}, {142, 0}, {143, 1}};
    const int liveBefore = sv::LiveObjectCount();
    Start(64, 48);
    for (const Case& c : cases) {
        SPIRAL_DISPLAYSIZE(c.width, 480, 0);
        // Each resize replaces the 16 pens instead of adding to them, because no spiral holds an
        // old pen.
        EXPECT_EQ(sv::LiveObjectCount(), liveBefore + 16) << c.width;
        for (int i = 0; i < 16; ++i) {
            const sv::ObjectInfo pen = sv::DescribeObject(sv::LaserSpiralsState().pens.Current(i));
            EXPECT_EQ(pen.kind, sv::ObjectInfo::Kind::Pen);
            EXPECT_EQ(pen.style, sv::PS_SOLID);
            EXPECT_EQ(pen.width, c.penWidth) << c.width;
            EXPECT_EQ(pen.colour, sv::ChannelColors()[i]);
        }
    }
    Stop();
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
}

TEST_F(LaserSpiralsTest, ASizeChangeKeepsThePensThatLiveSpiralsStillDrawWith) {
    dirs_.Write("Laser Spirals", "sizeinc2", "-30");  // channel 2 drops its spiral on step 3
    const int liveBefore = sv::LiveObjectCount();
    Start(640, 480);
    On(0, 60, 120);
    // The radius is 120 + 0..9 + 60 − 110 = 70..79. Three steps of −30 take it below zero.
    On(1, 61, 120);  // 70..79 − 30 a step
    Idle();
    const sv::GdiHandle old0 = Slot(0, 60).pen;
    const sv::GdiHandle old1 = Slot(1, 61).pen;
    SPIRAL_DISPLAYSIZE(800, 600, 0);
    // Channels 0 and 1 each still hold an old pen, so both are retired rather than deleted.
    EXPECT_EQ(sv::LaserSpiralsState().pens.RetiredCount(), 2);
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore + 18);
    EXPECT_NE(sv::LaserSpiralsState().pens.Current(0), old0);
    Record();
    Idle(3);  // channel 2's spiral ends here
    On(0, 62, 120);
    Off(0, 60);
    for (size_t i = 0; i < recorder_.calls.size(); ++i) {
        ASSERT_EQ(recorder_.pens[i].kind, sv::ObjectInfo::Kind::Pen) << i;  // never deleted
        const bool old = recorder_.calls[i].pen == old0 || recorder_.calls[i].pen == old1;
        // Pens made for 640 are 4 wide, and pens made for 800 are 5 wide.
        EXPECT_EQ(recorder_.pens[i].width, old ? 4 : 5) << i;
    }
    EXPECT_EQ(Slot(0, 62).pen, sv::LaserSpiralsState().pens.Current(0));
    // Channel 1's spiral ended during the steps and channel 0's was switched off, so both old pens
    // are deleted.
    EXPECT_EQ(sv::LaserSpiralsState().pens.RetiredCount(), 0);
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore + 16);
    Off(0, 62);
    EXPECT_EQ(LitPixels(), 0);
    // AllNotesOff lets go of replaced pens at once.
    On(3, 40, 120);
    SPIRAL_DISPLAYSIZE(640, 480, 0);
    EXPECT_EQ(sv::LaserSpiralsState().pens.RetiredCount(), 1);
    SPIRAL_ALLNOTESOFF(Dc());
    EXPECT_EQ(sv::LaserSpiralsState().pens.RetiredCount(), 0);
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore + 16);
    // DeInit deletes replaced pens still in use too.
    On(3, 40, 120);
    SPIRAL_DISPLAYSIZE(800, 600, 0);
    Stop();
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
}

TEST_F(LaserSpiralsTest, InitLoadsTheParametersAndForgetsSpirals) {
    dirs_.Write("Laser Spirals", "sweep16", "-400");
    dirs_.Write("Laser Spirals", "objectsize16", "0");
    // 45 is outside the −30..30 range that the keys keep, but Init stores it unchanged.
    dirs_.Write("Laser Spirals", "sizeinc16", "45");  // out of range: used as it is
    Start(300, 200);
    Key(0x0071);
    On(0, 10, 120);
    SPIRAL_INIT();
    EXPECT_EQ(Param(0)[15], -400);
    EXPECT_EQ(Param(1)[15], 0);
    EXPECT_EQ(Param(2)[15], 45);
    // Channel index 0 shows the defaults: sweep 120, object size 60, increment −1.
    EXPECT_EQ(Param(0)[0], 120);
    EXPECT_EQ(Param(1)[0], 60);
    EXPECT_EQ(Param(2)[0], -1);
    for (int c = 0; c < 16; ++c) {
        // Init turns erase back on for every channel, undoing the toggle key pressed above.
        EXPECT_EQ(sv::LaserSpiralsState().eraseToggle[c], 1);
    }
    EXPECT_EQ(Slot(0, 10).active, 0);
    EXPECT_EQ(sv::SettingsOf(sv::kLaserSpirals).initialised, 1);
}

TEST_F(LaserSpiralsTest, KeysChangeOnlyTheSelectedChannels) {
    Start(64, 48);
    CheckKeyTable(sv::kLaserSpirals, sv::LaserSpiralsState().eraseToggle,
                  {{0x71, svtest::kToggleKey},
                   {0x72, 0, -2, -400, 400},
                   {0x73, 0, 2, -400, 400},
                   {0x74, 1, -2, 0, 150},
                   {0x75, 1, 2, 0, 150},
                   {0x76, 2, -1, -30, 30},
                   {0x77, 2, 1, -30, 30}});
}

TEST_F(LaserSpiralsTest, KeySteppingStopsAtTheRanges) {
    Start(64, 48);
    Param(1)[4] = 1;
    // The high byte of the key code selects a channel from 1 to 16; 0 selects all of them. So 0x05
    // changes index 4 only.
    Key(0x0574);
    EXPECT_EQ(Param(1)[4], 0);
    EXPECT_EQ(Param(1)[3], 60);
    for (int c = 0; c < 16; ++c) {
        // Channel index 7 starts at the upper bound of 30 and stays there. The others each gain 1.
        Param(2)[c] = static_cast<int16_t>(c == 7 ? 30 : c);
    }
    Key(0x0077);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(Param(2)[c], c == 7 ? 30 : c + 1);
    }
    Param(0)[0] = 399;
    Key(0x0173);
    EXPECT_EQ(Param(0)[0], 400);
    Param(0)[0] = -399;
    Key(0x0172);
    EXPECT_EQ(Param(0)[0], -400);
    Param(1)[0] = 149;
    Key(0x0175);
    EXPECT_EQ(Param(1)[0], 150);
    Param(2)[0] = -30;
    Key(0x0176);
    EXPECT_EQ(Param(2)[0], -30);
}

TEST_F(LaserSpiralsTest, RandomShowWithEraseOnEndsBlack) {
    // The show resizes only to smaller areas.
    RandomShowEndsBlack({.resize = svtest::ShowResize::Smaller});
}

TEST_F(LaserSpiralsTest, ThePluginExportsItsEntryPoints) {
    // The extra check runs one note through the plugin and expects its end to erase it.
    CheckPlugin(2, sv::kLaserSpirals, "Spiral_", [this] { OneNoteShowsAndItsEndErases(); });
}

}  // namespace
