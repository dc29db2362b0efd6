// Color Cube driven through its entry points on the framebuffer of a host window titled
// "SONOVIS".
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "generators2/ColorCube.h"
#include "generators2/Generators2.h"
#include "generators2/PaletteCycle.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageExports.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "platform/draw/Gdi.h"
#include "platform/window/Dialogs.h"
#include "tests/generators/PaletteHarness.h"

// Declares the CYCLE_ entry points that these tests call directly.
SV_DECLARE_GENERATOR_EXPORTS(CYCLE_);

namespace {

// The cycling palette has 100 entries. PaletteNow reads all of them, and the phase wraps modulo
// 100, so phase 99 plus one step gives 0.
constexpr int kEntries = 100;
// The text expected in the message box when DisplaySize is given a device context without palette
// support.
constexpr const char* kNotice =
    "You must install a 256 color video device driver in order to use this Image Generator.  "
    "Refer to the Trouble Shooting section in the on-line help.";

using Entries = std::array<sv::PaletteEntry, kEntries>;

class ColorCubeTest : public svtest::PaletteHarness {
  protected:
    ColorCubeTest() : PaletteHarness(SVTEST_ENTRY_POINTS(CYCLE_)) {}

    // The seed is reset to (0, 0) before and after each test. A seed set by one test, such as 4242
    // below, then cannot reach the next.
    void SetUp() override {
        IMAGE_SETSEED(0, 0);
        PaletteHarness::SetUp();
    }
    void TearDown() override {
        PaletteHarness::TearDown();
        IMAGE_SETSEED(0, 0);
    }

    // Every note is note 60 at velocity 100. Only the channel matters here, since the channel
    // chooses the cycle speed.
    void On(int channel) { CYCLE_NOTEON(Dc(), static_cast<int16_t>(channel), 60, 100); }

