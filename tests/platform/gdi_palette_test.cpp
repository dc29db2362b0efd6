// Palettes: palette-index pixels shown through the realised palette, palette animation,
// the default palette and the device capabilities that announce palette support.
#include <gtest/gtest.h>

#include <vector>

#include "platform/draw/Gdi.h"
#include "tests/platform/gdi_test_canvas.h"

namespace sv {
namespace {

using test::Canvas;

// Builds an entry flagged PC_RESERVED, the flag that lets AnimatePalette change it.
constexpr PaletteEntry Reserved(uint8_t r, uint8_t g, uint8_t b) {
    return {r, g, b, PC_RESERVED};
}

// Paints pixel (x, y) with a colour, through a brush, as a generator would.
void Plot(Canvas& canvas, int x, int y, Colour colour) {
    // A fresh brush for each pixel, deleted at once, so plotting leaves no objects behind.
    const GdiHandle brush = CreateSolidBrush(colour);
    FillRect(canvas.Dc(), Rect{x, y, x + 1, y + 1}, brush);
    DeleteObject(brush);
}

std::vector<uint32_t> Displayed(const Canvas& canvas, int stride) {
    // The buffer is pre-filled with a marker so words that ConvertForDisplay skips can be seen; at
    // stride 7 on the 5-wide canvas, words 5 and 6 of each row are padding.
    std::vector<uint32_t> out(static_cast<size_t>(stride) * canvas.Surface().Height(), 0xDEADBEEF);
    ConvertForDisplay(canvas.Surface(), out.data(), stride);
    return out;
}

// Each test gets a four-entry palette whose entries 0, 1 and 3 are reserved and entry 2 is not,
// together with a 5 by 2 canvas.
class GdiPalette : public ::testing::Test {
  protected:
    void SetUp() override {
        const PaletteEntry entries[] = {
            Reserved(10, 20, 30), Reserved(40, 50, 60), {70, 80, 90, 0}, Reserved(100, 110, 120)};
        palette_ = CreatePalette(0x300, entries, 4);
        ASSERT_NE(palette_, 0);
    }
    void TearDown() override {
        // The default palette is selected and realised again before the fixture palette is
        // deleted, so the surface is not left with the fixture palette realised.
        SelectPalette(canvas_.Dc(), GetStockObject(DEFAULT_PALETTE), false);
        RealizePalette(canvas_.Dc());
        DeleteObject(palette_);
    }
    void Realise() {
        SelectPalette(canvas_.Dc(), palette_, false);
        // RealizePalette returns the number of entries realised, here all four.
        EXPECT_EQ(RealizePalette(canvas_.Dc()), 4u);
    }

