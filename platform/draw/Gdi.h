// The drawing layer: device contexts, pens, brushes, fonts, palettes, text and the shapes the
// generators draw, rasterised by our own span rasteriser into a 32-bit framebuffer.
//
// Plain C++, no GUI toolkit: the generators and their tests use it without a display.
// All functions are called from the user-interface thread only.
//
// Pixel format: a framebuffer pixel holds a Colour exactly as the pen or brush gave it
// (XOR-combined with what was there). RGB colours have red in the low byte; a palette-index
// colour (PALETTEINDEX) has 0x01 in the top byte and the entry number in the low 16 bits.
// Presenting maps palette-index pixels through the framebuffer's realised palette, so
// animating that palette changes them without redrawing. Exclusive-or of two palette-index
// colours is a palette-index pixel whose entry is their entry numbers XORed, as on a palette
// display (such a pixel has 0x02 in the top byte: an even number of palette colours met
// there); a palette colour XORed with an RGB pixel is the plain exclusive-or of the two.
//
// Geometry. Pixel (x, y) is the unit square [x, x+1) x [y, y+1); a point names the pixel's
// centre. Every shape covers each of its pixels exactly once (outline and fill never
// overlap, a polyline's joins and crossings are drawn once), so drawing a shape twice with
// R2_XORPEN restores every pixel below it, for any size, any pen width and any position, on
// or off the framebuffer. Shapes are clipped to the framebuffer before any pixel is touched;
// coordinates are first clamped to +-2^24 (16-bit geometry is never affected).
// - Rectangle and Ellipse cover their bounding box without its right and bottom edge;
//   negative extents are normalised (the corners may come in any order); an empty box draws
//   nothing. The ellipse is every pixel whose centre lies inside the ellipse inscribed in
//   the box (a 1 x 1 box is one pixel; very flat ellipses taper before the box's ends).
// - Their outline is the pen's band along the INSIDE of the shape's border, max(width, 1)
//   pixels thick: the shape never grows past its box, and a one-pixel outline of a box is
//   exactly the box's border ring (the rings of nested boxes tile without gaps or overlap).
//   Exactly: a pixel is inside the band unless the shape also holds the pixels w away along
//   both axes and, for w >= 2, about w / sqrt(2) away along both diagonals. A one-pixel
//   ellipse outline is therefore a thin, closed, 8-connected curve. The brush fills the
//   rest. With a null pen the brush fills the whole shape; with a null brush only the
//   outline is drawn.
// - A pen of width <= 1 (0 and negative included) draws one-pixel lines: both end points are
//   included, the line advances one pixel per step along its major axis and stays within
//   half a pixel of the exact line across it; a line and its reverse cover the same pixels.
// - A wider pen of width w draws a round-ended line: the pixels whose centres lie within w/2
//   of the segment. An odd width is centred on the path; an even width runs half a pixel up
//   and left of it (through pixel corners), so an axis-aligned line covers exactly w rows or
//   columns along its length (for even w: y - w/2 .. y + w/2 - 1).
// - Polyline is one shape: the union of its segments (count >= 2); it neither uses nor moves
//   the current position. Each LineTo is a shape of its own: where two consecutive LineTo
//   lines meet, the shared end point is covered by both, so under R2_XORPEN it cancels (a
//   polyline through the same points keeps it).
// - FillRect and FrameRect take the Rect as it is: an empty or inverted Rect draws nothing.
//   FrameRect draws the one-pixel border ring inside the Rect.
// - Pen styles other than PS_NULL draw solid.
//
// Text. TextOut draws a string's text cell: its top-left corner is the given point, its width
// the string's advance and its height the font's cell height (ascent + descent). Glyph pixels
// take the text colour; with OPAQUE the rest of the cell takes the background colour, with
// TRANSPARENT it is left alone. Under R2_XORPEN both are exclusive-or'ed in, each pixel once
// (a glyph pixel that overhangs the cell included), so drawing the same text twice restores
// the picture. The glyphs come from the installed GlyphSource (GlyphSource.h); without one no
// text is drawn.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Export.h"
#include "platform/Types.h"
#include "platform/draw/LargePages.h"