    static sv::PaletteCycle& Cycle() { return sv::ColorCubePalette(); }
    static sv::ChannelValues& CycleSpeed() { return sv::SettingsOf(sv::kColorCube).values[0]; }
    // Reads the 100 entries straight from the generator's palette. All 100 must be returned.
    static Entries PaletteNow() {
        Entries entries{};
        EXPECT_EQ(sv::GetPaletteEntries(Cycle().Handle(), 0, kEntries, entries.data()), kEntries);
        return entries;
    }
    // Overwrites the random colour factors, so that a test knows the band's colours.
    static void SetFactors(float red, float green, float blue) {
        Cycle().Factors() = {red, green, blue};
    }
};

// The outline count is trunc(width × 0.156). Outline k is a rectangle from (cx − k, cy − k) to (cx
// + k, cy + k), drawn with a one-pixel pen of palette index k and a hollow stock brush. A 6-wide
// area gives trunc(0.936), which is 0 outlines.
TEST_F(ColorCubeTest, SquareHasOneOutlinePerPaletteEntryCentredInTheArea) {
    struct Case {
        int width;
        int height;
        int outlines;
    };
    // trunc(width × 0.156): 640 gives 99.84 → 99, 642 gives 100.15 → 100.
    const Case cases[] = {{640, 480, 99}, {642, 480, 100}, {100, 60, 15}, {6, 6, 0}};
    for (const Case& c : cases) {
        Start(c.width, c.height);
        svtest::CallRecorder recorder;
        sv::SetDrawRecorder(host_.Dc(), &recorder);
        // The count is taken after Start, so every pen the first NoteOn makes must be gone when it
        // returns.
        const int liveBefore = sv::LiveObjectCount();
        On(0);
        sv::SetDrawRecorder(host_.Dc(), nullptr);

        ASSERT_EQ(static_cast<int>(recorder.calls.size()), c.outlines) << c.width;
        const int cx = c.width / 2;
        const int cy = c.height / 2;
        for (int k = 0; k < c.outlines; ++k) {
            const sv::DrawCall& call = recorder.calls[static_cast<size_t>(k)];
            EXPECT_EQ(call.kind, sv::DrawCall::Kind::Rectangle);
            EXPECT_EQ(call.rop, sv::R2_XORPEN);
            EXPECT_EQ(call.points, (std::vector<sv::Point>{{cx - k, cy - k}, {cx + k, cy + k}}));
            EXPECT_EQ(recorder.pens[k].width, 1);
            EXPECT_EQ(recorder.pens[k].colour, sv::PALETTEINDEX(static_cast<uint16_t>(k)));
            EXPECT_TRUE(recorder.brushes[k].stock && recorder.brushes[k].hollow);
        }
        // Every pen was deleted and the stock black pen is selected again.
        EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
        EXPECT_EQ(sv::SelectObject(host_.Dc(), sv::GetStockObject(sv::WHITE_PEN)),
                  sv::GetStockObject(sv::BLACK_PEN));
        // The rings fill a square of 2(n − 1) pixels without gaps or overlaps.
        const int side = c.outlines > 1 ? 2 * (c.outlines - 1) : 0;
        // The right and bottom edges are exclusive, so ring k covers cx − k to cx + k − 1. For
        // 640: 99 outlines, side 196, 38416 lit pixels, and XOR never cancels because the rings
        // never touch the same pixel.
        EXPECT_EQ(host_.LitPixels(), side * side) << c.width;
    }
}

TEST_F(ColorCubeTest, EachRingShowsItsOwnPaletteEntry) {
    Start(640, 480);
    On(0);
    // Each ring is checked on its left edge, its bottom-right corner and its top edge. Ring 99
    // does not exist, so x = 221 stays black.
    for (int k = 1; k < 99; ++k) {
        const uint32_t ring = sv::PALETTEINDEX(static_cast<uint16_t>(k));
        ASSERT_EQ(host_.Surface().At(320 - k, 240), ring) << k;
        ASSERT_EQ(host_.Surface().At(320 + k - 1, 240 + k - 1), ring) << k;
        ASSERT_EQ(host_.Surface().At(320, 240 - k), ring) << k;
    }
    EXPECT_EQ(host_.Surface().At(320 - 99, 240), 0u);
    // The palette is the one the window is shown through.
    EXPECT_EQ(host_.Surface().RealisedPalette(), Cycle().Handle());
}

TEST_F(ColorCubeTest, RingsBeyondThePaletteShowEntryZero) {
    // 1280 × 0.156 = 199.68 gives 199 outlines, up to index 198.
    Start(1280, 200);  // 199 outlines
    On(0);
    SetFactors(1.0f, 2.0f, 0.5f);
    Cycle().SetPhase(95);  // band entry 5 lands on entry 0
    On(0);                 // 3 steps: the last one starts at phase 97
    const uint32_t entryZero = svtest::ShownEntry(PaletteNow()[0]);
    ASSERT_NE(entryZero, 0u);
    // Rings 150 and 198 lie beyond the 100 entries and show entry 0. Ring 99 shows entry 99.
    // entryZero must not be black, so that these checks can tell a lit ring from an empty pixel.
    EXPECT_EQ(host_.Shown(640 - 150, 100), entryZero);
    EXPECT_EQ(host_.Shown(640 - 198, 100), entryZero);
    EXPECT_EQ(host_.Shown(640 - 99, 100), svtest::ShownEntry(PaletteNow()[99]));
}

// cyclespeed2 to cyclespeed5 set channels 1 to 4. Channel 0 keeps its default speed, which steps
// 3.
TEST_F(ColorCubeTest, FirstNoteOnlyDrawsAndLaterNotesStepTheBand) {
    dirs_.Write("Color Cube", "cyclespeed2", "1");
    dirs_.Write("Color Cube", "cyclespeed3", "0");
    dirs_.Write("Color Cube", "cyclespeed4", "-5");
    dirs_.Write("Color Cube", "cyclespeed5", "50");
    Start(64, 48);
    SetFactors(1.0f, 1.0f, 1.0f);
    const Entries black = PaletteNow();
    // The first note only draws. The phase stays 0 and every entry stays black and PC_RESERVED.
    On(0);
    EXPECT_EQ(Cycle().Phase(), 0);
    for (const sv::PaletteEntry& entry : PaletteNow()) {
        EXPECT_EQ(svtest::ShownEntry(entry), 0u);
        EXPECT_EQ(entry.flags, sv::PC_RESERVED);
    }
    struct Step {
        int channel;
        int phase;
    };
    // Speeds 1 and 50 step the phase. Speeds 0 and −5 leave it alone. Speed 50 from 54 wraps: 104
    // mod 100 = 4.
    const Step steps[] = {{0, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 54}, {4, 4}};
    for (const Step& step : steps) {
        On(step.channel);
        EXPECT_EQ(Cycle().Phase(), step.phase) << "channel " << step.channel;
    }
    EXPECT_NE(svtest::ShownEntry(PaletteNow()[10]), svtest::ShownEntry(black[10]));
    // Phase 99 and one step give phase 0.
    Cycle().SetPhase(99);
    On(1);
    EXPECT_EQ(Cycle().Phase(), 0);
}

TEST_F(ColorCubeTest, BandAtPhase70WrapsThroughEntryZero) {
    Start(64, 48);
    On(0);
    SetFactors(1.0f, 1.0f, 1.0f);
    Cycle().SetPhase(70);
    // One step writes the band from the phase it starts at, 70, and then moves the phase on to 71.
    Cycle().Steps(1);
    EXPECT_EQ(Cycle().Phase(), 71);
    const Entries entries = PaletteNow();
    for (int i = 0; i < kEntries; ++i) {
        // Band entry j sits at (70 + j) mod 100: grey 4j over 70..99 and 0..29.
        const int j = (i - 70 + kEntries) % kEntries;
        const int grey = j < 60 ? 4 * j : 0;
        EXPECT_EQ(entries[i].red, grey) << i;
        EXPECT_EQ(entries[i].green, grey) << i;
        EXPECT_EQ(entries[i].blue, grey) << i;
        EXPECT_EQ(entries[i].flags, sv::PC_RESERVED) << i;
    }
    // Entry 29 is band entry 59: 4 · 59 = 236. Entry 30 is band entry 60, which is beyond the 60
    // lit entries, so it is 0.
    EXPECT_EQ(entries[29].red, 236);
    EXPECT_EQ(entries[30].red, 0);
}

TEST_F(ColorCubeTest, BandKeepsTheLow8BitsOfTheTruncatedExactProduct) {
    Start(64, 48);
    On(0);
    // 2.99 × 236 = 705.6 → 705 → 193; 0.29f × 100 is 28.99999… → 28 (a float product
    // would round it to 29); 8.48 × 236 = 2001.3 → 2001 → 209.
    SetFactors(2.99f, 0.29f, 8.48f);
    Cycle().SetPhase(0);
    Cycle().Steps(1);
    const Entries entries = PaletteNow();
    // At phase 0, entry i is band entry i with grey 4i: entry 59 has 236, entry 25 has 100 and
    // entry 1 has 4.
    EXPECT_EQ(entries[59].red, 193);
    EXPECT_EQ(entries[25].green, 28);
    EXPECT_EQ(entries[59].blue, 209);
    EXPECT_EQ(entries[0].red, 0);
    EXPECT_EQ(entries[1].blue, 33);  // 4 × 8.48 = 33.9
    EXPECT_EQ(entries[60].blue, 0);
}

TEST_F(ColorCubeTest, InitAndIdleDrawTheirRandomNumbersInOrder) {
    // The test replays the draws itself. Init draws a threshold of 10 + ScaledRandom(30) and three
    // factors of ScaledRandom(300) / 100. A renewal draws a new threshold, a base of
    // ScaledRandom(800) and three factors of (ScaledRandom(base) + 50) / 100.
    IMAGE_SETSEED(4242, 1);
    Start(64, 48);
    sv::SeedImageRandomWith(4242);
    const int16_t threshold = static_cast<int16_t>(10 + sv::ScaledRandom(30));
    float start[3];
    for (float& factor : start) {
        factor = static_cast<float>(sv::ScaledRandom(300)) / 100.0f;
    }
    const int16_t renewedThreshold = static_cast<int16_t>(10 + sv::ScaledRandom(30));
    const int32_t base = sv::ScaledRandom(800);
    float renewed[3];
    for (float& factor : renewed) {
        factor = static_cast<float>(sv::ScaledRandom(base) + 50) / 100.0f;
    }
    // The test shares the plug-in's generator: put it back where Init left it.
    sv::SeedImageRandomWith(4242);
    // Init made four draws, so the shared generator is moved past four numbers.
    for (int n = 0; n < 4; ++n) {
        sv::ImageRandom();
    }

    EXPECT_EQ(sv::ColorCube().threshold, threshold);
    EXPECT_GE(threshold, 10);
    EXPECT_LE(threshold, 39);
    EXPECT_EQ(Cycle().Factors().red, start[0]);
    EXPECT_EQ(Cycle().Factors().green, start[1]);
    EXPECT_EQ(Cycle().Factors().blue, start[2]);

    // Threshold notes are not enough; one more is, and only Idle renews the factors.
    for (int n = 0; n < threshold; ++n) {
        On(n % 16);
    }
    CYCLE_IDLE(Dc());
    EXPECT_EQ(Cycle().Factors().red, start[0]);
    EXPECT_EQ(sv::ColorCube().noteCount, threshold);
    On(0);
    EXPECT_EQ(Cycle().Factors().red, start[0]);
    CYCLE_IDLE(Dc());
    EXPECT_EQ(sv::ColorCube().noteCount, 0);
    EXPECT_EQ(sv::ColorCube().threshold, renewedThreshold);
    EXPECT_EQ(Cycle().Factors().red, renewed[0]);
    EXPECT_EQ(Cycle().Factors().green, renewed[1]);
    EXPECT_EQ(Cycle().Factors().blue, renewed[2]);
}

TEST_F(ColorCubeTest, FactorsStayWithinTheirRanges) {
    // Forty seeds are tried. The starting factors lie within 0–2.99 and are whole hundredths. A
    // note count of 100 is above any threshold up to 39, so the next Idle must renew, and the
    // renewed factors lie within 0.5–8.48.
    for (int round = 0; round < 40; ++round) {
        IMAGE_SETSEED(static_cast<uint32_t>(round), 1);
        Start(16, 16);
        // f is a reference, so after Idle it reads the renewed factors.
        const sv::ColourFactors& f = Cycle().Factors();
        for (float factor : {f.red, f.green, f.blue}) {
            EXPECT_GE(factor, 0.0f);
            EXPECT_LE(factor, 2.99f);
            EXPECT_EQ(factor, static_cast<float>(static_cast<int>(factor * 100 + 0.5f)) / 100.0f);
        }
        sv::ColorCube().noteCount = 100;
        CYCLE_IDLE(Dc());
        for (float factor : {f.red, f.green, f.blue}) {
            EXPECT_GE(factor, 0.5f);
            EXPECT_LE(factor, 8.48f);
        }
    }
}

TEST_F(ColorCubeTest, AfterTheSquareNothingIsDrawnAgain) {
    Start(160, 120);
    On(0);
    const std::vector<uint32_t> square = host_.Pixels();
    svtest::CallRecorder recorder;
    sv::SetDrawRecorder(host_.Dc(), &recorder);
    std::mt19937 random(77);
    // 3000 random notes, note offs, idles, keys 0x71–0x7F for selectors 0–16, and colour
    // assignments. None of them may draw once the square is there.
    for (int step = 0; step < 3000; ++step) {
        const int channel = static_cast<int>(random() % 16);
        switch (random() % 5) {
            case 0:
            case 1:
                On(channel);
                break;
            case 2:
                CYCLE_NOTEOFF(Dc(), static_cast<int16_t>(channel), 60);
                break;
            case 3:
                CYCLE_IDLE(Dc());
                break;
            default:
                CYCLE_KEY(static_cast<int16_t>((random() % 17) << 8 | (0x71 + random() % 15)));
                CYCLE_ASSIGNCOLORS(static_cast<int16_t>(random() % 17));
                break;
        }
    }
    sv::SetDrawRecorder(host_.Dc(), nullptr);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(host_.Pixels(), square);
}

TEST_F(ColorCubeTest, AllNotesOffAndARepaintThenTheNextNoteRedrawsTheSame) {
    Start(200, 150);
    On(0);
    On(1);
    On(2);
    const std::vector<uint32_t> before = host_.Pixels();
    const Entries palette = PaletteNow();
    const int16_t phase = Cycle().Phase();

    // The state is now as the host leaves it after a repaint: black pixels and the default palette
    // realised.
    CYCLE_ALLNOTESOFF(Dc());
    EXPECT_EQ(host_.Pixels(), before);  // AllNotesOff draws nothing
    // The host repaints black, and meanwhile the default palette was realised.
    host_.FillBlack();
    sv::SelectPalette(host_.Dc(), sv::GetStockObject(sv::DEFAULT_PALETTE), false);
    sv::RealizePalette(host_.Dc());
    // The next note redraws the same square and realises the cycle's palette again without
    // stepping, so the phase and the entries are unchanged.
    On(5);
    EXPECT_EQ(host_.Pixels(), before);
    EXPECT_EQ(Cycle().Phase(), phase);
    EXPECT_EQ(host_.Surface().RealisedPalette(), Cycle().Handle());
    const Entries after = PaletteNow();
    for (int i = 0; i < kEntries; ++i) {
        EXPECT_EQ(svtest::ShownEntry(after[i]), svtest::ShownEntry(palette[i])) << i;
    }
    On(5);
    // The following note on channel 5 steps again, by the default 3.
    EXPECT_EQ(Cycle().Phase(), (phase + 3) % kEntries);
}

TEST_F(ColorCubeTest, ASizeChangeWithoutDeviceContextWaitsForTheNextRedraw) {
    Start(640, 480);
    On(0);
    On(0);
    const sv::GdiHandle palette = Cycle().Handle();
    const int16_t phase = Cycle().Phase();
    const std::vector<uint32_t> before = host_.Pixels();
    // A size change with no device context keeps the palette and the phase. The note after it
    // draws nothing new.
    CYCLE_DISPLAYSIZE(320, 240, 0);
    EXPECT_EQ(Cycle().Handle(), palette);
    EXPECT_EQ(Cycle().Phase(), phase);
    On(0);
    EXPECT_EQ(host_.Pixels(), before);
    CYCLE_ALLNOTESOFF(Dc());
    host_.FillBlack();
    On(0);
    // The new size shows only at the redraw after AllNotesOff and a repaint: 320 × 0.156 = 49.92
    // gives 49 outlines around the centre (160, 120).
    const int side = 2 * (49 - 1);  // 320 × 0.156 = 49.9
    EXPECT_EQ(host_.LitPixels(), side * side);
    EXPECT_EQ(host_.Surface().At(160 - 48, 120), sv::PALETTEINDEX(48));
}

TEST_F(ColorCubeTest, KeysChangeOnlyTheSelectedChannelsCycleSpeed) {
    Start(16, 16);
    // No erase toggles: the square is drawn once and never erased.
    CheckKeyTable(sv::kColorCube, nullptr, {{0x72, 0, -1, 1, 50}, {0x73, 0, 1, 1, 50}});
}

TEST_F(ColorCubeTest, KeysKeepCycleSpeedWithin1To50) {
    Start(16, 16);
    CycleSpeed().fill(50);
    CycleSpeed()[2] = 49;
    // 0x0373 is selector 3 with code 0x73, which raises channel 2 from 49 to 50. The second press
    // stays at 50.
    EXPECT_EQ(CYCLE_KEY(0x0373), 1);
    EXPECT_EQ(CycleSpeed()[2], 50);
    EXPECT_EQ(CYCLE_KEY(0x0373), 1);
    EXPECT_EQ(CycleSpeed()[2], 50);
    CycleSpeed().fill(1);
    CycleSpeed()[7] = 0;  // from image.ini: pulled into the range by the next step
    // Selector 0 steps every channel down. Channels at 1 stay at 1, and channel 7 at 0 is clamped
    // up to 1.
    EXPECT_EQ(CYCLE_KEY(0x0072), 1);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(CycleSpeed()[c], 1) << c;
    }
}

