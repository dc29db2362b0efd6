// The drawing layer: device contexts, pens, brushes, palettes and the shapes the generators
// draw, rasterised by our own span rasteriser into a 32-bit framebuffer.
//
// Plain C++, no GUI toolkit: the generators and their tests use it without a display.
// All functions are called from the user-interface thread only.
//
// Pixel format: a framebuffer pixel holds a Colour exactly as the pen or brush gave it
// (XOR-combined with what was there). RGB colours have red in the low byte; a palette-index
// colour (PALETTEINDEX) has 0x01 in the top byte and the entry number in the low 16 bits.
// Presenting maps palette-index pixels through the framebuffer's realised palette, so
// animating that palette changes them without redrawing.
//
// Geometry: rectangles and ellipses cover their bounding box without its right and bottom
// edge; negative extents are normalised. A pen of width <= 1 draws one-pixel lines; a wider
// pen draws round-ended lines of that width centred on the path. Every shape covers each of
// its pixels exactly once (outline and fill never overlap, a polyline's joins are drawn once),
// so drawing a shape twice with R2_XORPEN restores every pixel below it. Each LineTo is a
// shape of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Export.h"
#include "platform/Types.h"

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

// Palette entry flags.
inline constexpr uint8_t PC_RESERVED = 0x01;

struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
};

// The pixels a device context draws on. Owned by whoever creates it (a window, a test, the
// offline renderer); it must outlive every device context made on it.
class SV_PLATFORM_API Framebuffer {
  public:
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

  private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
    GdiHandle realisedPalette_;
    uint64_t realisedSerial_;  // identity of the object realisedPalette_ named when realised
};

// Converts the framebuffer into 0xFFRRGGBB pixels (QImage::Format_RGB32 / ARGB32 layout) for
// presenting: RGB pixels are reordered, palette-index pixels are looked up in the realised
// palette (an index beyond its size shows entry 0). `stride` is in pixels.
SV_PLATFORM_API void ConvertForDisplay(const Framebuffer& source, uint32_t* destination,
                                       int stride);
// The displayed 0xRRGGBB value of one framebuffer pixel (the same rule, for tests).
SV_PLATFORM_API uint32_t DisplayedPixel(const Framebuffer& source, uint32_t pixel);

// --- device contexts -------------------------------------------------------------------

// A device context on `surface`, with the defaults: black pen, white brush, default palette,
// R2_COPYPEN, current position (0, 0). `paletteDevice` says whether GetDeviceCaps reports
// RC_PALETTE. Returns 0 when the handle table is full.
SV_PLATFORM_API DcHandle CreateSurfaceDC(Framebuffer* surface, bool paletteDevice = true);
SV_PLATFORM_API bool DeleteDC(DcHandle dc);
// The framebuffer a device context draws on, or nullptr for an unknown handle.
SV_PLATFORM_API Framebuffer* SurfaceOf(DcHandle dc);

SV_PLATFORM_API int GetDeviceCaps(DcHandle dc, int index);

// Returns the previous raster operation, or 0 for an unknown device context.
SV_PLATFORM_API int SetROP2(DcHandle dc, int rop);
SV_PLATFORM_API int GetROP2(DcHandle dc);

// --- objects ---------------------------------------------------------------------------

SV_PLATFORM_API GdiHandle GetStockObject(int which);
// Returns 0 when the handle table is full. Any width is accepted, 0 and negative included.
SV_PLATFORM_API GdiHandle CreatePen(int style, int width, Colour colour);
SV_PLATFORM_API GdiHandle CreateSolidBrush(Colour colour);
SV_PLATFORM_API GdiHandle CreatePalette(uint16_t version, const PaletteEntry* entries,
                                        uint16_t count);
// Deleting a stock object, an unknown handle or 0 does nothing and returns false. Deleting an
// object that is still selected into a device context is allowed; the context then falls back
// to the stock default of that kind.
SV_PLATFORM_API bool DeleteObject(GdiHandle object);

// Selects a pen or brush; returns the previously selected one of that kind, or 0 on error.
SV_PLATFORM_API GdiHandle SelectObject(DcHandle dc, GdiHandle object);
SV_PLATFORM_API GdiHandle SelectPalette(DcHandle dc, GdiHandle palette, bool forceBackground);
// Makes the selected palette the one the framebuffer is shown through; returns the number of
// entries realised.
SV_PLATFORM_API uint32_t RealizePalette(DcHandle dc);
// Replaces entries start..start+count-1 of a palette (only PC_RESERVED entries change).
SV_PLATFORM_API bool AnimatePalette(GdiHandle palette, uint16_t start, uint16_t count,
                                    const PaletteEntry* entries);
// Reads palette entries; returns the number copied.
SV_PLATFORM_API uint16_t GetPaletteEntries(GdiHandle palette, uint16_t start, uint16_t count,
                                           PaletteEntry* out);

// --- drawing ---------------------------------------------------------------------------

// Moves the current position; returns the previous one.
SV_PLATFORM_API Point MoveTo(DcHandle dc, int x, int y);
SV_PLATFORM_API bool LineTo(DcHandle dc, int x, int y);
SV_PLATFORM_API bool Polyline(DcHandle dc, const Point* points, int count);
// Outline with the selected pen, interior with the selected brush.
SV_PLATFORM_API bool Rectangle(DcHandle dc, int left, int top, int right, int bottom);
SV_PLATFORM_API bool Ellipse(DcHandle dc, int left, int top, int right, int bottom);
// Fill and one-pixel frame with a given brush; the selected objects are not used.
SV_PLATFORM_API int FillRect(DcHandle dc, const Rect& rect, GdiHandle brush);
SV_PLATFORM_API int FrameRect(DcHandle dc, const Rect& rect, GdiHandle brush);

// --- recording (tests) -----------------------------------------------------------------

// One drawing call as a recorder sees it.
struct DrawCall {
    enum class Kind { LineTo, Polyline, Rectangle, Ellipse, FillRect, FrameRect };
    Kind kind;
    std::vector<Point> points;  // LineTo: from, to; Polyline: all points; others: two corners
    int rop;
    GdiHandle pen;    // selected pen (LineTo, Polyline, Rectangle, Ellipse)
    GdiHandle brush;  // selected brush, or the brush argument of FillRect / FrameRect
};

class DrawRecorder {
  public:
    virtual ~DrawRecorder() = default;
    virtual void OnDraw(DcHandle dc, const DrawCall& call) = 0;
};

// Every drawing call on `dc` is reported to `recorder` (nullptr stops it) before it is
// rasterised. The recorder is not owned.
SV_PLATFORM_API void SetDrawRecorder(DcHandle dc, DrawRecorder* recorder);

// Object introspection for tests: the colour and width of a pen, the colour of a brush.
struct ObjectInfo {
    enum class Kind { None, Pen, Brush, Palette } kind = Kind::None;
    bool stock = false;
    int style = PS_SOLID;
    int width = 0;
    Colour colour = 0;
    bool hollow = false;  // NULL_BRUSH, NULL_PEN, PS_NULL
};
SV_PLATFORM_API ObjectInfo DescribeObject(GdiHandle object);
// Number of live (created and not deleted) non-stock objects: lets tests find leaks.
SV_PLATFORM_API int LiveObjectCount();

}  // namespace sv
