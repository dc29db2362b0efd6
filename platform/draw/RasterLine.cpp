// Lines and polylines: one-pixel lines as runs per row, wide lines as round-ended capsules.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/draw/Raster.h"
#include "platform/draw/RasterSpans.h"

namespace sv::raster {
namespace {

struct Point64 {
    int64_t x;
    int64_t y;
};

Point64 Clamped(Point p) {
    return {ClampCoordinate(p.x), ClampCoordinate(p.y)};
}

// Division rounding toward minus infinity; divisor > 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t b) {
    return -FloorDiv(-a, b);
}

// The one-pixel line from a to b, both ends included, as one run per row for the rows
// 0..height-1. Along the major axis every step advances one pixel; the minor coordinate is the
// exact one rounded half away from the start. The end points are put in a fixed order first,
// so a line and its reverse cover the same pixels.
template <class Sink>
void ThinLineSpans(Point64 a, Point64 b, int64_t height, Sink&& sink) {
    const int64_t dx = std::abs(b.x - a.x);
    const int64_t dy = std::abs(b.y - a.y);
    if (dx >= dy) {
        if (a.x > b.x) {
            std::swap(a, b);
        }
        const int64_t step = b.y >= a.y ? 1 : -1;
        const int64_t yLo = std::max<int64_t>(std::min(a.y, b.y), 0);
        const int64_t yHi = std::min<int64_t>(std::max(a.y, b.y), height - 1);
        // Column a.x + t lies on row a.y + step * floor((2 t dy + dx) / (2 dx)); row k from
        // the start holds the columns whose offset rounds to k.
        for (int64_t y = yLo; y <= yHi; ++y) {
            const int64_t k = (y - a.y) * step;
            const int64_t tStart = k == 0 ? 0 : CeilDiv((2 * k - 1) * dx, 2 * dy);
            const int64_t tEnd = k == dy ? dx + 1 : CeilDiv((2 * k + 1) * dx, 2 * dy);
            sink(y, a.x + tStart, a.x + tEnd);
        }
    } else {
        if (a.y > b.y) {
            std::swap(a, b);
        }
        const int64_t step = b.x >= a.x ? 1 : -1;
        const int64_t yLo = std::max<int64_t>(a.y, 0);
        const int64_t yHi = std::min<int64_t>(b.y, height - 1);
        for (int64_t y = yLo; y <= yHi; ++y) {
            const int64_t x = a.x + step * ((2 * (y - a.y) * dx + dy) / (2 * dy));
            sink(y, x, x + 1);
        }
    }
}

// An interval of real x values; empty when low > high.
struct Interval {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    bool Empty() const { return low > high; }
    void Unite(double a, double b) {
        low = std::min(low, std::min(a, b));
        high = std::max(high, std::max(a, b));
    }
};

// The wide line of `width` (> 1) from a to b: every pixel whose centre lies within width / 2
// of the segment, a capsule. Worked in half-pixel units so that centres are integers: pixel i
// spans [2i, 2i + 2) and has its centre at 2i + 1. An odd-width path runs through pixel
// centres and an even-width one through pixel corners, so an axis-aligned line of width w
// covers exactly w rows or columns and no centre ever lies exactly on its long edges.
template <class Sink>
void CapsuleSpans(Point64 a, Point64 b, int64_t width, int64_t height, Sink&& sink) {
    const double shift = width % 2 == 1 ? 1.0 : 0.0;
    const double ax = 2.0 * a.x + shift;
    const double ay = 2.0 * a.y + shift;
    const double bx = 2.0 * b.x + shift;
    const double by = 2.0 * b.y + shift;
    const double radius = static_cast<double>(width);
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    const double reach = radius * std::sqrt(length2);  // |cross product| limit for the band

    const double top = std::min(ay, by) - radius;
    const double bottom = std::max(ay, by) + radius;
    const int64_t yLo = std::max<int64_t>(static_cast<int64_t>(std::ceil((top - 1) / 2)), 0);
    const int64_t yHi =
        std::min<int64_t>(static_cast<int64_t>(std::floor((bottom - 1) / 2)), height - 1);

    const auto addDisc = [radius](Interval& row, double cx, double cy, double y) {
        const double ry = y - cy;
        if (std::abs(ry) <= radius) {
            const double half = std::sqrt(radius * radius - ry * ry);
            row.Unite(cx - half, cx + half);
        }
    };
    for (int64_t yPixel = yLo; yPixel <= yHi; ++yPixel) {
        const double y = 2.0 * yPixel + 1;
        Interval row;
        addDisc(row, ax, ay, y);
        addDisc(row, bx, by, y);
        if (length2 > 0) {
            // The band between the end caps: the projection on the segment within [0, L^2]
            // and the distance from the line within the radius, both linear in x.
            const double ry = y - ay;
            Interval band{-std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::infinity()};
            if (dx != 0) {
                const double x1 = ax - ry * dy / dx;
                const double x2 = ax + (length2 - ry * dy) / dx;
                band.low = std::min(x1, x2);
                band.high = std::max(x1, x2);
            } else if (ry * dy < 0 || ry * dy > length2) {
                band = Interval{};
            }
            if (dy != 0) {
                const double x1 = ax + (ry * dx - reach) / dy;
                const double x2 = ax + (ry * dx + reach) / dy;
                band.low = std::max(band.low, std::min(x1, x2));
                band.high = std::min(band.high, std::max(x1, x2));
            } else if (std::abs(ry * dx) > reach) {
                band = Interval{};
            }
            if (!band.Empty()) {
                row.Unite(band.low, band.high);
            }
        }
        if (row.Empty()) {
            continue;
        }
        // Pixels whose centre 2i + 1 lies in [low, high].
        const int64_t x0 = static_cast<int64_t>(std::ceil((row.low - 1) / 2));
        const int64_t x1 = static_cast<int64_t>(std::floor((row.high - 1) / 2));
        if (x0 <= x1) {
            sink(yPixel, x0, x1 + 1);
        }
    }
}

template <class Sink>
void LineSpans(Point64 a, Point64 b, int width, int64_t height, Sink&& sink) {
    if (width <= 1) {
        ThinLineSpans(a, b, height, sink);
    } else {
        CapsuleSpans(a, b, std::min<int64_t>(width, kCoordinateLimit), height, sink);
    }
}

}  // namespace

void DrawLine(const Surface& surface, const Paint& paint, Point from, Point to, int width) {
    // A single line never covers a pixel twice: each row gets one run.
    LineSpans(Clamped(from), Clamped(to), width, surface.height,
              [&](int64_t y, int64_t x0, int64_t x1) { PaintSpan(surface, paint, y, x0, x1); });
}

void DrawPolyline(const Surface& surface, const Paint& paint, const Point* points, int count,
                  int width) {
    SpanUnion spans(surface);
    const auto add = [&](int64_t y, int64_t x0, int64_t x1) { spans.Add(y, x0, x1); };
    for (int i = 1; i < count; ++i) {
        LineSpans(Clamped(points[i - 1]), Clamped(points[i]), width, surface.height, add);
    }
    spans.Paint(paint);
}

}  // namespace sv::raster
