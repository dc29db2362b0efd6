// Rectangles and ellipses: a convex shape given row by row, split into the pen's band along
// the inside of its border and the brush's interior.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/draw/Raster.h"
#include "platform/draw/RasterSpans.h"

namespace sv::raster {
namespace {

// A run [x0, x1) of one row of a shape; empty when x0 >= x1.
struct Run {
    int64_t x0 = 0;
    int64_t x1 = 0;
    bool Empty() const { return x0 >= x1; }
};

Run Intersect(Run a, Run b) {
    return {std::max(a.x0, b.x0), std::min(a.x1, b.x1)};
}

Box Normalised(Box box) {
    Box result;
    result.left = ClampCoordinate(std::min(box.left, box.right));
    result.right = ClampCoordinate(std::max(box.left, box.right));
    result.top = ClampCoordinate(std::min(box.top, box.bottom));
    result.bottom = ClampCoordinate(std::max(box.top, box.bottom));
    return result;
}

// The rows of the ellipse inscribed in a box: the pixels whose centres lie inside it. Worked
// in doubled coordinates, where the centre of pixel (x, y) relative to the box's centre is
// (X, Y) = (2x + 1 - left - right, 2y + 1 - top - bottom) and the semi-axes are the box's
// width W and height H; inside means X^2 H^2 + Y^2 W^2 <= W^2 H^2. Exact integer arithmetic
// (coordinates are clamped, so 128 bits hold every product), hence symmetric in both axes.
class EllipseRows {
  public:
    explicit EllipseRows(const Box& box)
        : box_(box), width_(box.right - box.left), height_(box.bottom - box.top) {}

    Run operator()(int64_t y) const {
        if (y < box_.top || y >= box_.bottom || width_ == 0) {
            return {};
        }
        const __int128 yc = 2 * y + 1 - box_.top - box_.bottom;
        const __int128 h2 = static_cast<__int128>(height_) * height_;
        const __int128 limit = static_cast<__int128>(width_) * width_ * (h2 - yc * yc);
        // The largest |X| with X^2 h2 <= limit: a floating estimate, then made exact.
        int64_t xm =
            static_cast<int64_t>(std::sqrt(static_cast<double>(limit) / static_cast<double>(h2)));
        while (static_cast<__int128>(xm + 1) * (xm + 1) * h2 <= limit) {
            ++xm;
        }
        while (xm > 0 && static_cast<__int128>(xm) * xm * h2 > limit) {
            --xm;
        }
        const int64_t sum = box_.left + box_.right - 1;
        return {CeilHalf(sum - xm), FloorHalf(sum + xm) + 1};
    }

  private:
    static int64_t FloorHalf(int64_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }
    static int64_t CeilHalf(int64_t v) { return -FloorHalf(-v); }

    Box box_;
    int64_t width_;
    int64_t height_;
};

// Remembers the rows of a shape that a band looks up several times (each row is needed by
// itself and by the rows up to the pen's width away).
template <class Rows>
class CachedRows {
  public:
    CachedRows(const Rows& rows, int64_t first, int64_t end) : rows_(rows), first_(first) {
        cache_.reserve(static_cast<size_t>(std::max<int64_t>(end - first, 0)));
        for (int64_t y = first; y < end; ++y) {
            cache_.push_back(rows(y));
        }
    }

    Run operator()(int64_t y) const {
        const int64_t i = y - first_;
        return i >= 0 && i < static_cast<int64_t>(cache_.size()) ? cache_[i] : rows_(y);
    }

  private:
    const Rows& rows_;
    int64_t first_;
    std::vector<Run> cache_;
};

// The interior of a convex shape for a pen of width w: the pixels p whose points p + v lie
// in the shape for every corner v of an octagon of radius w ((+-w, 0), (0, +-w), (+-d, +-d)
// with d = w / sqrt 2; no diagonal corners for w = 1, so a one-pixel outline is the thin,
// 8-connected boundary). For a convex shape the corners suffice, and each corner cuts the
// row down to one interval, so the interior of a row is one run inside the row's own.
template <class Rows>
Run Interior(const Rows& rows, int64_t y, Run own, int64_t w, int64_t d) {
    Run inner{own.x0 + w, own.x1 - w};
    inner = Intersect(inner, rows(y - w));
    inner = Intersect(inner, rows(y + w));
    if (d > 0) {
        for (const int64_t dy : {-d, d}) {
            const Run other = rows(y + dy);
            inner = Intersect(inner, {other.x0 + d, other.x1 - d});
        }
    }
    return inner;
}

template <class Rows>
void PaintConvex(const Surface& surface, const Paint* pen, int penWidth, const Paint* brush,
                 int64_t top, int64_t bottom, const Rows& rows) {
    const int64_t yLo = std::max<int64_t>(top, 0);
    const int64_t yHi = std::min<int64_t>(bottom, surface.height);
    const int64_t w = std::clamp<int64_t>(penWidth, 1, kCoordinateLimit);
    const int64_t d = w >= 2 ? w * 181 / 256 : 0;  // w / sqrt 2
    for (int64_t y = yLo; y < yHi; ++y) {
        const Run own = rows(y);
        if (own.Empty()) {
            continue;
        }
        if (pen == nullptr) {
            PaintSpan(surface, *brush, y, own.x0, own.x1);
            continue;
        }
        const Run inner = Interior(rows, y, own, w, d);
        if (inner.Empty()) {
            PaintSpan(surface, *pen, y, own.x0, own.x1);
            continue;
        }
        PaintSpan(surface, *pen, y, own.x0, inner.x0);
        if (brush != nullptr) {
            PaintSpan(surface, *brush, y, inner.x0, inner.x1);
        }
        PaintSpan(surface, *pen, y, inner.x1, own.x1);
    }
}

}  // namespace

void DrawRectangle(const Surface& surface, const Paint* pen, int penWidth, const Paint* brush,
                   Box box) {
    if (pen == nullptr && brush == nullptr) {
        return;
    }
    const Box b = Normalised(box);
    const auto rows = [&b](int64_t y) {
        return y >= b.top && y < b.bottom ? Run{b.left, b.right} : Run{};
    };
    PaintConvex(surface, pen, penWidth, brush, b.top, b.bottom, rows);
}

void DrawEllipse(const Surface& surface, const Paint* pen, int penWidth, const Paint* brush,
                 Box box) {
    if (pen == nullptr && brush == nullptr) {
        return;
    }
    const Box b = Normalised(box);
    const EllipseRows rows(b);
    if (pen == nullptr) {
        PaintConvex(surface, pen, penWidth, brush, b.top, b.bottom, rows);
        return;
    }
    // Cache the visible rows and the rows a band looks up above and below them; a wider
    // reach than the cached one (huge pens) is computed on demand.
    const int64_t reach = std::min<int64_t>(std::max(penWidth, 1), 1024);
    const int64_t first = std::max<int64_t>(b.top, -reach);
    const int64_t end = std::min<int64_t>(b.bottom, surface.height + reach);
    const CachedRows<EllipseRows> cached(rows, first, end);
    PaintConvex(surface, pen, penWidth, brush, b.top, b.bottom, cached);
}

}  // namespace sv::raster
