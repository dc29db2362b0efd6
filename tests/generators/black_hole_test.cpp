// Black Hole drawn on small framebuffers through its entry points.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "generators1/BlackHole.h"
#include "generators1/Generators1.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/GeneratorTable.h"
#include "platform/draw/Gdi.h"
#include "tests/generators/GeneratorHarness.h"

namespace {

// The indices of the slot words these tests read. NoteOn and Idle keep a circle's x, y, radius,
// size and angle there, and the ellipse box starts at words kX and kY.
constexpr int kX = 1;
constexpr int kY = 2;
constexpr int kRadius = 3;
constexpr int kSize = 4;
constexpr int kAngle = 9;

// Spin, ObjectSize and Gravity are the Black Hole's setting arrays 0, 1 and 2. Each holds one
// value per channel and is returned by reference, so a test can set a channel's value before
// playing its note.
sv::ChannelValues& Spin() {
    return sv::SettingsOf(sv::kBlackHole).values[0];
}
sv::ChannelValues& ObjectSize() {
    return sv::SettingsOf(sv::kBlackHole).values[1];
}
sv::ChannelValues& Gravity() {
    return sv::SettingsOf(sv::kBlackHole).values[2];
}

class BlackHoleTest : public svtest::GeneratorHarness {
  protected:
    // Binds the harness to the BLKHOLE_ entry points. Start, On, Idle, Key, Slot and the pixel
    // checks all drive this one generator.
    BlackHoleTest() : GeneratorHarness(SVTEST_ENTRY_POINTS(BLKHOLE_)) {}
};

// Even channels start at radius 240 and odd channels at 320, half the height and half the width of
// 640 × 480. Worked through the first case: x = 320 + trunc(240 · −7071 / 10000) = 320 − 169 =
// 151, and y = 240 + 169 = 409.
TEST_F(BlackHoleTest, TheNoteChoosesTheAngleAndTheChannelsParityTheRadius) {
    struct Case {
        int channel;
        int note;
        int radius;
        int angle;
        int x;
        int y;
    };
    // 640 × 480: centre (320, 240); x = 320 + r·cos / 10000, y = 240 − r·sin / 10000, each
    // product truncated toward zero.
    const Case cases[] = {
        {0, 60, 240, 225, 151, 409},   // cos 225 = sin 225 = −7071
        {1, 20, 320, 135, 94, 14},     // cos 135 = −7071, sin 135 = 7071
        {0, 0, 240, 180, 81, 240},     // 135 − trunc(−45.0); cos 180 = −9999
        {0, 59, 240, 48, 480, 62},     // 135 − trunc(87.75); cos 48 = 6691, sin 48 = 7431
        {1, 61, 320, 403, 554, 22},    // 405 − trunc(2.25); 403 reads entry 43: 7313, 6819
        {0, 108, 240, 333, 533, 348},  // trunc(108.0) + 225; cos 333 = 8910, sin 333 = −4539
        {1, 0, 320, 90, 320, -79},
        {0, 19, 240, 137, 145, 77},  // 135 − trunc(−2.25), not floor; cos 137 = −7313
        {1, 1, 320, 93, 304, -79},   // trunc(−42.75) + 135; cos 93 = −523, sin 93 = 9986     //
                                     // trunc(−45.0) + 135; sin 90 = 9999
        {14, 61, 240, 227, 157, 415},  // trunc(2.25) + 225; cos 227 = −6819, sin 227 = −7313
    };
    // One Start serves every case. Each case uses its own (channel, note) slot, so the circles
    // left by earlier cases do not change the slots read later.
    Start(640, 480);
    for (const Case& c : cases) {
        // The recorder is attached only around the NoteOn, so the single call it records is that
        // note's first circle.
        svtest::CallRecorder log;
        sv::SetDrawRecorder(dc_, &log);
        On(c.channel, c.note);
        sv::SetDrawRecorder(dc_, nullptr);
        const sv::NoteSlot& slot = Slot(c.channel, c.note);
        ASSERT_TRUE(slot.IsActive());
        EXPECT_EQ(slot.words[kRadius], c.radius) << c.channel << "/" << c.note;
        EXPECT_EQ(slot.words[kAngle], c.angle) << c.channel << "/" << c.note;
        EXPECT_EQ(slot.words[kX], c.x) << c.channel << "/" << c.note;
        EXPECT_EQ(slot.words[kY], c.y) << c.channel << "/" << c.note;
        // Every case expects size 10, the size a circle gets while no key or setting has changed
        // it.
        EXPECT_EQ(slot.words[kSize], 10);
        ASSERT_EQ(log.calls.size(), 1u);
        EXPECT_EQ(log.calls[0].kind, sv::DrawCall::Kind::Ellipse);
        EXPECT_EQ(log.calls[0].rop, sv::R2_XORPEN);
        // The box runs from (x, y) to (x + size, y + size), so the slot's x and y are the box's
        // top-left corner.
        EXPECT_EQ(log.calls[0].points, (std::vector<sv::Point>{{c.x, c.y}, {c.x + 10, c.y + 10}}));
    }
}

// Channel 6's size is written as objectsize7, so setting names count channels from 1.
TEST_F(BlackHoleTest, ACircleIsTheSlotsBrushWithTheBlackBrushSelectedBack) {
    dirs_.Write("Colors", "random", "1");
    dirs_.Write("Black Hole", "objectsize7", "33");
    Start(640, 480);
    svtest::CallRecorder log;
    sv::SetDrawRecorder(dc_, &log);
    On(6, 70);
    Idle();
    sv::SetDrawRecorder(dc_, nullptr);
    // Three calls: the NoteOn drawing, then Idle's erase at the old place and its drawing at the
    // new one.
    ASSERT_EQ(log.calls.size(), 3u);
    for (size_t i = 0; i < log.calls.size(); ++i) {
        EXPECT_EQ(log.calls[i].brush, sv::BlackHoleBrushes()[sv::ChannelColorSlot()[6]]);
        EXPECT_EQ(log.brushes[i].colour, sv::ChannelColour(6));
        const std::vector<sv::Point>& box = log.calls[i].points;
        EXPECT_EQ(box[1].x - box[0].x, 33);
        EXPECT_EQ(box[1].y - box[0].y, 33);
    }
    // The brush that comes back from this select is the stock black brush. That shows the
    // generator selected black back after each circle.
    EXPECT_EQ(sv::SelectObject(dc_, sv::GetStockObject(sv::WHITE_BRUSH)),
              sv::GetStockObject(sv::BLACK_BRUSH));
}

// Gravity 3 gives radius 240 − 3·76 = 12 at step 76, still drawn; step 77 gives 9, which is below
// 10, so the circle is erased and the slot freed. Gravity 239 gives 1 at the first step, so there
// is no redraw.
TEST_F(BlackHoleTest, ACircleIsDrawnUntilItsRadiusFallsBelow10) {
    struct Case {
        int gravity;
        int redraws;  // after the first drawing, at radius 240 − gravity · step
    };
    // Gravity 3: radius 237 down to 12, gone at 9. Gravity 10 reaches 10 exactly, which is
    // still drawn.
    const Case cases[] = {{3, 76}, {10, 23}, {1, 230}, {60, 3}, {239, 0}, {230, 1}};
    for (const Case& c : cases) {
        // Start runs Stop first. Each case therefore gets a fresh framebuffer and a fresh Init.
        Start(640, 480);
        Gravity()[0] = static_cast<int16_t>(c.gravity);
        On(0, 60);
        svtest::CallRecorder log;
        sv::SetDrawRecorder(dc_, &log);
        for (int step = 1; step <= c.redraws; ++step) {
            Idle();
            ASSERT_TRUE(Slot(0, 60).IsActive()) << "gravity " << c.gravity << " step " << step;
            ASSERT_EQ(Slot(0, 60).words[kRadius], 240 - c.gravity * step);
            // With no spin set, the angle gains 3 each step from its starting 225.
            ASSERT_EQ(Slot(0, 60).words[kAngle], 225 + 3 * step);
        }
        EXPECT_EQ(log.calls.size(), 2u * c.redraws);  // an erase and a drawing each step
        EXPECT_GT(LitPixels(), 0);
        // On the step that falls below 10, only the erase happens and the slot becomes inactive.
        // The XOR erase then leaves the screen black.
        Idle();
        EXPECT_FALSE(Slot(0, 60).IsActive()) << "gravity " << c.gravity;
        EXPECT_EQ(Slot(0, 60).words[kRadius], 240 - c.gravity * (c.redraws + 1));
        EXPECT_EQ(log.calls.size(), 2u * c.redraws + 1);  // erased, not drawn again
        sv::SetDrawRecorder(dc_, nullptr);
        EXPECT_EQ(LitPixels(), 0) << "gravity " << c.gravity;
    }
}

TEST_F(BlackHoleTest, EachStepErasesAtTheOldPlaceAndDrawsAtTheNewOne) {
    Start(640, 480);
    Spin()[1] = 7;
    Gravity()[1] = 11;
    // Idle takes the angle to 180 + 7 = 187 and the radius to 320 − 11 = 309. The new x is 320 +
    // trunc(309 · −9925 / 10000) = 320 − 306, and the new y is 240 − trunc(309 · −1218 / 10000) =
    // 240 + 37.
    On(1, 40);  // radius 320, angle 45 + 135 = 180
    svtest::CallRecorder log;
    sv::SetDrawRecorder(dc_, &log);
    Idle();
    sv::SetDrawRecorder(dc_, nullptr);
    // Radius 309 at 187 degrees: cos 187 = −9925, sin 187 = −1218.
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].points[0], (sv::Point{320 - 319, 240}));  // 320 · −9999 / 10000
    EXPECT_EQ(log.calls[1].points[0], (sv::Point{320 - 306, 240 + 37}));
    EXPECT_EQ(Slot(1, 40).words[kAngle], 187);
    EXPECT_EQ(Slot(1, 40).words[kRadius], 309);
}

