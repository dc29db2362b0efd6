// Spiral Carpet driven through its entry points on the framebuffer of a host window titled
// "SONOVIS", and its layout on its own.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "generators2/Generators2.h"
#include "generators2/PaletteCycle.h"
#include "generators2/SpiralCarpet.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageExports.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "platform/draw/Gdi.h"
#include "platform/window/Dialogs.h"
#include "tests/generators/PaletteHarness.h"

// Brings in the CARPET_-prefixed entry points, such as CARPET_INIT, CARPET_DISPLAYSIZE,
// CARPET_NOTEON, CARPET_NOTEOFF, CARPET_IDLE, CARPET_KEY and CARPET_ALLNOTESOFF, which every test
// below calls directly.
SV_DECLARE_GENERATOR_EXPORTS(CARPET_);

namespace {

// The cycled palette has 90 entries. Phases and indices wrap modulo this: phase 89 stepped once is
// 0, and a dot index of 90 or more is shown in entry zero.
constexpr int kEntries = 90;
// Given to IMAGE_SETSEED before each test and reseeded by Replay, so the numbers drawn by Init and
// DisplaySize can be reproduced exactly.
constexpr uint32_t kSeed = 5150;
// Random numbers Init draws (three colour factors) and DisplaySize draws (the start radius).
constexpr int kInitDraws = 3;

using Entries = std::array<sv::PaletteEntry, kEntries>;

// Compares only the position and size of two dots, which is all the layout checks below rely on.
bool SameDot(const sv::CarpetDot& a, const sv::CarpetDot& b) {
    return a.x == b.x && a.y == b.y && a.size == b.size;
}

// Binds the palette harness to the CARPET_ entry points and pins the shared random generator for
// the length of each test.
class SpiralCarpetTest : public svtest::PaletteHarness {
  protected:
    SpiralCarpetTest() : PaletteHarness(SVTEST_ENTRY_POINTS(CARPET_)) {}

    // Seeds before the base set-up runs, so everything that set-up does already draws from kSeed's
    // sequence.
    void SetUp() override {
        IMAGE_SETSEED(kSeed, 1);
        PaletteHarness::SetUp();
    }
    // The seed is reset only after the harness has torn down, so the next test does not continue
    // partway through kSeed's sequence.
    void TearDown() override {
        PaletteHarness::TearDown();
        IMAGE_SETSEED(0, 0);
    }

    // As the host binds a generator, with the first layout starting at angle 0.
    void Start(int width, int height) override {
        // Stop comes first so a second Start in one test replaces the earlier binding. startAngle
        // is zeroed because Init keeps it, so otherwise the first layout would begin wherever an
        // earlier test had left it.
        Stop();
        State().startAngle = 0;
        PaletteHarness::Start(width, height);
    }
    // Replays the random numbers drawn since Init from the fixed seed: skips `drawn` of them,
    // hands the caller the next ones, then sets the shared generator back.
    template <typename Use>
    static void Replay(int drawn, Use use) {
        // Reseeding and discarding `drawn` numbers puts the generator where the code under test
        // left it. For example, drawn = 4 skips Init's three colour factors and DisplaySize's
        // radius. After `use` has consumed the next numbers, the same rewind runs again, so the
        // generator entry point then draws those very numbers.
        sv::SeedImageRandomWith(kSeed);
        for (int n = 0; n < drawn; ++n) {
            sv::ImageRandom();
        }
        use();
        sv::SeedImageRandomWith(kSeed);
        for (int n = 0; n < drawn; ++n) {
            sv::ImageRandom();
        }
    }

    // Every note is note 60 at velocity 100, so only the channel and the start-or-end kind vary
    // between calls.
    void On(int channel = 0) { CARPET_NOTEON(Dc(), static_cast<int16_t>(channel), 60, 100); }
    void Off(int channel = 0) { CARPET_NOTEOFF(Dc(), static_cast<int16_t>(channel), 60); }

    // Both return the generator's live state by reference. Tests write its fields directly to set
    // up cases, and those writes persist until Init or a later write.
    static sv::SpiralCarpetState& State() { return sv::SpiralCarpet(); }
    static sv::PaletteCycle& Cycle() { return sv::SpiralCarpetPalette(); }
    static sv::ChannelValues& CycleSpeed() { return sv::SettingsOf(sv::kSpiralCarpet).values[0]; }
    static Entries PaletteNow() {
        Entries entries{};
        // Reads all 90 entries of the cycle's palette. The expectation fails if fewer come back,
        // and any unread entries stay zeroed.
        EXPECT_EQ(sv::GetPaletteEntries(Cycle().Handle(), 0, kEntries, entries.data()), kEntries);
        return entries;
    }