    Canvas canvas_{5, 2};  // one group of four pixels and one more
    GdiHandle palette_ = 0;
};

TEST_F(GdiPalette, PixelsShowRgbReorderedAndPaletteIndexesThroughTheRealisedPalette) {
    Realise();
    // An RGB pixel is shown as 0xFF followed by red, green and blue: Rgb(0x12, 0x34, 0x56) becomes
    // 0xFF123456.
    Plot(canvas_, 0, 0, Rgb(0x12, 0x34, 0x56));
    // Entry 1 is (40, 50, 60), shown as 0xFF28323C.
    Plot(canvas_, 1, 0, PALETTEINDEX(1));
    Plot(canvas_, 2, 0, PALETTEINDEX(3));
    Plot(canvas_, 3, 0, PALETTEINDEX(4));  // beyond the palette: entry 0
    Plot(canvas_, 4, 0, PALETTEINDEX(2));
    Plot(canvas_, 0, 1, PALETTEINDEX(900));        // far beyond
    EXPECT_EQ(canvas_.At(1, 0), PALETTEINDEX(1));  // stored as drawn, resolved when shown

    const std::vector<uint32_t> shown = Displayed(canvas_, 7);
    EXPECT_EQ(shown[0], 0xFF123456u);
    EXPECT_EQ(shown[1], 0xFF28323Cu);
    // Entry 3, (100, 110, 120), gives 0xFF646E78.
    EXPECT_EQ(shown[2], 0xFF646E78u);
    EXPECT_EQ(shown[3], 0xFF0A141Eu);
    EXPECT_EQ(shown[4], 0xFF46505Au);
    EXPECT_EQ(shown[5], 0xDEADBEEFu);  // the stride's padding is left alone
    EXPECT_EQ(shown[6], 0xDEADBEEFu);
    // Word 7 is pixel (0, 1) at stride 7; index 900 shows entry 0, 0xFF0A141E.
    EXPECT_EQ(shown[7], 0xFF0A141Eu);
    // Pixel (1, 1) was never drawn; its 0 is shown as opaque black.
    EXPECT_EQ(shown[8], 0xFF000000u);
    for (int i : {0, 1, 2, 3, 4}) {
        // DisplayedPixel gives the same colour as the converted buffer, minus the 0xFF top byte.
        EXPECT_EQ(DisplayedPixel(canvas_.Surface(), canvas_.At(i, 0)), shown[i] & 0xFFFFFF);
    }
}

// Two palette colours that overlap under exclusive-or show the entry of their XORed numbers
// (1 ^ 2 = 3) and animate with it; drawing either again takes it away exactly. A palette
// colour over an RGB pixel stays the plain exclusive-or of the two.
TEST_F(GdiPalette, OverlappingPaletteColoursShowTheirXoredEntry) {
    Realise();
    SetROP2(canvas_.Dc(), R2_XORPEN);
    Plot(canvas_, 0, 0, PALETTEINDEX(1));
    // Indexes 1 and 2 overlap as index 3, so pixel 0 shows entry 3, 0xFF646E78.
    Plot(canvas_, 0, 0, PALETTEINDEX(2));
    Plot(canvas_, 1, 0, Rgb(0x12, 0x34, 0x56));
    // Over an RGB pixel the palette colour mixes as a plain exclusive-or of the raw values, as
    // checked below.
    Plot(canvas_, 1, 0, PALETTEINDEX(3));
    Plot(canvas_, 2, 0, PALETTEINDEX(3));
    Plot(canvas_, 2, 0, PALETTEINDEX(1));
    Plot(canvas_, 2, 0, PALETTEINDEX(2));  // three colours: 3 ^ 1 ^ 2 = entry 0
    EXPECT_EQ(Displayed(canvas_, 5)[0], 0xFF646E78u);
    EXPECT_EQ(canvas_.At(1, 0), (Rgb(0x12, 0x34, 0x56) ^ PALETTEINDEX(3)));
    EXPECT_EQ(Displayed(canvas_, 5)[2], 0xFF0A141Eu);

    const PaletteEntry next[] = {Reserved(7, 8, 9)};
    // Only entry 3 changes, and pixel 0, which shows entry 3, follows it without being redrawn.
    EXPECT_TRUE(AnimatePalette(palette_, 3, 1, next));
    EXPECT_EQ(Displayed(canvas_, 5)[0], 0xFF070809u);

    Plot(canvas_, 0, 0, PALETTEINDEX(1));
    // Drawing index 1 again removes it and leaves index 2 alone.
    EXPECT_EQ(canvas_.At(0, 0), PALETTEINDEX(2));
    Plot(canvas_, 0, 0, PALETTEINDEX(2));
    Plot(canvas_, 1, 0, PALETTEINDEX(3));
    // Undoing in the order 2, 1, 3, unlike the order of drawing, still brings the pixel back to 0.
    for (int index : {2, 1, 3}) {
        Plot(canvas_, 2, 0, PALETTEINDEX(static_cast<uint16_t>(index)));
    }
    EXPECT_EQ(canvas_.At(0, 0), 0u);
    EXPECT_EQ(canvas_.At(1, 0), Rgb(0x12, 0x34, 0x56));
    EXPECT_EQ(canvas_.At(2, 0), 0u);
}

// Drawing any colour twice restores every pixel, whatever mix of RGB and palette colours
// lies below, including pixels whose plain exclusive-or would look like palette pixels.
TEST(GdiPaletteXor, DrawingTwiceRestoresEveryKindOfPixel) {
    const uint32_t below[] = {0,           PALETTEINDEX(0), PALETTEINDEX(5), 0x02000005u,
                              0x02000000u, 0x00000005u,     0x00000003u,     0x01120005u,
                              0x02340001u, 0x00FFFFFFu,     0xFF000000u,     0x05000001u};
    const Colour colours[] = {PALETTEINDEX(0),   PALETTEINDEX(5), PALETTEINDEX(6),
                              PALETTEINDEX(300), Rgb(5, 0, 0),    Rgb(0, 0, 0x12)};
    Canvas canvas(1, 1);
    SetROP2(canvas.Dc(), R2_XORPEN);
    for (uint32_t pixel : below) {
        for (Colour colour : colours) {
            // The starting pixel is written straight into the surface, bypassing drawing, so any
            // raw value can be tried.
            canvas.Surface().Pixels()[0] = pixel;
            Plot(canvas, 0, 0, colour);
            Plot(canvas, 0, 0, colour);
            // On failure the starting pixel and the colour are printed in hex.
            EXPECT_EQ(canvas.At(0, 0), pixel) << std::hex << pixel << " " << colour;
        }
    }
}

TEST_F(GdiPalette, AnimatingChangesReservedEntriesOnScreenWithoutRedrawing) {
    Realise();
    Plot(canvas_, 0, 0, PALETTEINDEX(1));
    Plot(canvas_, 1, 0, PALETTEINDEX(2));
    Plot(canvas_, 2, 0, PALETTEINDEX(3));
    const std::vector<uint32_t> before = canvas_.Pixels();

    const PaletteEntry next[] = {Reserved(1, 2, 3), Reserved(4, 5, 6), Reserved(7, 8, 9),
                                 Reserved(9, 9, 9)};  // the last lies beyond the palette
    // Four entries starting at 1: entries 1 to 3 are in the palette and the fourth lies beyond it.
    EXPECT_TRUE(AnimatePalette(palette_, 1, 4, next));

    // Stored pixels are untouched; only their displayed colour changes.
    EXPECT_EQ(canvas_.Pixels(), before);
    const std::vector<uint32_t> shown = Displayed(canvas_, 5);
    EXPECT_EQ(shown[0], 0xFF010203u);
    EXPECT_EQ(shown[1], 0xFF46505Au);  // not reserved: unchanged
    // Entry 3 now shows (7, 8, 9).
    EXPECT_EQ(shown[2], 0xFF070809u);

    PaletteEntry read[4];
    // GetPaletteEntries returns the number of entries it copied.
    EXPECT_EQ(GetPaletteEntries(palette_, 0, 4, read), 4);
    EXPECT_EQ(read[3].red, 7);
    EXPECT_EQ(read[3].flags, PC_RESERVED);  // animated entries stay animatable
    // Ten entries asked for from entry 2 are cut down to the two that exist.
    EXPECT_EQ(GetPaletteEntries(palette_, 2, 10, read), 2);
    // A count of 0 with no buffer returns the palette size, 4.
    EXPECT_EQ(GetPaletteEntries(palette_, 0, 0, nullptr), 4);
    EXPECT_EQ(GetPaletteEntries(palette_, 4, 1, read), 0);
    // A handle that is not a palette cannot be animated.
    EXPECT_FALSE(AnimatePalette(GetStockObject(BLACK_PEN), 0, 1, next));
}

TEST_F(GdiPalette, TheDefaultPaletteIsShownUntilAnotherIsRealisedAndWhenItComesBack) {
    Plot(canvas_, 0, 0, PALETTEINDEX(0));
    Plot(canvas_, 1, 0, PALETTEINDEX(15));
    // Until another palette is realised the surface shows through the stock default palette, where
    // index 0 is black.
    EXPECT_EQ(canvas_.Surface().RealisedPalette(), GetStockObject(DEFAULT_PALETTE));
    const uint32_t black = DisplayedPixel(canvas_.Surface(), canvas_.At(0, 0));
    const uint32_t last = DisplayedPixel(canvas_.Surface(), canvas_.At(1, 0));
    EXPECT_EQ(black, 0u);

    Realise();
    EXPECT_EQ(DisplayedPixel(canvas_.Surface(), canvas_.At(0, 0)), 0x0A141Eu);

    // SelectPalette returns the palette it replaces, the fixture one; realising the default brings
    // back the colours shown at the start.
    EXPECT_EQ(SelectPalette(canvas_.Dc(), GetStockObject(DEFAULT_PALETTE), false), palette_);
    EXPECT_GT(RealizePalette(canvas_.Dc()), 0u);
    EXPECT_EQ(DisplayedPixel(canvas_.Surface(), canvas_.At(0, 0)), black);
    EXPECT_EQ(DisplayedPixel(canvas_.Surface(), canvas_.At(1, 0)), last);
}

TEST_F(GdiPalette, ADeletedRealisedPaletteIsReplacedByTheDefaultEvenOnceItsHandleIsReused) {
    Realise();
    Plot(canvas_, 0, 0, PALETTEINDEX(1));
    // The palette is deselected first, so the deletion below has only the realised copy to fall
    // back from.
    SelectPalette(canvas_.Dc(), GetStockObject(DEFAULT_PALETTE), false);
    const GdiHandle stale = palette_;
    ASSERT_TRUE(DeleteObject(stale));
    EXPECT_EQ(canvas_.Surface().RealisedPalette(), GetStockObject(DEFAULT_PALETTE));

    // Cycle through the table until the handle comes back for another palette.
    const PaletteEntry other[] = {Reserved(1, 1, 1), Reserved(2, 2, 2)};
    GdiHandle reused = 0;
    // Palettes are created and freed until the stale handle comes back; 40000 tries exceed the
    // table, and a 0 from a full table fails the test.
    for (int i = 0; i < 40000 && reused != stale; ++i) {
        reused = CreatePalette(0x300, other, 2);
        ASSERT_NE(reused, 0);
        if (reused != stale) {
            DeleteObject(reused);
        }
    }
    ASSERT_EQ(reused, stale);
    // The surface keeps the default palette and does not start showing the new palette that now
    // has the old handle.
    EXPECT_EQ(canvas_.Surface().RealisedPalette(), GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(DisplayedPixel(canvas_.Surface(), canvas_.At(0, 0)), 0x800000u);  // default #1
    // The fixture now owns the reused palette, so TearDown deletes it.
    palette_ = reused;
}

TEST(GdiPaletteDevice, CapabilitiesFollowTheDeviceContextsFlagAndItsSurface) {
    Framebuffer framebuffer(320, 200);
    // The last argument decides whether the context reports itself as a palette device.
    const DcHandle palette = CreateSurfaceDC(&framebuffer, true);
    const DcHandle trueColour = CreateSurfaceDC(&framebuffer, false);
    EXPECT_EQ(GetDeviceCaps(palette, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
    EXPECT_EQ(GetDeviceCaps(trueColour, RASTERCAPS) & RC_PALETTE, 0);
    // A palette device reports 256 palette entries; a true-colour one reports none.
    EXPECT_EQ(GetDeviceCaps(palette, SIZEPALETTE), 256);
    EXPECT_EQ(GetDeviceCaps(trueColour, SIZEPALETTE), 0);
    EXPECT_EQ(GetDeviceCaps(trueColour, HORZRES), 320);
    EXPECT_EQ(GetDeviceCaps(palette, VERTRES), 200);
    framebuffer.Resize(640, 480);
    // Resolution is read from the surface when asked, so it follows the resize to 640 by 480.
    EXPECT_EQ(GetDeviceCaps(palette, HORZRES), 640);
    // Handle 0 is no context, and every capability of it reads 0.
    EXPECT_EQ(GetDeviceCaps(0, RASTERCAPS), 0);
    DeleteDC(palette);
    DeleteDC(trueColour);
}

}  // namespace
}  // namespace sv