TEST_F(BlackHoleTest, WithEraseOffCirclesLeaveASpiralThatStaysAfterTheyFallIn) {
    Start(640, 480);
    // Selector 0 turns erase off on every channel. The NoteOn draws at 240 and eleven Idles draw
    // at 220 down to 20; the twelfth reaches 0 and draws nothing.
    ASSERT_EQ(Key(0, 0x71), 1);
    Gravity()[0] = 20;
    Spin()[0] = 10;
    svtest::CallRecorder log;
    sv::SetDrawRecorder(dc_, &log);
    On(0, 60);
    Idle(12);  // radius 220, 200, … 20 drawn, 0 falls in
    sv::SetDrawRecorder(dc_, nullptr);
    EXPECT_FALSE(Slot(0, 60).IsActive());
    ASSERT_EQ(log.calls.size(), 12u);  // never erased
    // The screen holds every circle drawn, exclusive-or combined.
    sv::Framebuffer reference(640, 480);
    const sv::DcHandle dc = sv::CreateSurfaceDC(&reference);
    sv::SetROP2(dc, sv::R2_XORPEN);
    const sv::GdiHandle brush = sv::CreateSolidBrush(log.brushes[0].colour);
    sv::SelectObject(dc, brush);
    for (const sv::DrawCall& call : log.calls) {
        sv::Ellipse(dc, call.points[0].x, call.points[0].y, call.points[1].x, call.points[1].y);
    }
    // The white brush is selected first, so our brush is no longer in the device context when it
    // is deleted.
    sv::SelectObject(dc, sv::GetStockObject(sv::WHITE_BRUSH));
    sv::DeleteObject(brush);
    sv::DeleteDC(dc);
    const uint32_t* p = reference.Pixels();
    EXPECT_EQ(Pixels(), std::vector<uint32_t>(p, p + 640 * 480));
    EXPECT_GT(LitPixels(), 0);
}

