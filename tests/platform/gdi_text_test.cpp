// Text on the drawing layer with a fixed bitmap font standing in for the toolkit: font
// objects, exact glyph pixels, background modes, exclusive-or, clipping and colours.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/draw/Gdi.h"
#include "platform/draw/GlyphSource.h"
#include "tests/platform/gdi_test_canvas.h"

namespace sv {
namespace {

using test::Canvas;

// 4 x 6 cells; '/' also marks one pixel beyond each of two corners of its cell, like a glyph
// that overhangs. Other characters are blank.
class BitmapFont final : public GlyphSource {
  public:
    // Each character steps four pixels to the right, so a run of n characters is 4n wide; every
    // glyph below keeps its ink in the first three columns and first five rows, which leaves a
    // blank column and row between neighbours.
    static constexpr int kAdvance = 4;
    static constexpr int kCellHeight = 6;

    // Records the font it is asked about, so a test can read back which font description the
    // context passed for measuring.
    FontMetrics Metrics(const FontDescription& font) override {
        asked.push_back(font);
        return {kCellHeight, 5, 1};
    }

    // The mask is one pixel wider on every side than the text cell, with left and top at -1, so
    // mask column 0 is cell x = -1; for "A1" the advance is 8, the mask 10 x 8, 80 bytes.
    GlyphRun Rasterise(const FontDescription& font, std::string_view text) override {
        asked.push_back(font);
        GlyphRun run;
        run.advance = kAdvance * static_cast<int>(text.size());
        // One pixel of margin all round, for the overhangs.
        run.left = -1;
        run.top = -1;
        run.width = run.advance + 2;
        run.height = kCellHeight + 2;
        run.mask.assign(static_cast<size_t>(run.width) * run.height, 0);
        // Both loops run from -1 through one past the cell, covering exactly the margin pixels;
        // (-1, -1) lands at index 0 and, for "A1", (8, 6) at 7 * 10 + 9 = 79, the last byte.
        for (int y = -1; y <= kCellHeight; ++y) {
            for (int x = -1; x <= run.advance; ++x) {
                run.mask[static_cast<size_t>(y + 1) * run.width + (x + 1)] =
                    Covered(text, x, y) ? 0xFF : 0;
            }
        }
        return run;
    }

    // Whether pixel (x, y), relative to the text cell's top-left, is a glyph pixel.
    static bool Covered(std::string_view text, int x, int y) {
        // Each character is tested in its own local column, so a '/' overhang at local x = 4 is
        // found when a neighbour's cell covers that pixel; for "A/" at x = 4, 'A' sees x = 4 (out
        // of range) and '/' sees x = 0.
        for (size_t i = 0; i < text.size(); ++i) {
            const int cx = x - kAdvance * static_cast<int>(i);
            if (GlyphPixel(text[i], cx, y)) {
                return true;
            }
        }
        return false;
    }

    // Every font passed to Metrics or Rasterise, in call order; tests compare back() with the font
    // they expect.
    std::vector<FontDescription> asked;

  private:
    static bool GlyphPixel(char c, int x, int y) {
        static const std::map<char, std::vector<std::string>> glyphs = {
            {'A', {".#..", "#.#.", "###.", "#.#.", "#.#.", "...."}},
            {'B', {"##..", "#.#.", "##..", "#.#.", "##..", "...."}},
            {'1', {".#..", "##..", ".#..", ".#..", "###.", "...."}},
            {'/', {"..#.", "..#.", ".#..", "#...", "#...", "...."}},
        };
        // Checked before the bounds test below, which would otherwise reject these two pixels:
        // (-1, -1) lies above-left of the cell and (4, 6) below-right.
        if (c == '/' && ((x == -1 && y == -1) || (x == kAdvance && y == kCellHeight))) {
            return true;
        }
        const auto glyph = glyphs.find(c);
        // Characters missing from the table, such as a space or 'a', and every pixel outside the 4
        // x 6 cell are blank.
        if (glyph == glyphs.end() || x < 0 || x >= kAdvance || y < 0 || y >= kCellHeight) {
            return false;
        }
        return glyph->second[y][x] == '#';
    }
};

class GdiText : public ::testing::Test {
  protected:
    // Installed per test and removed afterwards, so the glyph source never outlives font_ and the
    // test without glyphs finds none installed.
    void SetUp() override { InstallGlyphSource(&font_); }
    void TearDown() override { InstallGlyphSource(nullptr); }

