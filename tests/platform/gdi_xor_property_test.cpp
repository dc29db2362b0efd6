// Property tests of the rasteriser over random shapes: every shape covers each of its pixels
// exactly once, drawing it twice with exclusive-or restores whatever was below, and clipping
// never changes which pixels a shape covers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/draw/Gdi.h"
#include "platform/draw/RasterPixels.h"
#include "tests/platform/gdi_test_canvas.h"

namespace sv {
namespace {

using test::Canvas;

// A small, portable generator so a seed means the same shapes everywhere.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Between(int low, int high) {  // inclusive
        return low + static_cast<int>(Next() % static_cast<uint64_t>(high - low + 1));
    }
    bool Chance(int percent) { return Between(1, 100) <= percent; }

  private:
    uint64_t state_;
};

enum class ShapeKind { Line, Polyline, Rectangle, Ellipse, FillRect, FrameRect };

struct Shape {
    ShapeKind kind = ShapeKind::Line;
    std::vector<Point> points;
    bool nullPen = false;  // stock NULL_PEN instead of a created pen
    int penStyle = PS_SOLID;
    int penWidth = 1;
    Colour penColour = 1;
    bool nullBrush = false;  // stock NULL_BRUSH instead of a created brush
    Colour brushColour = 2;

    std::string Describe() const {
        static const char* const kNames[] = {"LineTo",  "Polyline", "Rectangle",
                                             "Ellipse", "FillRect", "FrameRect"};
        std::ostringstream text;
        text << kNames[static_cast<int>(kind)];
        for (const Point& p : points) {
            text << " (" << p.x << ", " << p.y << ")";
        }
        text << " pen " << (nullPen ? "NULL_PEN" : "style " + std::to_string(penStyle)) << " width "
             << penWidth << " colour " << std::hex << penColour << " brush "
             << (nullBrush ? "NULL_BRUSH" : "colour ") << brushColour;
        return text.str();
    }
};

// Mostly near the canvas, sometimes far off it, now and then at the limits of 16-bit
// geometry or of int itself.
int RandomCoordinate(Random& random, int size) {
    const int roll = random.Between(1, 100);
    if (roll <= 70) {
        return random.Between(-size / 2, size + size / 2);
    }
    if (roll <= 85) {
        return random.Between(-400, 400);
    }
    if (roll <= 95) {
        return (random.Chance(50) ? -1 : 1) * random.Between(32700, 32768);
    }
    const int extremes[] = {INT_MIN, INT_MAX, -(1 << 24) - 3, (1 << 24) + 5, 1 << 30};
    return extremes[random.Between(0, 4)];
}

int RandomPenWidth(Random& random) {
    const int roll = random.Between(1, 100);
    if (roll <= 40) {
        return random.Between(-3, 3);
    }
    if (roll <= 90) {
        return random.Between(4, 24);
    }
    return random.Between(25, 200);
}

Colour RandomColour(Random& random) {
    if (random.Chance(25)) {
        return PALETTEINDEX(static_cast<uint16_t>(random.Between(0, 300)));
    }
    return static_cast<Colour>(random.Between(1, 0xFFFFFF));
}

Shape RandomShape(Random& random, int width, int height) {
    Shape shape;
    shape.kind = static_cast<ShapeKind>(random.Between(0, 5));
    int count = 2;
    if (shape.kind == ShapeKind::Polyline) {
        count = random.Between(2, 6);
    }
    for (int i = 0; i < count; ++i) {
        Point p{RandomCoordinate(random, width), RandomCoordinate(random, height)};
        if (i > 0 && random.Chance(15)) {
            p = shape.points.back();  // zero-length segments and empty boxes
        } else if (i > 0 && random.Chance(15)) {
            p.y = shape.points.back().y;  // axis-aligned
        }
        shape.points.push_back(p);
    }
    shape.nullPen = random.Chance(10);
    shape.penStyle = random.Chance(10) ? PS_NULL : PS_SOLID;
    shape.penWidth = RandomPenWidth(random);
    shape.penColour = RandomColour(random);
    shape.nullBrush = random.Chance(15);
    do {
        shape.brushColour = RandomColour(random);
    } while (shape.brushColour == shape.penColour);
    return shape;
}

