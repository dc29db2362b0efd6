// The span rasteriser behind the drawing calls of Gdi.h. Internal to libsv_platform.so.
//
// Every shape is turned into horizontal spans, clipped to the surface before any pixel is
// touched, and each pixel of a shape is covered by exactly one span of one paint: drawing a
// shape twice with exclusive-or restores every pixel. Coordinates are clamped to
// +-kCoordinateLimit first, so arithmetic on them never overflows (the result is still the
// same for the same call, which is all exclusive-or erasing needs).
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace sv::raster {

inline constexpr int64_t kCoordinateLimit = int64_t{1} << 24;

struct Surface {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

struct Paint {
    uint32_t colour = 0;
    bool exclusiveOr = false;
};

// A box of pixels [left, right) x [top, bottom), as given (not yet normalised).
struct Box {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
};

// A line from `from` to `to`: one pixel wide with both end points when width <= 1, else the
// round-ended line of that width centred on the path (see Gdi.h for where even widths sit).
void DrawLine(const Surface& surface, const Paint& paint, Point from, Point to, int width);

// The union of the lines between consecutive points, each pixel once. count >= 2.
void DrawPolyline(const Surface& surface, const Paint& paint, const Point* points, int count,
                  int width);

// A rectangle or ellipse in `box` (normalised here): `pen` paints the band of `penWidth`
// (at least 1) pixels along the inside of the border, `brush` the rest; either may be
// nullptr, and then the other one's part is left alone (a null pen lets the brush fill all).
void DrawRectangle(const Surface& surface, const Paint* pen, int penWidth, const Paint* brush,
                   Box box);
void DrawEllipse(const Surface& surface, const Paint* pen, int penWidth, const Paint* brush,
                 Box box);

// A glyph mask placed on the surface: `width` x `height` bytes row by row, its top-left pixel
// at (left, top); a non-zero byte marks a glyph pixel.
struct GlyphMask {
    int64_t left = 0;
    int64_t top = 0;
    int width = 0;
    int height = 0;
    const uint8_t* bits = nullptr;
};

// Text: the glyph pixels of `mask` in `text`, and, when `background` is given, every other
// pixel of `cell` (normalised: an empty cell has none) in it. Each pixel once, clipped.
void DrawGlyphs(const Surface& surface, const Paint& text, const Paint* background, Box cell,
                const GlyphMask& mask);

}  // namespace sv::raster