    // What the window should hold: dots 0 .. count − 1 of the current layout, each an XOR
    // ellipse in its palette entry, on black.
    std::vector<uint32_t> Expected(int count) const {
        // Redraws the expected picture from scratch: a black framebuffer of the window's size, XOR
        // mode and a hollow stock pen, with one PALETTEINDEX(k) brush per dot. Because XOR is
        // order-independent, overlapping dots cancel here exactly as they do in the window.
        sv::Framebuffer reference(host_.Surface().Width(), host_.Surface().Height());
        const sv::DcHandle dc = sv::CreateSurfaceDC(&reference);
        sv::SetROP2(dc, sv::R2_XORPEN);
        sv::SelectObject(dc, sv::GetStockObject(sv::NULL_PEN));
        for (int k = 0; k < count; ++k) {
            const sv::CarpetDot& dot = State().dots[k];
            const sv::GdiHandle brush =
                sv::CreateSolidBrush(sv::PALETTEINDEX(static_cast<uint16_t>(k)));
            sv::SelectObject(dc, brush);
            sv::Ellipse(dc, dot.x, dot.y, dot.x + dot.size, dot.y + dot.size);
            // The brush is deselected before it is deleted, so the DC never holds a deleted
            // handle.
            sv::SelectObject(dc, sv::GetStockObject(sv::WHITE_BRUSH));
            sv::DeleteObject(brush);
        }
        sv::DeleteDC(dc);
        const uint32_t* p = reference.Pixels();
        // Copies the pixels row by row, Width × Height values, to match the layout of
        // host_.Pixels().
        return {p, p + static_cast<size_t>(reference.Width()) * reference.Height()};
    }
    // Notes until the carpet is complete (each start and each end adds a dot).
    void Complete() {
        // Parity keeps starts and ends alternating. An even count gets a note start and an odd
        // count gets a note end, so an end is only sent after a start has added a dot. The loop
        // does nothing when the layout is already fully shown.
        while (State().shownCount < State().dotCount) {
            if (State().shownCount % 2 == 0) {
                On();
            } else {
                Off();
            }
        }
    }
};

// Default steps are size 2, radius 3 and angle 30, as Init restores them. Dots circle an origin 10
// pixels up and left of the centre, (310, 230) here. Dot 0 sits at radius 20, angle 0, so it lands
// at x 330, with size 8.
TEST_F(SpiralCarpetTest, LayoutOf640x480HoldsSixtyThreeDotsFromTheCentre) {
    sv::CarpetDot dots[sv::kMaxCarpetDots];
    ASSERT_EQ(sv::LayCarpet(640, 480, 0, 20, sv::CarpetSteps{}, dots), 63);
    EXPECT_TRUE(SameDot(dots[0], {330, 230, 8}));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(dots[i].size, 10) << i;
    }
    for (int i = 4; i <= 6; ++i) {
        EXPECT_EQ(dots[i].size, 12) << i;
    }
    // Dot 1: radius 23 at 30 degrees, (310 + 23 × 8660 / 10000, 230 + 23 × 4999 / 10000).
    EXPECT_TRUE(SameDot(dots[1], {329, 241, 10}));
    // Every dot laid must fit whole inside the area, because the layout stops before the first dot
    // that does not.
    EXPECT_TRUE(SameDot(dots[62], {413, 408, 50}));
    for (int i = 0; i < 63; ++i) {
        EXPECT_GE(dots[i].x, 0);
        EXPECT_GE(dots[i].y, 0);
        EXPECT_LE(dots[i].x + dots[i].size, 640);
        EXPECT_LE(dots[i].y + dots[i].size, 480);
    }
}