    BitmapFont font_;
};

// A picture that no two neighbouring pixels share, so a misplaced pixel shows.
void FillWithPattern(Canvas& canvas) {
    Framebuffer& surface = canvas.Surface();
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            // Red is x * 17 + 3 and green y * 29 + 5; on these canvases x stays below 10 and y
            // below 8, so neither wraps past 255 and horizontal neighbours differ in red, vertical
            // ones in green.
            surface.Pixels()[y * surface.Width() + x] =
                Rgb(static_cast<uint8_t>(x * 17 + 3), static_cast<uint8_t>(y * 29 + 5), 77);
        }
    }
}

TEST_F(GdiText, FontsAreObjectsSelectedAndDeletedLikePensAndBrushes) {
    Canvas canvas(8, 8);
    // Taken after the canvas exists, so the count below reflects only the one created font.
    const int live = LiveObjectCount();
    const GdiHandle system = GetStockObject(SYSTEM_FONT);
    ASSERT_NE(system, 0);
    EXPECT_EQ(DescribeObject(system).kind, ObjectInfo::Kind::Font);
    EXPECT_TRUE(DescribeObject(system).stock);
    EXPECT_FALSE(DeleteObject(system));

    const FontDescription courier{14, FW_BOLD, false, "Courier New"};
    const GdiHandle font = CreateFont(courier);
    ASSERT_NE(font, 0);
    EXPECT_EQ(LiveObjectCount(), live + 1);
    const ObjectInfo info = DescribeObject(font);
    EXPECT_EQ(info.kind, ObjectInfo::Kind::Font);
    EXPECT_FALSE(info.stock);
    EXPECT_EQ(info.font, courier);

    // A new context draws in the system font; selecting a font leaves pen and brush alone.
    EXPECT_EQ(SelectObject(canvas.Dc(), font), system);
    // The previous pen comes back as BLACK_PEN, showing the font selection did not replace the
    // pen.
    EXPECT_EQ(SelectObject(canvas.Dc(), GetStockObject(WHITE_PEN)), GetStockObject(BLACK_PEN));
    TextOut(canvas.Dc(), 0, 0, "A");
    ASSERT_FALSE(font_.asked.empty());
    EXPECT_EQ(font_.asked.back(), courier);

    // Deleting the selected font puts the system font back, whatever reuses the handle.
    EXPECT_TRUE(DeleteObject(font));
    // A second delete of the same handle fails rather than freeing anything again.
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_EQ(LiveObjectCount(), live);
    TextOut(canvas.Dc(), 0, 0, "A");
    EXPECT_EQ(font_.asked.back(), DescribeObject(system).font);
    // Selecting returns the previous object, which is already the system font here.
    EXPECT_EQ(SelectObject(canvas.Dc(), system), system);
    EXPECT_EQ(SelectObject(0, system), 0);
}

TEST_F(GdiText, CopyModeDrawsTheGlyphPixelsExactly) {
    Canvas canvas(10, 8);
    // Transparent mode writes only glyph pixels, so Art's '#' marks exactly the ink; at origin (1,
    // 1) the 'A' cell spans x 1..4 and the '1' cell x 5..8.
    SetBkMode(canvas.Dc(), TRANSPARENT);
    SetTextColor(canvas.Dc(), Rgb(10, 20, 30));
    ASSERT_TRUE(TextOut(canvas.Dc(), 1, 1, "A1"));
    EXPECT_EQ(canvas.Art(),
              "..........\n"
              "..#...#...\n"
              ".#.#.##...\n"
              ".###..#...\n"
              ".#.#..#...\n"
              ".#.#.###..\n"
              "..........\n"
              "..........\n");
    // 'A' has 10 glyph pixels (1 + 2 + 3 + 2 + 2) and '1' has 8 (1 + 2 + 1 + 1 + 3), giving 18.
    EXPECT_EQ(canvas.Count(Rgb(10, 20, 30)), 18);
}