namespace sv {

using Colour = uint32_t;

constexpr Colour Rgb(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<Colour>(red) | (static_cast<Colour>(green) << 8) |
           (static_cast<Colour>(blue) << 16);
}
constexpr uint8_t RedOf(Colour c) {
    return static_cast<uint8_t>(c);
}
constexpr uint8_t GreenOf(Colour c) {
    return static_cast<uint8_t>(c >> 8);
}
constexpr uint8_t BlueOf(Colour c) {
    return static_cast<uint8_t>(c >> 16);
}

// A colour that names entry `index` of the palette selected into the device context.
constexpr Colour PALETTEINDEX(uint16_t index) {
    return 0x01000000u | index;
}
constexpr bool IsPaletteIndex(Colour c) {
    return (c >> 24) == 0x01;
}

// Raster operations (SetROP2).
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_XORPEN = 7;

// Stock objects (GetStockObject). Stock objects are never deleted.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_PALETTE = 15;

// Pen styles (CreatePen).
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;

// GetDeviceCaps indexes and bits.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int RASTERCAPS = 38;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int RC_PALETTE = 0x0100;

// Font weights (FontDescription::weight); the glyph source treats FW_DONTCARE as FW_NORMAL.
inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

// Background modes (SetBkMode).
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// What SetTextColor and SetBkColor return for an unknown device context.
inline constexpr Colour CLR_INVALID = 0xFFFFFFFFu;

// Palette entry flags.
inline constexpr uint8_t PC_RESERVED = 0x01;

struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
};

// A font as CreateFont takes it. The glyph source picks the nearest face it has.
struct FontDescription {
    // > 0: the cell height (ascent + descent) in pixels; the largest size whose cell fits is
    // used. < 0: the character height (the em size) in pixels. 0: 16 pixels of cell height.
    int height = 0;
    int weight = FW_NORMAL;  // 100..900; FW_DONTCARE counts as FW_NORMAL
    bool italic = false;
    std::string face;  // a family name such as "Courier New"; empty: the source's default
    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

// The width and height of a string's text cell, in pixels.
struct TextSize {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const TextSize&, const TextSize&) = default;
};