TEST_F(ColorCubeTest, NoticeForADisplayWithoutPalettesIsOwnedByTheHostWindow) {
    sv::Framebuffer plain(64, 48);
    // A framebuffer device context created with false, which stands for a display without
    // palettes.
    const sv::DcHandle plainDc = sv::CreateSurfaceDC(&plain, false);
    ASSERT_NE(plainDc, 0);
    host_.Resize(64, 48);
    sv::ClearMessageBoxLog();
    CYCLE_INIT();
    CYCLE_DISPLAYSIZE(64, 48, static_cast<int16_t>(plainDc));
    started_ = true;
    // Neither the size change without a device context nor the DisplaySize on the palette context
    // shows a notice. The single notice comes from the plain context.
    CYCLE_DISPLAYSIZE(80, 60, 0);  // a size change has no device context to ask
    CYCLE_DISPLAYSIZE(64, 48, Dc());
    const std::vector<sv::ShownMessageBox> shown = sv::MessageBoxLog();
    ASSERT_EQ(shown.size(), 1u);
    // The notice is owned by the window titled SONOVIS, found by its title.
    EXPECT_EQ(shown[0].owner, host_.Window());
    EXPECT_EQ(shown[0].text, kNotice);
    EXPECT_EQ(shown[0].caption, "SONOVIS Notification");
    EXPECT_EQ(shown[0].style, sv::MB_OK | sv::MB_ICONSTOP);
    EXPECT_TRUE(shown[0].dialogStyle);
    // The generator goes on as on a palette display.
    CYCLE_DISPLAYSIZE(64, 48, static_cast<int16_t>(plainDc));
    EXPECT_NE(Cycle().Handle(), 0);
    CYCLE_NOTEON(static_cast<int16_t>(plainDc), 0, 60, 100);
    // On the plain display the generator still draws: ring 5 sits at x = 32 − 5 in palette index
    // 5.
    EXPECT_EQ(plain.At(32 - 5, 24), sv::PALETTEINDEX(5));
    CYCLE_DEINIT();
    started_ = false;
    sv::DeleteDC(plainDc);
    sv::ClearMessageBoxLog();
}