TEST_F(GdiText, OpaqueFillsTheTextCellAndTransparentLeavesIt) {
    const Colour paper = Rgb(1, 2, 3);
    const Colour ink = Rgb(200, 0, 0);
    const Colour background = Rgb(0, 0, 200);
    for (int mode : {OPAQUE, TRANSPARENT}) {
        SCOPED_TRACE(mode);
        Canvas canvas(16, 10);
        canvas.Surface().Fill(paper);
        SetTextColor(canvas.Dc(), ink);
        SetBkColor(canvas.Dc(), background);
        SetBkMode(canvas.Dc(), mode);
        TextOut(canvas.Dc(), 2, 2, "AB");  // an 8 x 6 cell with 20 glyph pixels
        EXPECT_EQ(canvas.Count(ink), 20);
        // 'A' and 'B' have 10 glyph pixels each; the 8 x 6 cell leaves 48 - 20 = 28 background
        // pixels when opaque.
        EXPECT_EQ(canvas.Count(background), mode == OPAQUE ? 8 * 6 - 20 : 0);
        // Opaque leaves 160 - 20 - 28 = 112 paper pixels, transparent 160 - 20 = 140.
        EXPECT_EQ(canvas.Count(paper), 16 * 10 - 20 - (mode == OPAQUE ? 8 * 6 - 20 : 0));
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Outside the cell spanning x 2..9 and y 2..7 nothing may change in either mode.
                if (x < 2 || x >= 10 || y < 2 || y >= 8) {
                    EXPECT_EQ(canvas.At(x, y), paper) << x << "," << y;
                }
            }
        }
    }
}

// What TextOut should leave at (x, y) after drawing `text` once at `origin` over `below`.
uint32_t ModelPixel(uint32_t below, int x, int y, Point origin, std::string_view text, bool xorMode,
                    bool opaque, Colour ink, Colour background) {
    const int dx = x - origin.x;
    const int dy = y - origin.y;
    const bool inCell = dx >= 0 && dx < BitmapFont::kAdvance * static_cast<int>(text.size()) &&
                        dy >= 0 && dy < BitmapFont::kCellHeight;
    // Coverage is tested before the cell check because the '/' overhang pixels lie outside the
    // cell yet still take ink.
    if (BitmapFont::Covered(text, dx, dy)) {
        return xorMode ? below ^ ink : ink;
    }
    // The background fills only the advance-by-cell-height box, never the mask margin;
    // exclusive-or combines the background colour with what was below.
    if (opaque && inCell) {
        return xorMode ? below ^ background : background;
    }
    return below;
}