TEST_F(SpiralCarpetTest, LayoutStopsAtTheFirstDotOutsideTheArea) {
    struct Case {
        int16_t width;
        int16_t height;
        int16_t angle;
        int16_t radius;
        sv::CarpetSteps steps;
        int16_t dots;
        sv::CarpetDot first;
    };
    // The origin is (width / 2 − 10, height / 2 − 10). With width 35 that gives x 7 + 20 = 27, and
    // for height 100, y 40. In the last case the spiral never leaves the area, so its count of 150
    // marks where the layout stops by count alone.
    const Case cases[] = {
        {34, 100, 0, 20, {}, 0, {}},           // dot 0 at x 27: 27 + 8 passes 34
        {35, 100, 0, 20, {}, 1, {27, 40, 8}},  // 27 + 8 = 35 still fits
        {100, 19, 0, 20, {}, 0, {}},           // y = 9 − 10 is above the area
        {100, 20, 0, 20, {}, 1, {60, 0, 8}},   // y = 0 fits
        // 30 × (−9999) / 10000 truncates toward zero to −29.
        {100, 100, 180, 30, {}, 9, {11, 40, 8}},
        {640, 480, 0, 20, {0, 1, 10}, 150, {330, 230, 8}},  // never leaves the area
    };
    for (const Case& c : cases) {
        sv::CarpetDot dots[sv::kMaxCarpetDots];
        const int16_t count = sv::LayCarpet(c.width, c.height, c.angle, c.radius, c.steps, dots);
        EXPECT_EQ(count, c.dots) << c.width << " x " << c.height;
        // The first dot is compared only when at least one was laid.
        if (count > 0) {
            EXPECT_TRUE(SameDot(dots[0], c.first)) << c.width << " x " << c.height;
        }
    }
}

TEST_F(SpiralCarpetTest, DisplaySizeLaysTheFirstCarpetWithARandomStartRadius) {
    // Find a seed whose first number gives radius 20 (r × 20 / 32768 = 0).
    uint32_t seed = 1;
    // Searches for a seed whose first number scales to 0, so the random start radius is exactly 20
    // and the layout must equal LayCarpet's with radius 20.
    for (;; ++seed) {
        sv::SeedImageRandomWith(seed);
        if (sv::ScaledRandom(20) == 0) {
            break;
        }
    }
    host_.Resize(640, 480);
    State().startAngle = 0;
    CARPET_INIT();
    // Reseeding after Init keeps Init's own draws from consuming the chosen number, so
    // DisplaySize's radius is the seed's first.
    sv::SeedImageRandomWith(seed);
    CARPET_DISPLAYSIZE(640, 480, Dc());
    started_ = true;
    EXPECT_EQ(State().dotCount, 63);
    EXPECT_EQ(State().shownCount, 0);
    // DisplaySize laid this carpet at angle 0 and moved startAngle on by 10 for the next one.
    EXPECT_EQ(State().startAngle, 10);
    sv::CarpetDot expected[sv::kMaxCarpetDots];
    sv::LayCarpet(640, 480, 0, 20, sv::CarpetSteps{}, expected);
    for (int i = 0; i < 63; ++i) {
        ASSERT_TRUE(SameDot(State().dots[i], expected[i])) << i;
    }
    // Any start radius lies in 20..39, so dot 0 lies 20..39 pixels right of the centre.
    for (int round = 0; round < 30; ++round) {
        // The radius is 20 plus a number in 0..19, so dot 0's x lies in 310 + 20 .. 310 + 39 and
        // its y stays at the origin's 230.
        IMAGE_SETSEED(static_cast<uint32_t>(round), 1);
        Start(640, 480);
        EXPECT_GE(State().dots[0].x, 330);
        EXPECT_LE(State().dots[0].x, 349);
        EXPECT_EQ(State().dots[0].y, 230);
    }
}

TEST_F(SpiralCarpetTest, FirstNoteShowsNothingThenNoteStartsAndEndsAddDots) {
    Start(640, 480);
    // The first note only realises the palette, drawing nothing and leaving the phase at 0. Later
    // note starts each add a dot and step the colours, and note ends only add a dot.
    On();
    EXPECT_EQ(host_.LitPixels(), 0);
    EXPECT_EQ(Cycle().Phase(), 0);
    EXPECT_EQ(State().shownCount, 0);
    EXPECT_EQ(host_.Surface().RealisedPalette(), Cycle().Handle());
    On();
    EXPECT_EQ(State().shownCount, 1);
    EXPECT_EQ(host_.Pixels(), Expected(1));
    // (334, 234) lies inside dot 0, which spans 330..338, so the pixel stores palette index 0
    // rather than a colour.
    EXPECT_EQ(host_.Surface().At(334, 234), sv::PALETTEINDEX(0));
    EXPECT_EQ(Cycle().Phase(), 3);
    Off();
    EXPECT_EQ(State().shownCount, 2);
    EXPECT_EQ(Cycle().Phase(), 3);  // note ends move no colours
    for (int n = 0; n < 5; ++n) {
        On();
        Off();
    }
    // One dot plus five start-and-end pairs makes 1 + 10 = 11 further dots on top of the first
    // note, for a count of 12.
    EXPECT_EQ(State().shownCount, 12);
    EXPECT_EQ(host_.Pixels(), Expected(12));
}

