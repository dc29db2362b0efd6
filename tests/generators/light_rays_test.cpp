// Light Rays drawn on small framebuffers through its entry points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "generators1/Generators1.h"
#include "generators1/LightRays.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/GeneratorTable.h"
#include "platform/draw/Gdi.h"
#include "tests/generators/GeneratorHarness.h"

namespace {

// Indices into a note slot's words: the aim point's x and y, and the sweep direction, which the
// aim test expects to be 1 on even channels and −1 on odd ones.
constexpr int kX = 1;
constexpr int kY = 2;
constexpr int kDirection = 6;

// Sweep and Rays return references into the generator's shared settings, so a write here changes
// what the next note-on or idle step reads; index 0 holds each channel's sweep and index 1 its ray
// count.
sv::ChannelValues& Sweep() {
    return sv::SettingsOf(sv::kLightRays).values[0];
}
sv::ChannelValues& Rays() {
    return sv::SettingsOf(sv::kLightRays).values[1];
}

class LightRaysTest : public svtest::GeneratorHarness {
  protected:
    // Binds the harness to the RAYS_ entry points, so On, Off, Idle and Key below reach this
    // generator.
    LightRaysTest() : GeneratorHarness(SVTEST_ENTRY_POINTS(RAYS_)) {}

    // The aim point after each of `steps` idle steps.
    std::vector<int> AimAfterIdles(int channel, int note, int steps) {
        std::vector<int> positions;
        for (int i = 0; i < steps; ++i) {
            Idle();
            // Even channels move their aim point along x and odd ones along y, so only the moving
            // coordinate is read, once after each step.
            positions.push_back(Slot(channel, note).words[channel % 2 == 0 ? kX : kY]);
        }
        return positions;
    }
};

TEST_F(LightRaysTest, AFanHasTwiceTheHalfRaysPlusOneFourPixelsApart) {
    struct Case {
        int rays;
        int channel;
        int count;
    };
    // The count is twice rays / 2 plus one, with integer division: rays 29 gives 2 × 14 + 1 = 29,
    // rays 30 gives 31, and rays 0 still draws the centre ray alone.
    const Case cases[] = {{1, 0, 1},   {2, 0, 3},   {3, 0, 3},   {4, 2, 5},
                          {30, 0, 31}, {30, 1, 31}, {29, 3, 29}, {0, 0, 1}};
    for (const Case& c : cases) {
        Start(640, 480);
        // The ray count is set before the note starts because a fan keeps the count it had at
        // note-on.
        Rays()[c.channel] = static_cast<int16_t>(c.rays);
        sv::SeedImageRandomWith(11);
        svtest::CallRecorder log;
        // Only the note-on is recorded, so every logged call belongs to this one fan.
        sv::SetDrawRecorder(dc_, &log);
        On(c.channel, 70);
        sv::SetDrawRecorder(dc_, nullptr);
        const sv::NoteSlot& slot = Slot(c.channel, 70);
        // An even channel's rays end on a horizontal edge and spread along x; an odd channel's end
        // on a vertical edge and spread along y.
        const bool alongX = c.channel % 2 == 0;
        ASSERT_EQ(static_cast<int>(log.calls.size()), c.count) << "rays " << c.rays;
        std::vector<int> offsets;
        for (size_t i = 0; i < log.calls.size(); ++i) {
            const sv::DrawCall& call = log.calls[i];
            EXPECT_EQ(call.kind, sv::DrawCall::Kind::LineTo);
            EXPECT_EQ(call.rop, sv::R2_XORPEN);
            EXPECT_EQ(call.points[0], (sv::Point{320, 240}));
            EXPECT_EQ(log.pens[i].width, 1);
            EXPECT_EQ(log.pens[i].colour, sv::ChannelColour(c.channel));
            const sv::Point end = call.points[1];
            if (alongX) {
                EXPECT_EQ(end.y, slot.words[kY]);
                offsets.push_back(end.x - slot.words[kX]);
            } else {
                EXPECT_EQ(end.x, slot.words[kX]);
                offsets.push_back(end.y - slot.words[kY]);
            }
        }
        // The centre ray first, then pairs at +4i and −4i.
        std::vector<int> expected = {0};
        for (int i = 1; i <= (c.count - 1) / 2; ++i) {
            expected.push_back(4 * i);
            expected.push_back(-4 * i);
        }
        EXPECT_EQ(offsets, expected) << "rays " << c.rays;
        // Consecutive rays are 4 pixels apart: 31 rays give 4 × 30 = 120 from the lowest end to
        // the highest.
        const auto [low, high] = std::minmax_element(offsets.begin(), offsets.end());
        EXPECT_EQ(*high - *low, 4 * (c.count - 1)) << "rays " << c.rays;
        // Selecting the white pen returns the one that was selected, which must be the device
        // context's stock black pen again once the fan is drawn.
        EXPECT_EQ(sv::SelectObject(dc_, sv::GetStockObject(sv::WHITE_PEN)),
                  sv::GetStockObject(sv::BLACK_PEN));
    }
}

TEST_F(LightRaysTest, EvenChannelsAimAtTheBottomOrTopAndOddChannelsAtTheLeftOrRight) {
    struct Case {
        int channel;
        int note;
        int x;  // −1: the random place along the edge
        int y;
        int direction;
    };
    // Even channels aim at row 479 for notes below 60 and at row 0 from 60 up; odd channels aim at
    // column 639 from note 60 up and at column 0 below it.
    const Case cases[] = {{0, 40, -1, 479, 1},  {0, 60, -1, 0, 1},  {14, 59, -1, 479, 1},
                          {1, 80, 639, -1, -1}, {1, 59, 0, -1, -1}, {15, 60, 639, -1, -1}};
    for (const Case& c : cases) {
        Start(640, 480);
        // The test relies on the note-on taking the first draw of seed 5, the value RandomDraws
        // returns here.
        const int16_t r = svtest::RandomDraws(5, 1)[0];
        On(c.channel, c.note);
        const sv::NoteSlot& slot = Slot(c.channel, c.note);
        // The draw, in 0..32767, is scaled to 0..639: r = 16384 gives 16384 × 640 / 32768 = 320.
        EXPECT_EQ(slot.words[kX], c.x >= 0 ? c.x : r * 640 / 32768) << c.channel << "/" << c.note;
        EXPECT_EQ(slot.words[kY], c.y >= 0 ? c.y : r * 480 / 32768) << c.channel << "/" << c.note;
        EXPECT_EQ(slot.words[kDirection], c.direction);
    }
}

TEST_F(LightRaysTest, EvenChannelsSweepRightAndOddChannelsSweepUp) {
    Start(640, 480);
    Sweep()[0] = 5;
    Sweep()[1] = 7;
    // SeedWhere picks a seed whose first draw puts the aim point at x = 100, so a sweep of 5 gives
    // 105, 110, 115.
    sv::SeedImageRandomWith(
        svtest::SeedWhere(1, [](const auto& r) { return r[0] * 640 / 32768 == 100; }));
    On(0, 40);
    EXPECT_EQ(AimAfterIdles(0, 40, 3), (std::vector<int>{105, 110, 115}));
    EXPECT_EQ(Slot(0, 40).words[kY], 479);
    sv::SeedImageRandomWith(
        svtest::SeedWhere(1, [](const auto& r) { return r[0] * 480 / 32768 == 300; }));
    On(1, 80);
    EXPECT_EQ(AimAfterIdles(1, 80, 2), (std::vector<int>{293, 286}));
    EXPECT_EQ(Slot(1, 80).words[kX], 639);
    // Both fans are drawn with exclusive-or, so drawing each a last time at note-off leaves the
    // screen black.
    Off(0, 40);
    Off(1, 80);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(LightRaysTest, TheAimPointTurnsBackOnceItReachesOrPassesAnEnd) {
    struct Case {
        int channel;
        int start;  // the aim point's moving coordinate
        int sweep;
        std::vector<int> path;
    };
    // Once a step reaches or passes 0 or the extent the direction flips, so the next step goes
    // back the same distance: 638 + 5 = 643 ≥ 640, then 638 and 633.
    const Case cases[] = {
        {0, 638, 5, {643, 638, 633}},  // passes the right end by 3, then turns back
        {0, 635, 5, {640, 635}},       // reaches it exactly
        {1, 2, 5, {-3, 2, 7}},         // odd channels start upwards
        // At 0 moving right the point turns off the edge, and from then on it turns at every
        // step: it stays in the corner.
        {0, 0, 4, {-4, 0, -4, 0}},
        {1, 477, 30, {447, 417}},            // upwards from near the bottom
        {2, 600, 30, {630, 660, 630, 600}},  // passes by up to sweep − 1
    };
    for (const Case& c : cases) {
        Start(640, 480);
        Sweep()[c.channel] = static_cast<int16_t>(c.sweep);
        // The extent is the length of the edge the point moves along: the width for even channels,
        // the height for odd ones.
        const int extent = c.channel % 2 == 0 ? 640 : 480;
        const int start = c.start;
        sv::SeedImageRandomWith(svtest::SeedWhere(
            1, [extent, start](const auto& r) { return r[0] * extent / 32768 == start; }));
        On(c.channel, 70);
        EXPECT_EQ(AimAfterIdles(c.channel, 70, static_cast<int>(c.path.size())), c.path)
            << "start " << c.start;
        Off(c.channel, 70);
        // Every fan drawn during the sweep must have been erased by a second exclusive-or draw,
        // whatever path the point took.
        EXPECT_EQ(LitPixels(), 0) << "start " << c.start;
    }
}

TEST_F(LightRaysTest, WithSweep0IdleNeitherErasesNorRedraws) {
    Start(640, 480);
    Sweep()[3] = 0;
    sv::SeedImageRandomWith(
        svtest::SeedWhere(1, [](const auto& r) { return r[0] * 480 / 32768 == 200; }));
    On(3, 30);
    const sv::NoteSlot before = Slot(3, 30);
    const std::vector<uint32_t> drawn = Pixels();
    svtest::CallRecorder log;
    sv::SetDrawRecorder(dc_, &log);
    Idle(5);
    sv::SetDrawRecorder(dc_, nullptr);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(Slot(3, 30).words, before.words);
    EXPECT_EQ(Pixels(), drawn);
    // A sweep set by key applies from the next idle step.
    ASSERT_EQ(Key(4, 0x73), 1);
    Idle();
    // Channel 3 is odd, so its y falls by the new sweep of 1.
    EXPECT_EQ(Slot(3, 30).words[kY], before.words[kY] - 1);
}

TEST_F(LightRaysTest, WithEraseOffFansStayBehind) {
    // The fan after one sweep step, alone on the screen.
    Start(640, 480);
    // The same seed in both runs gives the same starting aim point, so the first idle step moves
    // it to the same place.
    sv::SeedImageRandomWith(9);
    On(0, 40);
    Idle();
    const std::vector<uint32_t> swept = Pixels();

    Start(640, 480);
    ASSERT_EQ(Key(0, 0x71), 1);
    sv::SeedImageRandomWith(9);
    On(0, 40);
    // Both fans are drawn with exclusive-or, so after the idle step the screen should hold the
    // note-on fan xor the swept fan.
    std::vector<uint32_t> both = Pixels();
    for (size_t i = 0; i < both.size(); ++i) {
        both[i] ^= swept[i];
    }
    Idle();
    EXPECT_EQ(Pixels(), both);
    Off(0, 40);
    // With erase off, note-off draws nothing yet still frees the slot.
    EXPECT_EQ(Pixels(), both);
    EXPECT_FALSE(Slot(0, 40).IsActive());
}

TEST_F(LightRaysTest, RaysApplyToFansStartedAfterwards) {
    Start(640, 480);
    On(0, 40);                   // rays 2: one pair
    ASSERT_EQ(Key(1, 0x75), 1);  // rays 3: still one pair
    ASSERT_EQ(Key(1, 0x75), 1);  // rays 4: two pairs
    On(0, 41);
    // Word 8 holds the number of ray pairs fixed at note-on: rays 2 and 3 both give 1 pair, rays 4
    // gives 2.
    EXPECT_EQ(Slot(0, 40).words[8], 1);
    EXPECT_EQ(Slot(0, 41).words[8], 2);
    // Each fan then sweeps and is erased with the pair count it started with; erasing with a
    // different count would leave rays lit.
    Idle(3);
    Off(0, 40);
    Off(0, 41);
    EXPECT_EQ(LitPixels(), 0);
}

TEST_F(LightRaysTest, PensComeWithTheFirstDisplaySizeAndStayThroughSizeChanges) {
    const int baseline = sv::LiveObjectCount();
    dirs_.Write("Colors", "random", "1");
    surface_ = std::make_unique<sv::Framebuffer>(640, 480);
    dc_ = sv::CreateSurfaceDC(surface_.get());
    // Init alone creates no pens; the first display size call with a device context creates 16,
    // one per colour.
    RAYS_INIT();
    EXPECT_EQ(sv::LiveObjectCount(), baseline);
    RAYS_DISPLAYSIZE(640, 480, Dc());
    EXPECT_EQ(sv::LiveObjectCount(), baseline + 16);
    const std::vector<sv::GdiHandle> pens(sv::RaysPens(), sv::RaysPens() + 16);
    for (int i = 0; i < 16; ++i) {
        const sv::ObjectInfo pen = sv::DescribeObject(pens[i]);
        EXPECT_EQ(pen.kind, sv::ObjectInfo::Kind::Pen);
        EXPECT_EQ(pen.width, 1);
        EXPECT_EQ(pen.colour, sv::ChannelColors()[i]);
    }
    On(5, 40);
    // A note takes the pen of its channel's colour slot, not the pen at the channel's own index.
    EXPECT_EQ(Slot(5, 40).SlotObject(), pens[sv::ChannelColorSlot()[5]]);
    // A size change with a null device context keeps the same 16 pens and only moves the centre to
    // half the new size, (100, 50).
    RAYS_DISPLAYSIZE(200, 100, 0);
    EXPECT_EQ(std::vector<sv::GdiHandle>(sv::RaysPens(), sv::RaysPens() + 16), pens);
    EXPECT_EQ(sv::LiveObjectCount(), baseline + 16);
    // Fans are drawn from the new centre.
    svtest::CallRecorder log;
    sv::SetDrawRecorder(dc_, &log);
    Off(5, 40);
    sv::SetDrawRecorder(dc_, nullptr);
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls[0].points[0], (sv::Point{100, 50}));
    // A repeated first call keeps the pens it has.
    RAYS_DISPLAYSIZE(640, 480, Dc());
    EXPECT_EQ(sv::LiveObjectCount(), baseline + 16);
    Stop();
    EXPECT_EQ(sv::LiveObjectCount(), baseline);
    Start(320, 200);
    EXPECT_EQ(sv::LiveObjectCount(), baseline + 16);
    Stop();
    EXPECT_EQ(sv::LiveObjectCount(), baseline);
}

TEST_F(LightRaysTest, ARepeatedNoteOnIsIgnoredAndAllNotesOffForgetsWithoutDrawing) {
    Start(640, 480);
    On(2, 50);
    const std::vector<uint32_t> once = Pixels();
    const sv::NoteSlot slot = Slot(2, 50);
    On(2, 50);
    EXPECT_EQ(Pixels(), once);
    EXPECT_EQ(Slot(2, 50).words, slot.words);
    // After all notes off the slot is forgotten, so the later note-off finds nothing to erase and
    // the fan stays.
    RAYS_ALLNOTESOFF(Dc());
    EXPECT_EQ(Pixels(), once);
    Off(2, 50);
    EXPECT_EQ(Pixels(), once);
}

TEST_F(LightRaysTest, KeysChangeOnlyTheSelectedChannels) {
    Start(64, 48);
    // Each entry gives a key, the parameter it changes (0 sweep, 1 rays), the step and the range:
    // sweep keys stay within 0..30, ray keys within 1..30.
    CheckKeyTable(sv::kLightRays, sv::RaysEraseToggles(),
                  {{0x71, svtest::kToggleKey},
                   {0x72, 0, -1, 0, 30},
                   {0x73, 0, 1, 0, 30},
                   {0x74, 1, -1, 1, 30},
                   {0x75, 1, 1, 1, 30}});
}

TEST_F(LightRaysTest, KeySteppingStopsAtTheRanges) {
    Start(64, 48);
    // Both settings sit at the bottom of their ranges, so the lowering keys must leave them there;
    // at 30 the raising keys must do the same.
    Sweep()[0] = 0;
    Rays()[0] = 1;
    Key(1, 0x72);
    Key(1, 0x74);
    EXPECT_EQ(Sweep()[0], 0);
    EXPECT_EQ(Rays()[0], 1);
    Sweep()[0] = 30;
    Rays()[0] = 30;
    Key(1, 0x73);
    Key(1, 0x75);
    EXPECT_EQ(Sweep()[0], 30);
    EXPECT_EQ(Rays()[0], 30);
}

TEST_F(LightRaysTest, RandomShowWithEraseOnEndsBlack) {
    for (int c = 1; c <= 16; ++c) {
        // Channels get varied settings: sweep c % 6 × 3 in 0..15 (c = 6 gives 0, a still fan) and
        // rays 1 + c % 9 in 1..9.
        dirs_.Write("Light Rays", "sweep" + std::to_string(c), std::to_string(c % 6 * 3));
        dirs_.Write("Light Rays", "rays" + std::to_string(c), std::to_string(1 + c % 9));
    }
    RandomShowEndsBlack({.seed = 77,
                         .steps = 700,
                         .sizes = {{200, 150}, {97, 60}, {320, 241}},
                         .keys = {0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x7F, 0x10},
                         .idleBurst = 3,
                         .liveObjects = ActiveSlots});
}

TEST_F(LightRaysTest, ThePluginExportsTheNineEntryPoints) {
    CheckPlugin(1, sv::kLightRays, "Rays_");
}

}  // namespace