// The angle is a 16-bit word: past 32767 it wraps negative, and the degree table is read at
// the absolute value. A wide area and a slow fall give a circle time to wrap.
TEST_F(BlackHoleTest, AWrappedAngleIsReadByItsAbsoluteValue) {
    // The surface and the Init/DisplaySize calls are set up by hand instead of through Start. That
    // lets the generator be given a 32000 × 200 area on a 64 × 48 framebuffer, which makes odd
    // channels start at radius 16000 around the centre (16000, 100).
    surface_ = std::make_unique<sv::Framebuffer>(64, 48);
    dc_ = sv::CreateSurfaceDC(surface_.get());
    BLKHOLE_INIT();
    BLKHOLE_DISPLAYSIZE(32000, 200, Dc());
    Spin()[1] = 60;
    Gravity()[1] = 1;
    On(1, 20);  // radius 16000, angle 135
    // After 543 steps the angle is 135 + 60 · 543 = 32715 and the radius is 16000 − 543 = 15457.
    // Since 32715 mod 360 = 315, the cosine read is 7071.
    Idle(543);
    EXPECT_EQ(Slot(1, 20).words[kAngle], 32715);  // entry 315
    EXPECT_EQ(Slot(1, 20).words[kX], 16000 + 15457 * 7071 / 10000);
    // Step 544 is the one that wraps the angle and takes the radius to 15456.
    Idle();
    // 135 + 60 · 544 = 32775 wraps to −32761, read at entry 32761 mod 360 = 1: (9998, 174).
    EXPECT_EQ(Slot(1, 20).words[kAngle], -32761);
    EXPECT_EQ(Slot(1, 20).words[kRadius], 15456);
    EXPECT_EQ(Slot(1, 20).words[kX], 16000 + 15452);  // 15456 · 9998 needs 32 bits
    EXPECT_EQ(Slot(1, 20).words[kY], 100 - 268);
}