// A note end before any note start has drawn leaves the count at 0 and the screen black.
TEST_F(SpiralCarpetTest, NoteOffBeforeTheFirstDrawingAddsNothing) {
    Start(640, 480);
    Off();
    EXPECT_EQ(State().shownCount, 0);
    EXPECT_EQ(host_.LitPixels(), 0);
}

TEST_F(SpiralCarpetTest, DotsAreXorEllipsesFilledWithPaletteBrushes) {
    svtest::CallRecorder recorder;
    Start(640, 480);
    On();
    const int liveBefore = sv::LiveObjectCount();
    // The recorder is attached after the first note, which draws nothing, so it sees exactly dots
    // 0, 1 and 2 from On, Off, On.
    sv::SetDrawRecorder(host_.Dc(), &recorder);
    On();
    Off();
    On();
    sv::SetDrawRecorder(host_.Dc(), nullptr);
    ASSERT_EQ(recorder.calls.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const sv::CarpetDot& dot = State().dots[k];
        EXPECT_EQ(recorder.calls[k].kind, sv::DrawCall::Kind::Ellipse);
        EXPECT_EQ(recorder.calls[k].rop, sv::R2_XORPEN);
        EXPECT_EQ(recorder.calls[k].points,
                  (std::vector<sv::Point>{{dot.x, dot.y}, {dot.x + dot.size, dot.y + dot.size}}));
        EXPECT_TRUE(recorder.pens[k].stock && recorder.pens[k].hollow);
        EXPECT_EQ(recorder.brushes[k].kind, sv::ObjectInfo::Kind::Brush);
        EXPECT_FALSE(recorder.brushes[k].stock);
        EXPECT_EQ(recorder.brushes[k].colour, sv::PALETTEINDEX(static_cast<uint16_t>(k)));
    }
    // Each dot's brush is made and deleted within the call, so the live object count is unchanged.
    // The stock black brush is left selected afterwards.
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
    EXPECT_EQ(sv::SelectObject(host_.Dc(), sv::GetStockObject(sv::WHITE_BRUSH)),
              sv::GetStockObject(sv::BLACK_BRUSH));
}

TEST_F(SpiralCarpetTest, BandCoversTheWholePaletteAndLiftsDarkComponents) {
    Start(64, 48);
    // Red 0 gives 100 everywhere; green 1.0 gives 2j, lifted below 100; blue 2.99 at j 89
    // gives trunc(532.2) = 532, of which the low 8 bits are 20.
    Cycle().Factors() = {0.0f, 1.0f, 2.99f};
    Cycle().SetPhase(70);
    Cycle().Steps(1);
    EXPECT_EQ(Cycle().Phase(), 71);
    const Entries entries = PaletteNow();
    for (int i = 0; i < kEntries; ++i) {
        // Entry i holds band position j = (i − 70) mod 90. For example, entry 0 is j 20 and entry
        // 69 is j 89.
        const int j = (i - 70 + kEntries) % kEntries;
        EXPECT_EQ(entries[i].red, 100) << i;
        EXPECT_EQ(entries[i].green, 2 * j < 100 ? 2 * j + 100 : 2 * j) << i;
        EXPECT_EQ(entries[i].flags, sv::PC_RESERVED) << i;
    }
    EXPECT_EQ(entries[70].blue, 100);  // j 0
    EXPECT_EQ(entries[79].blue, 153);  // j 9: trunc(53.82) = 53, lifted
    EXPECT_EQ(entries[0].blue, 119);   // j 20: trunc(119.6), not lifted
    EXPECT_EQ(entries[69].blue, 20);   // j 89
    // Phase 89 and one step give phase 0.
    Cycle().SetPhase(89);
    Cycle().Steps(1);
    EXPECT_EQ(Cycle().Phase(), 0);
}

