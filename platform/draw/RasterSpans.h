// Filling clipped spans, and the union of spans for shapes made of overlapping parts.
// Internal to the rasteriser.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/draw/Raster.h"
#include "platform/draw/RasterPixels.h"

namespace sv::raster {

// A half-open run of pixels [x0, x1) on row y. Empty when x0 >= x1.
struct Span {
    int64_t y;
    int64_t x0;
    int64_t x1;
};

inline int64_t ClampCoordinate(int64_t value) {
    return std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
}

// Paints pixels [x0, x1) of one row; the range is inside the surface.
inline void PaintRow(uint32_t* row, int64_t x0, int64_t x1, const Paint& paint) {
    if (paint.exclusiveOr) {
        XorRow(row, x0, x1, paint.colour);
    } else {
        std::fill(row + x0, row + x1, paint.colour);
    }
}

// Paints the part of [x0, x1) on row y that lies on the surface.
inline void PaintSpan(const Surface& surface, const Paint& paint, int64_t y, int64_t x0,
                      int64_t x1) {
    if (y < 0 || y >= surface.height) {
        return;
    }
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, surface.width);
    if (x0 < x1) {
        PaintRow(surface.pixels + y * surface.width, x0, x1, paint);
    }
}

// Collects spans that may overlap and paints their union, so each pixel once.
class SpanUnion {
  public:
    explicit SpanUnion(const Surface& surface) : surface_(surface) {}

    // Keeps the part of the span that lies on the surface.
    void Add(int64_t y, int64_t x0, int64_t x1) {
        if (y < 0 || y >= surface_.height) {
            return;
        }
        x0 = std::max<int64_t>(x0, 0);
        x1 = std::min<int64_t>(x1, surface_.width);
        if (x0 < x1) {
            spans_.push_back({y, x0, x1});
        }
    }

    void Paint(const raster::Paint& paint) {
        std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) {
            return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
        });
        size_t i = 0;
        while (i < spans_.size()) {
            Span merged = spans_[i++];
            while (i < spans_.size() && spans_[i].y == merged.y && spans_[i].x0 <= merged.x1) {
                merged.x1 = std::max(merged.x1, spans_[i++].x1);
            }
            PaintRow(surface_.pixels + merged.y * surface_.width, merged.x0, merged.x1, paint);
        }
    }

  private:
    Surface surface_;
    std::vector<Span> spans_;
};

}  // namespace sv::raster