// Gravity 60 on an even channel gives radii 180, 120, 60 and then 0. NoteOff leaves the circle
// running. A NoteOn on a slot that is still active leaves its words untouched.
TEST_F(BlackHoleTest, NotesOffDoNotStopCirclesAndARepeatedNoteWaitsForTheFall) {
    Start(640, 480);
    Gravity()[2] = 60;
    On(2, 50);  // radius 240: falls in on the 4th step (240 − 4 · 60 = 0)
    const sv::NoteSlot started = Slot(2, 50);
    Off(2, 50);
    EXPECT_TRUE(Slot(2, 50).IsActive());
    Idle();
    const sv::NoteSlot moved = Slot(2, 50);
    On(2, 50);
    EXPECT_EQ(Slot(2, 50).words, moved.words);
    Idle(3);
    EXPECT_FALSE(Slot(2, 50).IsActive());
    // Every drawing was XOR-erased before the fall, so the screen is black again.
    EXPECT_EQ(LitPixels(), 0);
    On(2, 50);
    // The repeated note starts exactly as the first did. Its starting words depend on the channel,
    // the note and the settings, not on what came before.
    EXPECT_EQ(Slot(2, 50).words, started.words);
}

// AllNotesOff frees every slot without erasing anything, so the circles stay on screen. The Idle
// afterwards finds no active slot and draws nothing.
TEST_F(BlackHoleTest, AllNotesOffForgetsWithoutDrawing) {
    Start(640, 480);
    On(0, 60);
    On(3, 30);
    const std::vector<uint32_t> drawn = Pixels();
    BLKHOLE_ALLNOTESOFF(Dc());
    EXPECT_EQ(Pixels(), drawn);
    EXPECT_EQ(ActiveSlots(), 0);
    Idle();
    EXPECT_EQ(Pixels(), drawn);
}

TEST_F(BlackHoleTest, ANewObjectSizeAppliesToLaterCirclesOnly) {
    Start(640, 480);
    On(4, 64);
    // Selector 5 picks channel 4, and 0x75 raises its object size by one. Circles already running
    // keep the size they were given at their NoteOn.
    ASSERT_EQ(Key(5, 0x75), 1);
    On(4, 65);
    EXPECT_EQ(Slot(4, 64).words[kSize], 10);
    EXPECT_EQ(Slot(4, 65).words[kSize], 11);
    // At the default gravity a 240 circle is gone after 77 steps, so 80 Idles end both circles.
    Idle(80);
    EXPECT_EQ(ActiveSlots(), 0);
    EXPECT_EQ(LitPixels(), 0);
}