TEST_F(SpiralCarpetTest, NotesStepTheColoursByTheirChannelsCycleSpeed) {
    // Settings files count channels from 1, so cyclespeed2 belongs to channel 1. Channels 2 and 3
    // leave the phase at 7 even though one reads 0 and the other −2. Channel 0, with no value
    // written, moves it by 3.
    dirs_.Write("Spiral Carpet", "cyclespeed2", "7");
    dirs_.Write("Spiral Carpet", "cyclespeed3", "0");
    dirs_.Write("Spiral Carpet", "cyclespeed4", "-2");
    Start(640, 480);
    On(1);  // draws only
    EXPECT_EQ(Cycle().Phase(), 0);
    On(1);
    EXPECT_EQ(Cycle().Phase(), 7);
    On(2);
    On(3);
    EXPECT_EQ(Cycle().Phase(), 7);
    On(0);
    EXPECT_EQ(Cycle().Phase(), 10);
    // A complete carpet still moves the colours on every note start.
    Complete();
    const int16_t phase = Cycle().Phase();
    On(1);
    // On a complete carpet a note start still steps the colours, and the phase wraps modulo 90.
    EXPECT_EQ(Cycle().Phase(), (phase + 7) % kEntries);
}

TEST_F(SpiralCarpetTest, AfterMoreThanTwentyCountedNotesIdleLaysANewCarpet) {
    Start(640, 480);
    On();
    Complete();
    ASSERT_EQ(State().shownCount, 63);
    const std::vector<uint32_t> complete = host_.Pixels();
    // Once every dot is shown, a note end draws nothing, and noteCount starts counting from 0.
    Off();  // a complete carpet: nothing more is drawn
    EXPECT_EQ(host_.Pixels(), complete);
    EXPECT_EQ(State().noteCount, 0);

    for (int n = 0; n < 20; ++n) {
        On(n % 16);
    }
    EXPECT_EQ(State().noteCount, 20);
    EXPECT_EQ(host_.Pixels(), complete);
    // Twenty counted notes do not exceed the threshold of 20, so this idle step lays nothing new.
    CARPET_IDLE(Dc());
    EXPECT_EQ(State().shownCount, 63);

    // The new carpet's radius and colours come from the next numbers after DisplaySize's.
    int16_t radius = 0;
    sv::ColourFactors renewed;
    // Skips Init's three factors and DisplaySize's radius. Then come the new radius (20 + 0..19),
    // a base in 0..799, and three factors of (0..base − 1 + 50) / 100, in that order.
    Replay(kInitDraws + 1, [&] {
        radius = static_cast<int16_t>(20 + sv::ScaledRandom(20));
        const int32_t base = sv::ScaledRandom(800);
        renewed.red = static_cast<float>(sv::ScaledRandom(base) + 50) / 100.0f;
        renewed.green = static_cast<float>(sv::ScaledRandom(base) + 50) / 100.0f;
        renewed.blue = static_cast<float>(sv::ScaledRandom(base) + 50) / 100.0f;
    });
    On();
    EXPECT_EQ(State().noteCount, 21);
    CARPET_IDLE(Dc());
    EXPECT_EQ(State().noteCount, 0);
    EXPECT_EQ(State().threshold, 20);
    // Each renewal raises the angle step by one, here from 30 to 31. The new carpet uses
    // startAngle 10, left by DisplaySize, and moves it on to 20.
    EXPECT_EQ(State().steps.angle, 31);
    EXPECT_EQ(State().startAngle, 20);  // this carpet started at 10 degrees
    sv::CarpetDot expected[sv::kMaxCarpetDots];
    const int16_t count = sv::LayCarpet(640, 480, 10, radius, {2, 3, 31}, expected);
    ASSERT_EQ(State().dotCount, count);
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(SameDot(State().dots[i], expected[i])) << i;
    }
    // The old carpet is erased and the new one's first dot shown.
    EXPECT_EQ(State().shownCount, 1);
    // Renewal erases the old carpet and shows the new carpet's first dot.
    EXPECT_EQ(host_.Pixels(), Expected(1));
    EXPECT_EQ(Cycle().Factors().red, renewed.red);
    EXPECT_EQ(Cycle().Factors().green, renewed.green);
    EXPECT_EQ(Cycle().Factors().blue, renewed.blue);
}