TEST_F(GdiText, EveryModeAndPositionMatchesTheModelAndExclusiveOrTwiceRestores) {
    const Colour ink = Rgb(0xF0, 0x0F, 0x55);
    const Colour background = Rgb(0x0C, 0xC0, 0x33);
    // On, partly off each edge (the overhang pixels of '/' included), and wholly off.
    const Point origins[] = {{1, 1},  {-3, -2}, {3, 4},         {-1, 0},  {0, -7},
                             {9, 1},  {2, 7},   {-20, 0},       {0, 100}, {-100000, -100000},
                             {10, 8}, {-13, 3}, {2000000000, 5}};
    // Twenty pixels wide, wider than the 10-pixel canvas, and ending in '/' so its lower-right
    // overhang falls at x = 20, past the cell.
    const std::string text = "AB/1/";
    for (bool xorMode : {false, true}) {
        for (bool opaque : {false, true}) {
            for (Point origin : origins) {
                SCOPED_TRACE(testing::Message() << "xor " << xorMode << " opaque " << opaque
                                                << " at " << origin.x << "," << origin.y);
                // A fresh canvas for each case keeps modes and pixels from carrying over.
                Canvas canvas(10, 8);
                FillWithPattern(canvas);
                const std::vector<uint32_t> before = canvas.Pixels();
                SetROP2(canvas.Dc(), xorMode ? R2_XORPEN : R2_COPYPEN);
                SetBkMode(canvas.Dc(), opaque ? OPAQUE : TRANSPARENT);
                SetTextColor(canvas.Dc(), ink);
                SetBkColor(canvas.Dc(), background);
                // TextOut reports success even when the text lies wholly off the canvas.
                ASSERT_TRUE(TextOut(canvas.Dc(), origin.x, origin.y, text));
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 10; ++x) {
                        ASSERT_EQ(canvas.At(x, y),
                                  ModelPixel(before[y * 10 + x], x, y, origin, text, xorMode,
                                             opaque, ink, background))
                            << "pixel " << x << "," << y;
                    }
                }
                // Drawing again cancels, as (below ^ ink) ^ ink and (below ^ background) ^
                // background both give below.
                if (xorMode) {
                    TextOut(canvas.Dc(), origin.x, origin.y, text);
                    EXPECT_EQ(canvas.Pixels(), before);
                }
            }
        }
    }
}

TEST_F(GdiText, ColoursFollowThePenAndBrushConventions) {
    Canvas canvas(12, 8);
    // Each setter returns the previous value; a new context starts with black text and a white
    // background.
    EXPECT_EQ(SetTextColor(canvas.Dc(), PALETTEINDEX(3)), Rgb(0, 0, 0));
    EXPECT_EQ(SetBkColor(canvas.Dc(), PALETTEINDEX(9)), Rgb(255, 255, 255));
    // OPAQUE is also the initial background mode, as this return shows.
    EXPECT_EQ(SetBkMode(canvas.Dc(), OPAQUE), OPAQUE);
    TextOut(canvas.Dc(), 0, 0, "1");
    // The framebuffer holds the palette index itself; DisplayedPixel resolves it through entry 3
    // of the default palette. Row 0 of '1' is ".#..", so (1, 0) is ink and (0, 0) background.
    EXPECT_EQ(canvas.At(1, 0), PALETTEINDEX(3));  // glyph pixel
    EXPECT_EQ(canvas.At(0, 0), PALETTEINDEX(9));  // cell background
    PaletteEntry entry;
    ASSERT_EQ(GetPaletteEntries(GetStockObject(DEFAULT_PALETTE), 3, 1, &entry), 1);
    EXPECT_EQ(DisplayedPixel(canvas.Surface(), canvas.At(1, 0)),
              (uint32_t{entry.red} << 16) | (uint32_t{entry.green} << 8) | entry.blue);

    // Exclusive-or with a palette index flips the index bits, as a pen's does.
    SetROP2(canvas.Dc(), R2_XORPEN);
    SetBkMode(canvas.Dc(), TRANSPARENT);
    TextOut(canvas.Dc(), 0, 0, "1");
    // Exclusive-or of PALETTEINDEX(3) over the same pixel leaves 0, and transparent mode leaves
    // the background pixel untouched.
    EXPECT_EQ(canvas.At(1, 0), 0u);
    EXPECT_EQ(canvas.At(0, 0), PALETTEINDEX(9));

    EXPECT_EQ(SetTextColor(canvas.Dc(), Rgb(1, 1, 1)), PALETTEINDEX(3));
    EXPECT_EQ(SetBkColor(canvas.Dc(), Rgb(2, 2, 2)), PALETTEINDEX(9));
    // An unknown mode returns 0 and keeps TRANSPARENT, which the next call returns.
    EXPECT_EQ(SetBkMode(canvas.Dc(), 3), 0);  // not a mode: nothing changes
    EXPECT_EQ(SetBkMode(canvas.Dc(), OPAQUE), TRANSPARENT);
    EXPECT_EQ(SetTextColor(0, 1), CLR_INVALID);
    EXPECT_EQ(SetBkColor(0, 1), CLR_INVALID);
    EXPECT_EQ(SetBkMode(0, OPAQUE), 0);
}