// The pixels a device context draws on. Owned by whoever creates it (a window, a test, the
// offline renderer); it must outlive every device context made on it.
class SV_PLATFORM_API Framebuffer {
  public:
    // Black; a negative size counts as 0.
    Framebuffer(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t* Pixels() { return pixels_.data(); }
    const uint32_t* Pixels() const { return pixels_.data(); }
    uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    // Changes the size; the content becomes black.
    void Resize(int width, int height);
    void Fill(uint32_t pixel);
    // The palette that palette-index pixels are shown through (last RealizePalette on a
    // device context of this framebuffer); DEFAULT_PALETTE's handle until then, and again
    // once the realised palette has been deleted (a reused handle never stands in for it).
    GdiHandle RealisedPalette() const;
    // Ignored unless `palette` names a live palette.
    void SetRealisedPalette(GdiHandle palette);

    // --- damage: what a presenter must show again -----------------------------------------
    //
    // The drawing calls, Fill and Resize note the pixels they may have changed; a palette
    // change (animating the realised palette, realising another one, deleting it) damages
    // every pixel that may hold a palette index (the bounding box of all palette-colour
    // drawing since the last Fill or Resize). Whoever writes through Pixels() must call
    // AddDamage itself.

    // Notes that pixels [left, right) x [top, bottom) may have changed (clipped to the
    // framebuffer; an empty box notes nothing). `palettePixels`: they may now hold
    // palette-index pixels.
    void AddDamage(int64_t left, int64_t top, int64_t right, int64_t bottom, bool palettePixels);
    // Notes the pixels a line from `from` to `to` may have changed: those within `reach` of
    // it. A long line is noted piece by piece along its length, so a thin diagonal does not
    // damage its whole bounding box.
    void AddLineDamage(Point from, Point to, int64_t reach, bool palettePixels);
    // Whether anything changed since the last TakeDamage (palette changes included).
    bool HasDamage();
    // The changed areas since the last TakeDamage, inside the framebuffer, not overlapping
    // one another, covering at least every changed pixel; clears them. A few areas are kept
    // exactly (nearby ones merged); beyond that, or for long lines, damage is kept in tiles of
    // 32 x 32 pixels, and the areas are runs of damaged tiles.
    std::vector<Rect> TakeDamage();

  private:
    // Adds the palette pixels' box to the damage when the realised palette's colours
    // changed since the last look.
    void NotePaletteChange();
    void AddDamageRect(Rect rect);
    // From here until the damage is taken, it is kept in tiles (the exact areas so far
    // included).
    void EnterTileMode();
    void MarkTiles(const Rect& rect);
    std::vector<Rect> TakeTileDamage();

    int width_;
    int height_;
    std::vector<uint32_t, PictureAllocator<uint32_t>> pixels_;
    GdiHandle realisedPalette_;
    uint64_t realisedSerial_;  // identity of the object realisedPalette_ named when realised
    // The realised palette's identity and revision when damage was last looked at.
    uint64_t shownPaletteSerial_ = 0;
    uint64_t shownPaletteRevision_ = 0;
    Rect paletteBox_;  // may hold palette-index pixels; empty: none
    std::vector<Rect> damage_;
    bool tileMode_ = false;
    std::vector<uint8_t> tiles_;  // tile mode: one flag per tile, row by row
};

// Converts the framebuffer into 0xFFRRGGBB pixels (QImage::Format_RGB32 / ARGB32 layout) for
// presenting: RGB pixels are reordered, palette-index pixels are looked up in the realised
// palette (an index beyond its size shows entry 0). `stride` is in pixels, at least Width();
// `destination` holds Height() rows of it.
SV_PLATFORM_API void ConvertForDisplay(const Framebuffer& source, uint32_t* destination,
                                       int stride);
// The same for the pixels inside `areas` only (each clipped to the framebuffer): `destination` is
// laid out as for the whole framebuffer and only the areas' pixels are written.
SV_PLATFORM_API void ConvertForDisplay(const Framebuffer& source, uint32_t* destination, int stride,
                                       const std::vector<Rect>& areas);
// The displayed 0xRRGGBB value of one framebuffer pixel (the same rule, for tests).
SV_PLATFORM_API uint32_t DisplayedPixel(const Framebuffer& source, uint32_t pixel);

// --- device contexts -------------------------------------------------------------------

// A device context on `surface`, with the defaults: black pen, white brush, system font,
// default palette, R2_COPYPEN, current position (0, 0), black text on an OPAQUE white
// background. `paletteDevice` says whether GetDeviceCaps reports
// RC_PALETTE (and SIZEPALETTE 256); it changes nothing else: palette-index pixels are always
// shown through the realised palette. Device contexts have their own table of handles
// 1..32767. Returns 0 when the table is full or `surface` is nullptr.
SV_PLATFORM_API DcHandle CreateSurfaceDC(Framebuffer* surface, bool paletteDevice = true);
SV_PLATFORM_API bool DeleteDC(DcHandle dc);
// The framebuffer a device context draws on, or nullptr for an unknown handle.
SV_PLATFORM_API Framebuffer* SurfaceOf(DcHandle dc);

// HORZRES, VERTRES (the surface's size), RASTERCAPS, SIZEPALETTE; 0 for any other index or
// an unknown device context.
SV_PLATFORM_API int GetDeviceCaps(DcHandle dc, int index);

// Only R2_COPYPEN and R2_XORPEN are supported. Returns the previous raster operation, or 0
// (changing nothing) for an unknown device context or another operation.
SV_PLATFORM_API int SetROP2(DcHandle dc, int rop);
SV_PLATFORM_API int GetROP2(DcHandle dc);

// --- objects ---------------------------------------------------------------------------
//
// Objects are handles 1..32767 (they fit the signed 16-bit words generators keep them in) in
// one process-wide table. Stock objects have fixed handles. A deleted object's handle is
// reused only after every other free handle (first in, first out), so a stale handle does not
// at once name a new object.

// A stock object's handle, or 0 for an unknown `which`. DEFAULT_PALETTE holds the 16 colours
// of the classic colour display, entry 0 black. Stock pens are one pixel wide; LTGRAY, GRAY
// and DKGRAY brushes are 192, 128 and 64 grey. SYSTEM_FONT is the glyph source's default face,
// bold, 16 pixels of cell height.
SV_PLATFORM_API GdiHandle GetStockObject(int which);
// Returns 0 when the handle table is full. Any width is accepted, 0 and negative included.
SV_PLATFORM_API GdiHandle CreatePen(int style, int width, Colour colour);
SV_PLATFORM_API GdiHandle CreateSolidBrush(Colour colour);
// Copies `count` entries (the version is not checked). Returns 0 when the table is full or
// `entries` is nullptr with a count.
SV_PLATFORM_API GdiHandle CreatePalette(uint16_t version, const PaletteEntry* entries,
                                        uint16_t count);
// A font (selectable with SelectObject, deleted with DeleteObject). Creating one needs no glyph
// source; the description is kept as given. Returns 0 when the table is full.
SV_PLATFORM_API GdiHandle CreateFont(const FontDescription& font);
// Deleting a stock object, an unknown handle or 0 does nothing and returns false. Deleting an
// object that is still selected into a device context is allowed; the context then falls back
// to the stock default of that kind.
SV_PLATFORM_API bool DeleteObject(GdiHandle object);

// Selects a pen, brush or font; returns the previously selected one of that kind, or 0 (changing
// nothing) for an unknown device context or object, or a palette.
SV_PLATFORM_API GdiHandle SelectObject(DcHandle dc, GdiHandle object);
// Returns the previously selected palette, or 0 (changing nothing) when `palette` is not one.
SV_PLATFORM_API GdiHandle SelectPalette(DcHandle dc, GdiHandle palette, bool forceBackground);
// Makes the selected palette the one the framebuffer is shown through; returns the number of
// entries realised (0 for an unknown device context).
SV_PLATFORM_API uint32_t RealizePalette(DcHandle dc);
// Replaces the colours of entries start..start+count-1 of a palette: only entries created
// with PC_RESERVED change, and they keep their flags; entries beyond the palette are ignored.
// Realised pixels show the new colours on the next ConvertForDisplay. False for an unknown
// palette.
SV_PLATFORM_API bool AnimatePalette(GdiHandle palette, uint16_t start, uint16_t count,
                                    const PaletteEntry* entries);
// Reads palette entries; returns the number copied. With `out` nullptr, returns the
// palette's number of entries.
SV_PLATFORM_API uint16_t GetPaletteEntries(GdiHandle palette, uint16_t start, uint16_t count,
                                           PaletteEntry* out);

// --- drawing ---------------------------------------------------------------------------

// The drawing calls return false (0) for an unknown device context; Polyline also for fewer
// than two points. They draw with the selected pen and brush in the selected raster
// operation; a recorder (SetDrawRecorder) sees each call first.

// Moves the current position; returns the previous one ((0, 0) for an unknown context).
SV_PLATFORM_API Point MoveTo(DcHandle dc, int x, int y);
// Draws from the current position to (x, y) and moves the current position there.
SV_PLATFORM_API bool LineTo(DcHandle dc, int x, int y);
SV_PLATFORM_API bool Polyline(DcHandle dc, const Point* points, int count);
// Outline with the selected pen, interior with the selected brush.
SV_PLATFORM_API bool Rectangle(DcHandle dc, int left, int top, int right, int bottom);
SV_PLATFORM_API bool Ellipse(DcHandle dc, int left, int top, int right, int bottom);
// Fill and one-pixel frame with a given brush; the selected objects are not used. Return 0
// when `brush` is not a brush.
SV_PLATFORM_API int FillRect(DcHandle dc, const Rect& rect, GdiHandle brush);
SV_PLATFORM_API int FrameRect(DcHandle dc, const Rect& rect, GdiHandle brush);

// --- text ------------------------------------------------------------------------------

// The colours text is drawn in (RGB or PALETTEINDEX, like pens and brushes). Return the
// previous colour, or CLR_INVALID (changing nothing) for an unknown device context.
SV_PLATFORM_API Colour SetTextColor(DcHandle dc, Colour colour);
SV_PLATFORM_API Colour SetBkColor(DcHandle dc, Colour colour);
// OPAQUE or TRANSPARENT. Returns the previous mode, or 0 (changing nothing) for an unknown
// device context or another mode.
SV_PLATFORM_API int SetBkMode(DcHandle dc, int mode);

// Draws `text` (UTF-8) in the selected font with its text cell's top-left corner at (x, y),
// clipped to the framebuffer. The recorder sees the call first. Returns false for an unknown
// device context, and when no glyph source is installed (then nothing is drawn; the first
// such call says so on standard error).
SV_PLATFORM_API bool TextOut(DcHandle dc, int x, int y, std::string_view text);
// The size of the text cell TextOut would draw (width 0 for empty text); 0 x 0 for an
// unknown device context or without a glyph source.
SV_PLATFORM_API TextSize GetTextExtent(DcHandle dc, std::string_view text);

// --- recording (tests) -----------------------------------------------------------------

// One drawing call as a recorder sees it.
struct DrawCall {
    enum class Kind { LineTo, Polyline, Rectangle, Ellipse, FillRect, FrameRect, TextOut };
    Kind kind;
    std::vector<Point> points;  // LineTo: from, to; Polyline: all points; TextOut: the cell's
                                // top-left; others: two corners as given (not normalised)
    int rop;
    GdiHandle pen;    // selected pen (LineTo, Polyline, Rectangle, Ellipse)
    GdiHandle brush;  // selected brush, or the brush argument of FillRect / FrameRect
    // TextOut only: the text, the selected font and the text colour.
    std::string text;
    GdiHandle font = 0;
    Colour textColour = 0;
};

class DrawRecorder {
  public:
    virtual ~DrawRecorder() = default;
    virtual void OnDraw(DcHandle dc, const DrawCall& call) = 0;
};

// Every drawing call on `dc` is reported to `recorder` (nullptr stops it) before it is
// rasterised. The recorder is not owned.
SV_PLATFORM_API void SetDrawRecorder(DcHandle dc, DrawRecorder* recorder);

// Object introspection for tests: the colour and width of a pen, the colour of a brush, the
// description of a font.
struct ObjectInfo {
    enum class Kind { None, Pen, Brush, Palette, Font } kind = Kind::None;
    bool stock = false;
    int style = PS_SOLID;
    int width = 0;
    Colour colour = 0;
    bool hollow = false;   // NULL_BRUSH, NULL_PEN, PS_NULL
    FontDescription font;  // fonts only
};
SV_PLATFORM_API ObjectInfo DescribeObject(GdiHandle object);
// Number of live (created and not deleted) non-stock objects: lets tests find leaks.
SV_PLATFORM_API int LiveObjectCount();

}  // namespace sv