TEST_F(SpiralCarpetTest, IdleLaysNoNewCarpetWhileTheScreenIsNotDrawn) {
    Start(640, 480);
    On();
    Complete();
    for (int n = 0; n < 25; ++n) {
        On();
    }
    CARPET_ALLNOTESOFF(Dc());
    // After AllNotesOff and a cleared screen, nothing counts as drawn, so even 25 counted notes do
    // not make idle lay a new carpet.
    host_.FillBlack();
    CARPET_IDLE(Dc());
    EXPECT_EQ(State().shownCount, 63);
    EXPECT_EQ(State().noteCount, 25);
    EXPECT_EQ(host_.LitPixels(), 0);
}

TEST_F(SpiralCarpetTest, StartAnglesOfSuccessiveCarpetsRunTo360AndStartAgain) {
    Start(640, 480);
    On();
    // startAngle already holds the next carpet's angle, so 10 is taken off. Setting noteCount to
    // 21 forces a renewal on each idle step. The angles run 0, 10, … 360 (37 values) and then 0
    // again.
    std::vector<int> angles{State().startAngle - 10};
    for (int n = 0; n < 38; ++n) {
        State().noteCount = 21;
        CARPET_IDLE(Dc());
        angles.push_back(State().startAngle - 10);
    }
    for (size_t i = 0; i < angles.size(); ++i) {
        EXPECT_EQ(angles[i], static_cast<int>(i % 37) * 10) << i;
    }
}

TEST_F(SpiralCarpetTest, AStepKeyWhileTheCarpetIsDrawnMakesTheNextIdleLayANewOne) {
    Start(640, 480);
    On();
    On();
    // A step key sets noteCount to 100, above the threshold. It also takes one off the angle step,
    // 30 + 3 − 1 = 32, which the renewal's +1 restores, so the laid carpet uses exactly the key's
    // change.
    EXPECT_EQ(CARPET_KEY(0x0079), 1);
    EXPECT_EQ(State().noteCount, 100);
    EXPECT_EQ(State().steps.angle, 32);
    int16_t radius = 0;
    Replay(kInitDraws + 1, [&] { radius = static_cast<int16_t>(20 + sv::ScaledRandom(20)); });
    CARPET_IDLE(Dc());
    EXPECT_EQ(State().steps.angle, 33);
    sv::CarpetDot expected[sv::kMaxCarpetDots];
    const int16_t count = sv::LayCarpet(640, 480, 10, radius, {2, 3, 33}, expected);
    ASSERT_EQ(State().dotCount, count);
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(SameDot(State().dots[i], expected[i])) << i;
    }
    EXPECT_EQ(host_.Pixels(), Expected(1));
}

TEST_F(SpiralCarpetTest, KeysChangeTheSelectedCycleSpeedsOrTheSpiralsSteps) {
    Start(64, 48);
    // The steps are the same for every channel: whatever the selector, a step key changes
    // them and makes the next idle step lay a new carpet.
    const auto resetSteps = [] {
        State().steps = {5, 10, 40};
        State().noteCount = 3;
    };
    resetSteps();
    CheckKeyTable(
        sv::kSpiralCarpet, nullptr,
        {{0x72, 0, -1, 1, 50},
         {0x73, 0, 1, 1, 50},
         {0x74, svtest::kNoChannelValue},
         {0x75, svtest::kNoChannelValue},
         {0x76, svtest::kNoChannelValue},
         {0x77, svtest::kNoChannelValue},
         {0x78, svtest::kNoChannelValue},
         {0x79, svtest::kNoChannelValue}},
        [&resetSteps](int code, int) {
            // Only the step named by the key moves. For step keys the angle also loses the one
            // that the next renewal adds back.
            const bool stepKey = code >= 0x74 && code <= 0x79;
            const sv::CarpetSteps& steps = State().steps;
            ASSERT_EQ(steps.size, 5 + (code == 0x74 ? -1 : code == 0x75 ? 1 : 0)) << code;
            ASSERT_EQ(steps.radius, 10 + (code == 0x76 ? -1 : code == 0x77 ? 1 : 0)) << code;
            const int angleChange = code == 0x78 ? -3 : code == 0x79 ? 3 : 0;
            ASSERT_EQ(steps.angle, 40 + angleChange - (stepKey ? 1 : 0)) << code;
            ASSERT_EQ(State().noteCount, stepKey ? 100 : 3) << code;
            resetSteps();
        });
}

