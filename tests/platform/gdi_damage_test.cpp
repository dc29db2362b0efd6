// The framebuffer's damage: every pixel a drawing call changes lies in a damaged rectangle,
// damage stays inside the framebuffer, taking it clears it, and palette changes damage the
// pixels shown through the palette.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gdi_test_canvas.h"
#include "platform/draw/GlyphSource.h"

namespace sv::test {
namespace {

// Rectangles are half-open: the right and bottom edges are excluded, just as in the pixel loops
// that call this.
bool Inside(const std::vector<Rect>& areas, int x, int y) {
    for (const Rect& r : areas) {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
            return true;
        }
    }
    return false;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap. For example,
// {0,0,8,8} and {8,0,16,8} are disjoint.
bool Overlap(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Damaged areas are inside the framebuffer, non-empty and disjoint.
void ExpectWellFormed(const std::vector<Rect>& areas, int width, int height) {
    // Each area is checked against the bounds and for being non-empty, and each pair of areas is
    // compared once, with j > i.
    for (size_t i = 0; i < areas.size(); ++i) {
        const Rect& r = areas[i];
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height &&
                    r.left < r.right && r.top < r.bottom)
            << "area " << i << ": " << r.left << "," << r.top << " - " << r.right << ","
            << r.bottom;
        for (size_t j = i + 1; j < areas.size(); ++j) {
            EXPECT_FALSE(Overlap(r, areas[j])) << "areas " << i << " and " << j << " overlap";
        }
    }
}

// A glyph source of solid 3 x 5 glyphs whose masks overhang the cell by a pixel to the left
// and above, so the text's damage must reach past its cell.
class BlockGlyphs final : public GlyphSource {
  public:
    FontMetrics Metrics(const FontDescription&) override { return {6, 5, 1}; }
    GlyphRun Rasterise(const FontDescription&, std::string_view text) override {
        GlyphRun run;
        // The advance is 4 pixels per character, and empty text returns a run with no mask. For
        // "abc" the mask is 12 x 5, all set, starting one pixel left of and above the origin.
        run.advance = 4 * static_cast<int>(text.size());
        if (text.empty()) {
            return run;
        }
        run.left = -1;
        run.top = -1;
        run.width = run.advance;
        run.height = 5;
        run.mask.assign(static_cast<size_t>(run.width) * run.height, 1);
        return run;
    }
};

// The name feeds SCOPED_TRACE, and draw receives the DC of a fresh canvas.
struct DrawCase {
    std::string name;
    std::function<void(DcHandle)> draw;
};

class GdiDamageTest : public ::testing::Test {
  protected:
    // The block glyphs are installed only while a test of this fixture runs, because TearDown
    // installs nullptr.
    void SetUp() override { InstallGlyphSource(&glyphs_); }
    void TearDown() override { InstallGlyphSource(nullptr); }
    BlockGlyphs glyphs_;
};

TEST_F(GdiDamageTest, EveryChangedPixelIsDamagedAndDamageStaysOnTheFramebuffer) {
    // The pens and the brush are shared by every case and deleted only after the loop.
    const GdiHandle widePen = CreatePen(PS_SOLID, 6, Rgb(0, 255, 0));
    const GdiHandle palettePen = CreatePen(PS_SOLID, 1, PALETTEINDEX(3));
    const GdiHandle brush = CreateSolidBrush(Rgb(10, 20, 30));
    // Several cases reach past the 28 x 24 framebuffer: the wide line starts at x = -10, the
    // ellipse box runs to 40,40, the frame starts at -4,-4, and the second text starts at 26,20.
    const std::vector<DrawCase> cases = {
        {"line", [](DcHandle dc) { MoveTo(dc, 3, 4), LineTo(dc, 20, 9); }},
        {"wide line off the edge",
         [&](DcHandle dc) {
             SelectObject(dc, widePen);
             MoveTo(dc, -10, 2), LineTo(dc, 40, 30);
         }},
        {"polyline",
         [&](DcHandle dc) {
             SelectObject(dc, widePen);
             const Point points[] = {{5, 5}, {25, 2}, {12, 20}};
             Polyline(dc, points, 3);
         }},
        {"inverted rectangle", [](DcHandle dc) { Rectangle(dc, 20, 18, 4, 3); }},
        {"ellipse across the corner", [](DcHandle dc) { Ellipse(dc, 24, 16, 40, 40); }},
        {"fill",
         [&](DcHandle dc) {
             FillRect(dc, Rect{2, 3, 9, 7}, brush);
         }},
        {"frame",
         [&](DcHandle dc) {
             FrameRect(dc, Rect{-4, -4, 9, 7}, brush);
         }},
        {"xor palette line",
         [&](DcHandle dc) {
             SetROP2(dc, R2_XORPEN);
             SelectObject(dc, palettePen);
             MoveTo(dc, 30, 1), LineTo(dc, 1, 22);
         }},
        {"opaque text", [](DcHandle dc) { TextOut(dc, 6, 8, "abc"); }},
        {"transparent text at the edge",
         [](DcHandle dc) {
             SetBkMode(dc, TRANSPARENT);
             SetTextColor(dc, Rgb(255, 255, 255));
             TextOut(dc, 26, 20, "xy");
         }},
    };
    for (const DrawCase& drawCase : cases) {
        SCOPED_TRACE(drawCase.name);
        // Each case gets a new canvas filled with a plain colour. Taking the damage right away
        // keeps the fill's own damage out of what the drawing is checked against.
        Canvas canvas(28, 24);
        canvas.Surface().Fill(Rgb(1, 1, 1));
        canvas.Surface().TakeDamage();
        const std::vector<uint32_t> before = canvas.Pixels();
        drawCase.draw(canvas.Dc());
        const std::vector<uint32_t> after = canvas.Pixels();
        // A case that changed no pixel would pass the pixel check vacuously, so it is rejected.
        ASSERT_NE(before, after) << "the case draws nothing: it tests nothing";
        ASSERT_TRUE(canvas.Surface().HasDamage());
        const std::vector<Rect> damage = canvas.Surface().TakeDamage();
        ExpectWellFormed(damage, 28, 24);
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 28; ++x) {
                // Pixels are stored row-major with a stride of 28, so pixel x,y is at y * 28 + x.
                if (before[static_cast<size_t>(y) * 28 + x] !=
                    after[static_cast<size_t>(y) * 28 + x]) {
                    ASSERT_TRUE(Inside(damage, x, y)) << "pixel " << x << "," << y;
                }
            }
        }
        EXPECT_FALSE(canvas.Surface().HasDamage()) << "taking the damage clears it";
        // After TakeDamage, HasDamage is false and a second take returns nothing.
        EXPECT_TRUE(canvas.Surface().TakeDamage().empty());
    }
    DeleteObject(widePen);
    DeleteObject(palettePen);
    DeleteObject(brush);
}