TEST_F(GdiText, TheExtentIsTheAdvanceByTheCellHeight) {
    Canvas canvas(4, 4);
    // Three characters give 3 * 4 = 12 wide; the height is the cell height even for empty text.
    EXPECT_EQ(GetTextExtent(canvas.Dc(), "AB/"), (TextSize{12, 6}));
    EXPECT_EQ(GetTextExtent(canvas.Dc(), ""), (TextSize{0, 6}));
    EXPECT_EQ(GetTextExtent(0, "AB"), (TextSize{0, 0}));
    EXPECT_FALSE(TextOut(0, 0, 0, "AB"));
    // Empty text draws nothing, not even an opaque background.
    EXPECT_TRUE(TextOut(canvas.Dc(), 0, 0, ""));
    // All 16 pixels of the 4 x 4 canvas stay 0.
    EXPECT_EQ(canvas.Count(0), 16);
}

class TextRecorder : public DrawRecorder {
  public:
    // Keeps a copy of every draw call made on the context it is attached to.
    void OnDraw(DcHandle, const DrawCall& call) override { calls.push_back(call); }
    std::vector<DrawCall> calls;
};

TEST_F(GdiText, TheRecorderSeesTheTextWithItsFontAndColour) {
    Canvas canvas(8, 8);
    TextRecorder recorder;
    SetDrawRecorder(canvas.Dc(), &recorder);
    const GdiHandle font = CreateFont({-9, FW_NORMAL, true, "Serif"});
    SelectObject(canvas.Dc(), font);
    SetTextColor(canvas.Dc(), Rgb(0, 255, 0));
    SetROP2(canvas.Dc(), R2_XORPEN);
    // The origin lies above the canvas and the text is mostly blank in this font; the recorder
    // still receives exactly one call.
    TextOut(canvas.Dc(), 3, -2, " = (all)");
    ASSERT_EQ(recorder.calls.size(), 1u);
    const DrawCall& call = recorder.calls[0];
    EXPECT_EQ(call.kind, DrawCall::Kind::TextOut);
    EXPECT_EQ(call.points, (std::vector<Point>{{3, -2}}));
    EXPECT_EQ(call.text, " = (all)");
    EXPECT_EQ(call.font, font);
    EXPECT_EQ(call.textColour, Rgb(0, 255, 0));
    EXPECT_EQ(call.rop, R2_XORPEN);
    // Detached before the recorder goes out of scope; the stock font goes back before the created
    // one is deleted.
    SetDrawRecorder(canvas.Dc(), nullptr);
    SelectObject(canvas.Dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// A plain test outside the fixture, so no glyph source is installed; the assertion guards that.
TEST(GdiTextWithoutGlyphs, NothingIsDrawnOrMeasuredButTheCallIsRecorded) {
    ASSERT_EQ(InstalledGlyphSource(), nullptr);
    Canvas canvas(8, 8);
    TextRecorder recorder;
    SetDrawRecorder(canvas.Dc(), &recorder);
    // TextOut fails and paints nothing, yet the recorder still sees the call.
    EXPECT_FALSE(TextOut(canvas.Dc(), 0, 0, "AB"));
    EXPECT_EQ(canvas.Count(0), 64);  // not even the opaque background
    EXPECT_EQ(recorder.calls.size(), 1u);
    // Without glyphs the extent is 0 x 0, not the 0 x 6 that empty text gives with a font
    // installed.
    EXPECT_EQ(GetTextExtent(canvas.Dc(), "AB"), (TextSize{0, 0}));
    SetDrawRecorder(canvas.Dc(), nullptr);
}

}  // namespace
}  // namespace sv