TEST_F(SpiralCarpetTest, StepKeysStopAtTheirLimits) {
    Start(64, 48);
    struct Case {
        int16_t code;
        sv::CarpetSteps before;
        sv::CarpetSteps after;
    };
    // At a limit the size or radius holds, yet the angle still drops by one. 0x78 never takes the
    // angle below 9: 12 and 9 both end at 9. 0x79 takes 400 to 402. 0x0575 acts as 0x75 does.
    const Case cases[] = {
        {0x74, {0, 3, 30}, {0, 3, 29}},   {0x75, {10, 3, 30}, {10, 3, 29}},
        {0x76, {2, 1, 30}, {2, 1, 29}},   {0x77, {2, 20, 30}, {2, 20, 29}},
        {0x78, {2, 3, 12}, {2, 3, 9}},    {0x78, {2, 3, 9}, {2, 3, 9}},
        {0x79, {2, 3, 400}, {2, 3, 402}}, {0x0575, {9, 3, 30}, {10, 3, 29}},
    };
    for (const Case& c : cases) {
        State().steps = c.before;
        EXPECT_EQ(CARPET_KEY(c.code), 1);
        EXPECT_EQ(State().steps.size, c.after.size) << c.code;
        EXPECT_EQ(State().steps.radius, c.after.radius) << c.code;
        EXPECT_EQ(State().steps.angle, c.after.angle) << c.code;
    }
}

TEST_F(SpiralCarpetTest, InitRestoresTheStepsButKeepsTheStartAngle) {
    Start(64, 48);
    State().steps = {7, 9, 55};
    State().startAngle = 120;
    State().noteCount = 5;
    // Init puts back steps {2, 3, 30}, noteCount 0 and threshold 20, but leaves startAngle alone.
    // That is why Start zeroes it first.
    CARPET_INIT();
    EXPECT_EQ(State().steps.size, 2);
    EXPECT_EQ(State().steps.radius, 3);
    EXPECT_EQ(State().steps.angle, 30);
    EXPECT_EQ(State().noteCount, 0);
    EXPECT_EQ(State().threshold, 20);
    EXPECT_EQ(State().startAngle, 120);
}

TEST_F(SpiralCarpetTest, AllNotesOffAndARepaintThenTheNextNoteRedrawsTheSame) {
    Start(320, 240);
    On();
    for (int n = 0; n < 7; ++n) {
        On(n);
        Off(n);
    }
    const std::vector<uint32_t> before = host_.Pixels();
    const int16_t phase = Cycle().Phase();
    const int16_t shown = State().shownCount;
    ASSERT_GT(host_.LitPixels(), 0);

    // AllNotesOff leaves the picture standing. After the screen is cleared, a note end draws
    // nothing. The next note start reselects the cycle's palette and redraws the shown dots,
    // without stepping colours or adding a dot.
    CARPET_ALLNOTESOFF(Dc());
    EXPECT_EQ(host_.Pixels(), before);
    host_.FillBlack();
    Off();  // nothing is drawn on a cleared screen before the next note start
    EXPECT_EQ(host_.LitPixels(), 0);
    sv::SelectPalette(host_.Dc(), sv::GetStockObject(sv::DEFAULT_PALETTE), false);
    sv::RealizePalette(host_.Dc());
    On(4);
    EXPECT_EQ(host_.Pixels(), before);
    EXPECT_EQ(Cycle().Phase(), phase);
    EXPECT_EQ(State().shownCount, shown);
    EXPECT_EQ(host_.Surface().RealisedPalette(), Cycle().Handle());
    // And the carpet goes on growing from there.
    On(0);
    EXPECT_EQ(State().shownCount, shown + 1);
    EXPECT_EQ(host_.Pixels(), Expected(shown + 1));
}

TEST_F(SpiralCarpetTest, ACarpetWithNoDotsNeverRunsPastItsLayout) {
    // Dot 0's x is at least 15 − 10 + 20 = 25, and 25 + 8 passes 30, so no dot fits. Notes and
    // idle steps must then never move shownCount past dotCount.
    Start(30, 30);  // dot 0 does not fit
    ASSERT_EQ(State().dotCount, 0);
    On();
    for (int n = 0; n < 200; ++n) {
        On();
        Off();
        CARPET_IDLE(Dc());
    }
    EXPECT_EQ(State().shownCount, 0);
    EXPECT_EQ(State().dotCount, 0);
    EXPECT_EQ(host_.LitPixels(), 0);
}