TEST_F(GdiDamageTest, NoDrawingNoDamage) {
    Canvas canvas(16, 16);
    // Discards whatever damage the new canvas holds. None of the calls below changes a pixel: the
    // empty rectangle, the one off the framebuffer, the null pen, the null pen and brush, and the
    // bare MoveTo.
    canvas.Surface().TakeDamage();
    const GdiHandle brush = CreateSolidBrush(Rgb(1, 2, 3));
    FillRect(canvas.Dc(), Rect{5, 5, 5, 9}, brush);      // empty
    FillRect(canvas.Dc(), Rect{20, 20, 30, 30}, brush);  // off the framebuffer
    SelectObject(canvas.Dc(), GetStockObject(NULL_PEN));
    MoveTo(canvas.Dc(), 0, 0), LineTo(canvas.Dc(), 10, 10);  // null pen
    SelectObject(canvas.Dc(), GetStockObject(NULL_BRUSH));
    Rectangle(canvas.Dc(), 1, 1, 8, 8);  // null pen and brush
    MoveTo(canvas.Dc(), 3, 3);
    EXPECT_FALSE(canvas.Surface().HasDamage());
    EXPECT_TRUE(canvas.Surface().TakeDamage().empty());
    DeleteObject(brush);
}

TEST_F(GdiDamageTest, ManySmallShapesDamageLittleMoreThanThemselves) {
    Canvas canvas(400, 300);
    canvas.Surface().TakeDamage();
    const GdiHandle brush = CreateSolidBrush(Rgb(200, 0, 0));
    for (int i = 0; i < 200; ++i) {
        // The modulo keeps each 3 x 3 square inside 400 x 300. For i = 5, x = 485 % 390 = 95 and y
        // = 305 % 290 = 15.
        const int x = (i * 97) % 390;
        const int y = (i * 61) % 290;
        FillRect(canvas.Dc(), Rect{x, y, x + 3, y + 3}, brush);
    }
    const std::vector<Rect> damage = canvas.Surface().TakeDamage();
    ExpectWellFormed(damage, 400, 300);
    int64_t area = 0;
    for (const Rect& r : damage) {
        area += int64_t{r.right - r.left} * (r.bottom - r.top);
    }
    // Each square lies in at most four 8 x 8 tiles.
    EXPECT_LE(area, 200 * 4 * 8 * 8) << "the squares' areas were merged into large boxes";
    EXPECT_LT(area, 400 * 300) << "the whole framebuffer for 200 small squares";
    for (int i = 0; i < 200; ++i) {
        // Offsetting by 1,1 checks the centre pixel of each square.
        EXPECT_TRUE(Inside(damage, (i * 97) % 390 + 1, (i * 61) % 290 + 1)) << "square " << i;
    }
    DeleteObject(brush);
}