// Draws the shape the way the generators do: create, select, draw, select stock, delete.
void Draw(DcHandle dc, const Shape& shape, int rop) {
    SetROP2(dc, rop);
    const GdiHandle pen = shape.nullPen
                              ? GetStockObject(NULL_PEN)
                              : CreatePen(shape.penStyle, shape.penWidth, shape.penColour);
    const GdiHandle brush =
        shape.nullBrush ? GetStockObject(NULL_BRUSH) : CreateSolidBrush(shape.brushColour);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    const std::vector<Point>& p = shape.points;
    const Rect rect{p[0].x, p[0].y, p[1].x, p[1].y};
    switch (shape.kind) {
        case ShapeKind::Line:
            MoveTo(dc, p[0].x, p[0].y);
            LineTo(dc, p[1].x, p[1].y);
            break;
        case ShapeKind::Polyline:
            Polyline(dc, p.data(), static_cast<int>(p.size()));
            break;
        case ShapeKind::Rectangle:
            Rectangle(dc, p[0].x, p[0].y, p[1].x, p[1].y);
            break;
        case ShapeKind::Ellipse:
            Ellipse(dc, p[0].x, p[0].y, p[1].x, p[1].y);
            break;
        case ShapeKind::FillRect:
            FillRect(dc, rect, brush);
            break;
        case ShapeKind::FrameRect:
            FrameRect(dc, rect, brush);
            break;
    }
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}

void FillWithNoise(Framebuffer& framebuffer, Random& random) {
    for (int i = 0; i < framebuffer.Width() * framebuffer.Height(); ++i) {
        framebuffer.Pixels()[i] = static_cast<uint32_t>(random.Next());
    }
}

constexpr int kShapes = 20000;
constexpr int kWidth = 48;
constexpr int kHeight = 40;

// One exclusive-or drawing on black equals one copy drawing exactly when no pixel is painted
// twice (twice with one colour cancels, pen over brush mixes both). Then drawing the shape on
// noise combines the same pixels with the noise (palette colours by the palette rule, which is
// the plain exclusive-or except where palette pixels meet), and drawing it again brings the
// noise back.
TEST(GdiXorProperty, EveryShapeCoversEachPixelOnceAndXorTwiceRestores) {
    const int liveBefore = LiveObjectCount();
    Random random(20240611);
    Canvas copied(kWidth, kHeight);
    Canvas xored(kWidth, kHeight);
    Canvas noisy(kWidth, kHeight);
    for (int i = 0; i < kShapes; ++i) {
        const Shape shape = RandomShape(random, kWidth, kHeight);
        SCOPED_TRACE("shape " + std::to_string(i) + ": " + shape.Describe());
        copied.Surface().Fill(0);
        xored.Surface().Fill(0);
        FillWithNoise(noisy.Surface(), random);
        const std::vector<uint32_t> noise = noisy.Pixels();

        Draw(copied.Dc(), shape, R2_COPYPEN);
        Draw(xored.Dc(), shape, R2_XORPEN);
        ASSERT_EQ(copied.Pixels(), xored.Pixels());

        Draw(noisy.Dc(), shape, R2_XORPEN);
        std::vector<uint32_t> expected = xored.Pixels();
        for (size_t k = 0; k < expected.size(); ++k) {
            const uint32_t colour = expected[k];
            expected[k] = IsPaletteIndex(colour) ? raster::XorPalettePixel(noise[k], colour)
                                                 : noise[k] ^ colour;
        }
        ASSERT_EQ(noisy.Pixels(), expected);
        Draw(noisy.Dc(), shape, R2_XORPEN);
        ASSERT_EQ(noisy.Pixels(), noise);
    }
    EXPECT_EQ(LiveObjectCount(), liveBefore);
}

// A shape drawn on a small framebuffer covers exactly the pixels that the same shape, moved,
// covers in the matching window of a larger one: clipping cuts, it never reshapes.
TEST(GdiXorProperty, ClippingNeverChangesTheShape) {
    constexpr int kDx = 37;
    constexpr int kDy = 23;
    Random random(7);
    Canvas small(kWidth, kHeight);
    Canvas large(kWidth + 2 * kDx, kHeight + 2 * kDy);
    for (int i = 0; i < kShapes / 2; ++i) {
        Shape shape = RandomShape(random, kWidth, kHeight);
        for (Point& p : shape.points) {  // stay clear of the clamping limits
            p.x = std::clamp(p.x, -40000, 40000);
            p.y = std::clamp(p.y, -40000, 40000);
        }
        Shape moved = shape;
        for (Point& p : moved.points) {
            p.x += kDx;
            p.y += kDy;
        }
        SCOPED_TRACE("shape " + std::to_string(i) + ": " + shape.Describe());
        small.Surface().Fill(0);
        large.Surface().Fill(0);
        Draw(small.Dc(), shape, R2_XORPEN);
        Draw(large.Dc(), moved, R2_XORPEN);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                ASSERT_EQ(small.At(x, y), large.At(x + kDx, y + kDy)) << "at " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace sv