TEST_F(SpiralCarpetTest, DotsBeyondThePaletteShowEntryZero) {
    Start(1920, 1080);
    // This area holds more dots than the palette has entries, so some pixels carry indices of 90
    // or more. Their low 16 bits are the index, and they must display as entry zero does.
    ASSERT_GT(State().dotCount, 90);
    On();
    Complete();
    Cycle().Factors() = {1.0f, 2.0f, 3.0f};
    Cycle().SetPhase(45);
    Cycle().Steps(1);
    const uint32_t entryZero = svtest::ShownEntry(PaletteNow()[0]);
    int beyond = 0;
    for (uint32_t pixel : host_.Pixels()) {
        if (sv::IsPaletteIndex(pixel) && (pixel & 0xFFFF) >= kEntries) {
            ++beyond;
            ASSERT_EQ(sv::DisplayedPixel(host_.Surface(), pixel), entryZero);
        }
    }
    EXPECT_GT(beyond, 0);
}

TEST_F(SpiralCarpetTest, NoticeForADisplayWithoutPalettesIsShownOncePerDisplaySize) {
    sv::Framebuffer plain(640, 480);
    // The plain surface's DC is made with false and stands for a display without palettes. The
    // notice is logged once, even though DisplaySize runs twice, and it is owned by the host
    // window.
    const sv::DcHandle plainDc = sv::CreateSurfaceDC(&plain, false);
    host_.Resize(640, 480);
    sv::ClearMessageBoxLog();
    CARPET_INIT();
    CARPET_DISPLAYSIZE(640, 480, static_cast<int16_t>(plainDc));
    started_ = true;
    CARPET_DISPLAYSIZE(600, 400, 0);
    const std::vector<sv::ShownMessageBox> shown = sv::MessageBoxLog();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, host_.Window());
    EXPECT_EQ(shown[0].text,
              "You must install a 256 color video device driver in order to use this Image "
              "Generator.  Refer to the Trouble Shooting section in the on-line help.");
    EXPECT_EQ(shown[0].caption, "SONOVIS Notification");
    EXPECT_EQ(shown[0].style, sv::MB_OK | sv::MB_ICONSTOP);
    EXPECT_TRUE(shown[0].dialogStyle);
    // It runs on regardless; the later size change keeps the layout.
    EXPECT_EQ(State().dotCount, 63);
    CARPET_NOTEON(static_cast<int16_t>(plainDc), 0, 60, 100);
    CARPET_NOTEON(static_cast<int16_t>(plainDc), 0, 60, 100);
    EXPECT_EQ(plain.At(State().dots[0].x + 4, State().dots[0].y + 4), sv::PALETTEINDEX(0));
    Stop();
    sv::DeleteDC(plainDc);

    // With the host window closed, no notice is logged for the plain 64 × 48 surface.
    host_.Close();
    sv::Framebuffer other(64, 48);
    const sv::DcHandle otherDc = sv::CreateSurfaceDC(&other, false);
    sv::ClearMessageBoxLog();
    CARPET_INIT();
    CARPET_DISPLAYSIZE(64, 48, static_cast<int16_t>(otherDc));
    started_ = true;
    EXPECT_TRUE(sv::MessageBoxLog().empty());
    Stop();
    sv::DeleteDC(otherDc);
}

TEST_F(SpiralCarpetTest, DeInitPutsTheDefaultPaletteBackAndLeaksNothing) {
    const int liveBefore = sv::LiveObjectCount();
    Start(320, 240);
    On();
    On();
    Off();
    const sv::PaletteEntry other[1] = {{9, 9, 9, 0}};
    const sv::GdiHandle otherPalette = sv::CreatePalette(0x300, other, 1);
    // A different palette is realised just before Stop. Stop must still leave the stock default
    // palette realised, release every object it made and clear the cycle's handle.
    sv::SelectPalette(host_.Dc(), otherPalette, false);
    sv::RealizePalette(host_.Dc());
    Stop();
    EXPECT_EQ(host_.Surface().RealisedPalette(), sv::GetStockObject(sv::DEFAULT_PALETTE));
    sv::DeleteObject(otherPalette);
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
    EXPECT_EQ(Cycle().Handle(), 0);
}

TEST_F(SpiralCarpetTest, ThePlugInExportsTheEntryPointsUnderTheirMixedCaseNames) {
    // Checks the plug-in entry points under the "Carpet_" prefix, and also runs the two-note
    // palette drawing check through them.
    CheckPlugin(2, sv::kSpiralCarpet, "Carpet_", [this] { TwoNotesDrawInTheRealisedPalette(); });
}

}  // namespace