TEST_F(GdiDamageTest, ALongDiagonalDamagesAStripNotItsBoundingBox) {
    Canvas canvas(640, 480);
    canvas.Surface().TakeDamage();
    const GdiHandle pen = CreatePen(PS_SOLID, 9, Rgb(0, 200, 0));
    SelectObject(canvas.Dc(), pen);
    const std::vector<uint32_t> before = canvas.Pixels();
    // The line's bounding box covers nearly the whole 640 x 480 framebuffer, so damage below a
    // quarter of it (76800 pixels) means the damage follows the strip.
    MoveTo(canvas.Dc(), 2, 3), LineTo(canvas.Dc(), 630, 470);
    const std::vector<uint32_t> after = canvas.Pixels();
    const std::vector<Rect> damage = canvas.Surface().TakeDamage();
    ExpectWellFormed(damage, 640, 480);
    int64_t area = 0;
    for (const Rect& r : damage) {
        area += int64_t{r.right - r.left} * (r.bottom - r.top);
    }
    EXPECT_LT(area, 640 * 480 / 4);
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) {
            // Index i maps back to x = i % 640 and y = i / 640.
            ASSERT_TRUE(Inside(damage, static_cast<int>(i % 640), static_cast<int>(i / 640)))
                << "pixel " << i % 640 << "," << i / 640;
        }
    }
    // The stock pen is selected first so that the DC is not left holding the deleted pen.
    SelectObject(canvas.Dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST_F(GdiDamageTest, PaletteChangesDamageThePalettePixels) {
    Canvas canvas(40, 30);
    PaletteEntry entries[4] = {};
    for (PaletteEntry& entry : entries) {
        // The entries are marked PC_RESERVED, the flag Win32 requires for AnimatePalette to change
        // an entry.
        entry.flags = PC_RESERVED;
    }
    const GdiHandle palette = CreatePalette(0x300, entries, 4);
    // Both palettes have the same entries, so only which one is realised differs between them.
    const GdiHandle other = CreatePalette(0x300, entries, 4);
    SelectPalette(canvas.Dc(), palette, false);
    RealizePalette(canvas.Dc());
    const GdiHandle paletteBrush = CreateSolidBrush(PALETTEINDEX(2));
    const GdiHandle rgbBrush = CreateSolidBrush(Rgb(9, 9, 9));
    // The square at 5,6 to 8,9 is drawn through palette index 2, and the RGB square at 30,20 is
    // far from it. Their damage is then taken so that only later changes are measured.
    FillRect(canvas.Dc(), Rect{5, 6, 9, 10}, paletteBrush);
    FillRect(canvas.Dc(), Rect{30, 20, 35, 25}, rgbBrush);
    canvas.Surface().TakeDamage();

    PaletteEntry red{255, 0, 0, 0};
    AnimatePalette(other, 2, 1, &red);  // not the realised palette
    EXPECT_FALSE(canvas.Surface().HasDamage());
    AnimatePalette(palette, 2, 1, &red);
    // Turning index 2 of the realised palette red must damage all 16 palette pixels and leave the
    // RGB square undamaged.
    std::vector<Rect> damage = canvas.Surface().TakeDamage();
    for (int y = 6; y < 10; ++y) {
        for (int x = 5; x < 9; ++x) {
            EXPECT_TRUE(Inside(damage, x, y)) << "palette pixel " << x << "," << y;
        }
    }
    EXPECT_FALSE(Inside(damage, 32, 22)) << "an RGB pixel far from every palette pixel";
    AnimatePalette(palette, 2, 1, &red);  // the same colour again changes nothing
    EXPECT_FALSE(canvas.Surface().HasDamage());

    SelectPalette(canvas.Dc(), other, false);
    RealizePalette(canvas.Dc());
    // Realising the other palette, and then deleting it while it is realised, must each damage the
    // palette pixels again.
    EXPECT_TRUE(Inside(canvas.Surface().TakeDamage(), 5, 6)) << "realising another palette";
    DeleteObject(other);
    EXPECT_TRUE(Inside(canvas.Surface().TakeDamage(), 8, 9)) << "the realised palette deleted";

    // Filling with an RGB colour replaces every palette pixel, so the animation that follows has
    // nothing to damage.
    canvas.Surface().Fill(Rgb(0, 0, 0));
    canvas.Surface().TakeDamage();
    AnimatePalette(palette, 2, 1, &entries[0]);
    EXPECT_FALSE(canvas.Surface().HasDamage()) << "no palette pixel is left after a fill";
    DeleteObject(palette);
    DeleteObject(paletteBrush);
    DeleteObject(rgbBrush);
}

TEST_F(GdiDamageTest, ConvertingAreasWritesOnlyTheirPixels) {
    Canvas canvas(10, 8);
    canvas.Surface().Fill(Rgb(255, 0, 0));
    std::vector<uint32_t> shown(12 * 8, 0x12345678u);
    // The output buffer is 12 pixels wide, wider than the 10-pixel canvas. The second area is
    // clipped to x 8..9 and y 6..7, and the sentinel must survive everywhere else, including
    // columns 10 and 11.
    ConvertForDisplay(canvas.Surface(), shown.data(), 12, {Rect{2, 1, 4, 3}, Rect{8, 6, 20, 20}});
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool inArea =
                (x >= 2 && x < 4 && y >= 1 && y < 3) || (x >= 8 && x < 10 && y >= 6);
            EXPECT_EQ(shown[static_cast<size_t>(y) * 12 + x], inArea ? 0xFFFF0000u : 0x12345678u)
                << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace sv::test