// Init makes one brush per channel colour, 16 in all. A second Init replaces them instead of
// adding more, and DeInit deletes them.
TEST_F(BlackHoleTest, InitMakesTheBrushesAndDeInitDeletesThem) {
    const int baseline = sv::LiveObjectCount();
    dirs_.Write("Colors", "random", "1");
    BLKHOLE_INIT();
    EXPECT_EQ(sv::LiveObjectCount(), baseline + 16);
    for (int i = 0; i < 16; ++i) {
        const sv::ObjectInfo brush = sv::DescribeObject(sv::BlackHoleBrushes()[i]);
        EXPECT_EQ(brush.kind, sv::ObjectInfo::Kind::Brush);
        EXPECT_EQ(brush.colour, sv::ChannelColors()[i]);
    }
    BLKHOLE_INIT();  // again without DeInit: the first brushes go
    EXPECT_EQ(sv::LiveObjectCount(), baseline + 16);
    BLKHOLE_DEINIT();
    EXPECT_EQ(sv::LiveObjectCount(), baseline);
    Start(640, 480);
    // A DisplaySize with device context 0 creates no further objects.
    BLKHOLE_DISPLAYSIZE(320, 200, 0);
    EXPECT_EQ(sv::LiveObjectCount(), baseline + 16);
    Stop();
    EXPECT_EQ(sv::LiveObjectCount(), baseline);
}

TEST_F(BlackHoleTest, KeysChangeOnlyTheSelectedChannels) {
    Start(64, 48);
    // 0x71 toggles the erase flags. 0x72–0x77 step spin, object size and gravity down and up,
    // within 1–60, 5–60 and 1–60. Every other code returns 0.
    CheckKeyTable(sv::kBlackHole, sv::BlackHoleEraseToggles(),
                  {{0x71, svtest::kToggleKey},
                   {0x72, 0, -1, 1, 60},
                   {0x73, 0, 1, 1, 60},
                   {0x74, 1, -1, 5, 60},
                   {0x75, 1, 1, 5, 60},
                   {0x76, 2, -1, 1, 60},
                   {0x77, 2, 1, 1, 60}});
}

TEST_F(BlackHoleTest, KeySteppingStopsAtTheRanges) {
    Start(64, 48);
    Spin()[15] = 1;
    ObjectSize()[15] = 5;
    Gravity()[15] = 1;
    // Selector 16 picks channel 15. A step that would leave the range leaves the value at its
    // limit.
    Key(16, 0x72);
    Key(16, 0x74);
    Key(16, 0x76);
    EXPECT_EQ(Spin()[15], 1);
    EXPECT_EQ(ObjectSize()[15], 5);
    EXPECT_EQ(Gravity()[15], 1);
    Spin()[15] = 60;
    ObjectSize()[15] = 60;
    Gravity()[15] = 60;
    Key(16, 0x73);
    Key(16, 0x75);
    Key(16, 0x77);
    EXPECT_EQ(Spin()[15], 60);
    EXPECT_EQ(ObjectSize()[15], 60);
    EXPECT_EQ(Gravity()[15], 60);
}

TEST_F(BlackHoleTest, RandomShowWithEraseOnEndsBlack) {
    // The keys include 0x78, 0x7F and 0x10, which the key table leaves unhandled. After all the
    // notes end, every slot must be idle and the screen black at each of the three sizes.
    RandomShowEndsBlack({.seed = 5150,
                         .steps = 2000,
                         .sizes = {{200, 150}, {97, 60}, {320, 241}},
                         .keys = {0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x7F, 0x10},
                         .idleBurst = 10,
                         .resize = svtest::ShowResize::Any,
                         .liveObjects = ActiveSlots});
}

TEST_F(BlackHoleTest, ThePluginExportsTheNineEntryPoints) {
    // Library 1 must export the nine entry points under the mixed-case prefix BlkHole_.
    CheckPlugin(1, sv::kBlackHole, "BlkHole_");
}

}  // namespace