TEST_F(ColorCubeTest, NoNoticeWithoutAWindowTitledSonovis) {
    // Once the host window is closed there is no window titled SONOVIS, so no notice can be shown.
    // The note still draws.
    host_.Close();
    sv::Framebuffer plain(64, 48);
    const sv::DcHandle plainDc = sv::CreateSurfaceDC(&plain, false);
    sv::ClearMessageBoxLog();
    const int liveBefore = sv::LiveObjectCount();
    CYCLE_INIT();
    CYCLE_DISPLAYSIZE(64, 48, static_cast<int16_t>(plainDc));
    CYCLE_NOTEON(static_cast<int16_t>(plainDc), 0, 60, 100);
    EXPECT_TRUE(sv::MessageBoxLog().empty());
    EXPECT_NE(plain.At(32 - 5, 24), 0u);
    // Without a host window DeInit only deletes its palette.
    CYCLE_DEINIT();
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
    sv::DeleteDC(plainDc);
}

TEST_F(ColorCubeTest, DeInitPutsTheDefaultPaletteBackOnTheHostWindowAndLeaksNothing) {
    const int liveBefore = sv::LiveObjectCount();
    Start(200, 150);
    On(0);
    On(3);
    // Someone else's palette is realised on the window when the generator goes.
    const sv::PaletteEntry other[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    // Another palette is realised on the window. DeInit must still put the default palette back.
    const sv::GdiHandle otherPalette = sv::CreatePalette(0x300, other, 2);
    sv::SelectPalette(host_.Dc(), otherPalette, false);
    sv::RealizePalette(host_.Dc());
    Stop();
    EXPECT_EQ(host_.Surface().RealisedPalette(), sv::GetStockObject(sv::DEFAULT_PALETTE));
    sv::DeleteObject(otherPalette);
    // The count equals the one taken before Start only once the test's own palette is deleted.
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
    // Bound again, it starts over with a new palette at phase 0.
    Start(200, 150);
    EXPECT_NE(Cycle().Handle(), 0);
    EXPECT_EQ(Cycle().Phase(), 0);
    EXPECT_EQ(sv::ColorCube().drawn, 0);
    Stop();
    EXPECT_EQ(sv::LiveObjectCount(), liveBefore);
}

TEST_F(ColorCubeTest, ThePlugInExportsTheEntryPointsUnderTheirMixedCaseNames) {
    // Library 2 must export the entry points under the mixed-case prefix Cycle_. The tests above
    // reach the same generator through its CYCLE_ names.
    CheckPlugin(2, sv::kColorCube, "Cycle_", [this] { TwoNotesDrawInTheRealisedPalette(); });
}

}  // namespace
