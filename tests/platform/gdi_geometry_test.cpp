// The pixel rules of the drawing layer: which pixels each shape covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/draw/Gdi.h"
#include "tests/platform/gdi_test_canvas.h"

namespace sv {
namespace {

using test::Canvas;
using test::ScopedPenBrush;

constexpr Colour kPen = Rgb(255, 0, 0);
constexpr Colour kBrush = Rgb(0, 0, 255);

// Draws with a created pen and brush in exclusive-or mode.
template <class Draw>
void WithPen(Canvas& canvas, int penWidth, Draw&& draw, Colour brush = kBrush) {
    ScopedPenBrush objects(canvas.Dc(), CreatePen(PS_SOLID, penWidth, kPen),
                           CreateSolidBrush(brush));
    SetROP2(canvas.Dc(), R2_XORPEN);
    draw(canvas.Dc());
}

void Line(Canvas& canvas, int width, Point from, Point to) {
    WithPen(canvas, width, [&](DcHandle dc) {
        MoveTo(dc, from.x, from.y);
        LineTo(dc, to.x, to.y);
    });
}

std::string Art(std::initializer_list<const char*> rows) {
    std::string art;
    for (const char* row : rows) {
        art += row;
        art += '\n';
    }
    return art;
}

// --- rectangles and ellipses -----------------------------------------------------------

TEST(GdiGeometry, RectanglesExcludeTheRightAndBottomEdgeAndNormaliseNegativeExtents) {
    const std::string expected = Art({
        "......",
        ".####.",
        ".#..#.",
        ".####.",
        "......",
    });
    for (const Rect& box : {Rect{1, 1, 5, 4}, Rect{5, 4, 1, 1}, Rect{5, 1, 1, 4}}) {
        Canvas canvas(6, 5);
        SelectObject(canvas.Dc(), GetStockObject(NULL_BRUSH));
        SelectObject(canvas.Dc(), GetStockObject(WHITE_PEN));
        Rectangle(canvas.Dc(), box.left, box.top, box.right, box.bottom);
        EXPECT_EQ(canvas.Art(), expected) << box.left << "," << box.top;
    }
}

TEST(GdiGeometry, FillRectAndFrameRectTakeTheRectangleAsGiven) {
    Canvas canvas(6, 5);
    const GdiHandle white = GetStockObject(WHITE_BRUSH);
    EXPECT_NE(FillRect(canvas.Dc(), Rect{1, 1, 4, 3}, white), 0);
    EXPECT_EQ(canvas.Art(), Art({"......", ".###..", ".###..", "......", "......"}));

    // Inverted or empty rectangles draw nothing (they are empty Rects, not shapes).
    canvas.Surface().Fill(0);
    FillRect(canvas.Dc(), Rect{4, 3, 1, 1}, white);
    FrameRect(canvas.Dc(), Rect{4, 3, 1, 1}, white);
    FillRect(canvas.Dc(), Rect{1, 1, 1, 4}, white);
    EXPECT_EQ(canvas.Count(0), 30);

    FrameRect(canvas.Dc(), Rect{0, 0, 6, 5}, white);
    EXPECT_EQ(canvas.Art(), Art({"######", "#....#", "#....#", "#....#", "######"}));
}

TEST(GdiGeometry, WidePensDrawTheirBandInsideTheBox) {
    Canvas canvas(10, 8);
    WithPen(canvas, 2, [](DcHandle dc) { Rectangle(dc, 1, 1, 9, 8); });
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inBox = x >= 1 && x < 9 && y >= 1;
            const bool inInterior = x >= 3 && x < 7 && y >= 3 && y < 6;
            const Colour expected = !inBox ? 0 : (inInterior ? kBrush : kPen);
            EXPECT_EQ(canvas.At(x, y), expected) << x << "," << y;
        }
    }
}

TEST(GdiGeometry, NullPenFillsTheWholeShapeAndNullBrushLeavesTheInside) {
    for (bool ellipse : {false, true}) {
        SCOPED_TRACE(ellipse ? "Ellipse" : "Rectangle");
        const auto draw = [ellipse](DcHandle dc) {
            ellipse ? Ellipse(dc, 2, 3, 30, 20) : Rectangle(dc, 2, 3, 30, 20);
        };
        Canvas both(32, 24);
        WithPen(both, 3, draw);
        Canvas filled(32, 24);
        SetROP2(filled.Dc(), R2_XORPEN);
        ScopedPenBrush brush(filled.Dc(), GetStockObject(NULL_PEN), CreateSolidBrush(kBrush));
        draw(filled.Dc());
        Canvas outline(32, 24);
        ScopedPenBrush pen(outline.Dc(), CreatePen(PS_SOLID, 3, kPen), GetStockObject(NULL_BRUSH));
        SetROP2(outline.Dc(), R2_XORPEN);
        draw(outline.Dc());
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool inShape = both.At(x, y) != 0;
                EXPECT_EQ(filled.At(x, y), inShape ? kBrush : 0) << x << "," << y;
                EXPECT_EQ(outline.At(x, y), both.At(x, y) == kPen ? kPen : 0) << x << "," << y;
            }
        }
    }
}

// The ellipse is every pixel whose centre lies inside the ellipse inscribed in the box.
TEST(GdiGeometry, EllipsesCoverThePixelCentresInsideTheInscribedEllipse) {
    const Rect boxes[] = {{0, 0, 1, 1},  {0, 0, 2, 2},    {3, 3, 6, 6},   {2, 1, 30, 9},
                          {5, 2, 8, 27}, {1, 1, 40, 40},  {30, 20, 2, 4}, {-10, -6, 20, 18},
                          {7, 7, 7, 20}, {10, 5, 11, 30}, {0, 12, 41, 13}};
    for (const Rect& box : boxes) {
        SCOPED_TRACE(::testing::Message()
                     << box.left << "," << box.top << "," << box.right << "," << box.bottom);
        Canvas canvas(42, 32);
        ScopedPenBrush objects(canvas.Dc(), GetStockObject(NULL_PEN), CreateSolidBrush(kBrush));
        Ellipse(canvas.Dc(), box.left, box.top, box.right, box.bottom);
        const int64_t l = std::min(box.left, box.right), r = std::max(box.left, box.right);
        const int64_t t = std::min(box.top, box.bottom), b = std::max(box.top, box.bottom);
        const int64_t w = r - l, h = b - t;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 42; ++x) {
                const int64_t cx = 2 * x + 1 - l - r, cy = 2 * y + 1 - t - b;
                const bool inside = x >= l && x < r && y >= t && y < b &&
                                    cx * cx * h * h + cy * cy * w * w <= w * w * h * h;
                EXPECT_EQ(canvas.At(x, y) != 0, inside) << x << "," << y;
            }
        }
    }
}

// Outline k of the palette square is the ring of a 2k x 2k box: rings are adjacent, never
// overlap, and together fill the square, each pixel showing its own ring's colour.
TEST(GdiGeometry, NestedOnePixelOutlinesTileASquare) {
    constexpr int kCentre = 12;
    constexpr int kRings = 11;
    Canvas canvas(25, 25);
    SetROP2(canvas.Dc(), R2_XORPEN);
    SelectObject(canvas.Dc(), GetStockObject(NULL_BRUSH));
    for (int k = 0; k < kRings; ++k) {
        const GdiHandle pen = CreatePen(PS_SOLID, 1, PALETTEINDEX(static_cast<uint16_t>(k)));
        SelectObject(canvas.Dc(), pen);
        Rectangle(canvas.Dc(), kCentre - k, kCentre - k, kCentre + k, kCentre + k);
        SelectObject(canvas.Dc(), GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 25; ++x) {
            const int ring = std::max({kCentre - x, x - kCentre + 1, kCentre - y, y - kCentre + 1});
            const uint32_t expected = ring < kRings ? PALETTEINDEX(static_cast<uint16_t>(ring)) : 0;
            EXPECT_EQ(canvas.At(x, y), expected) << x << "," << y;
        }
    }
}

// Every inside (brush) pixel is at least the pen's width from the outside along both axes, so
// an outline of any width is closed: no inside pixel touches the outside.
TEST(GdiGeometry, EllipseOutlinesAreClosedBandsOfThePensWidth) {
    const Rect boxes[] = {{1, 1, 40, 30}, {3, 2, 60, 9}, {2, 2, 9, 40}, {0, 0, 17, 17}};
    for (const Rect& box : boxes) {
        for (int width = 1; width <= 6; ++width) {
            SCOPED_TRACE(::testing::Message()
                         << "box " << box.right << "x" << box.bottom << " width " << width);
            Canvas canvas(64, 44);
            WithPen(canvas, width,
                    [&](DcHandle dc) { Ellipse(dc, box.left, box.top, box.right, box.bottom); });
            const auto inShape = [&canvas](int x, int y) {
                return x >= 0 && x < 64 && y >= 0 && y < 44 && canvas.At(x, y) != 0;
            };
            int inside = 0;
            for (int y = 0; y < 44; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const uint32_t pixel = canvas.At(x, y);
                    ASSERT_TRUE(pixel == 0 || pixel == kPen || pixel == kBrush);
                    if (pixel != kBrush) {
                        continue;
                    }
                    ++inside;
                    for (int k = 1; k <= width; ++k) {
                        ASSERT_TRUE(inShape(x - k, y) && inShape(x + k, y) && inShape(x, y - k) &&
                                    inShape(x, y + k))
                            << x << "," << y;
                    }
                }
            }
            const int thinnest = std::min(box.right - box.left, box.bottom - box.top);
            if (2 * width + 1 < thinnest) {
                EXPECT_GT(inside, 0);
            } else if (2 * width >= thinnest) {
                EXPECT_EQ(inside, 0);
            }
        }
    }
}

// --- lines -----------------------------------------------------------------------------

TEST(GdiGeometry, OnePixelLinesIncludeBothEndPoints) {
    Canvas canvas(640, 10);
    Line(canvas, 1, {0, 5}, {639, 5});
    for (int x = 0; x < 640; ++x) {
        ASSERT_EQ(canvas.At(x, 5), kPen) << x;
    }
    EXPECT_EQ(canvas.Count(kPen), 640);
}

TEST(GdiGeometry, PensOfWidthOneOrLessDrawTheSameOnePixelLine) {
    Canvas reference(30, 20);
    Line(reference, 1, {2, 3}, {27, 15});
    for (int width : {-7, -1, 0}) {
        Canvas canvas(30, 20);
        Line(canvas, width, {2, 3}, {27, 15});
        EXPECT_EQ(canvas.Pixels(), reference.Pixels()) << width;
    }
}

// A one-pixel line steps one pixel along its major axis at a time, stays within half a pixel
// of the exact line across it, and covers the same pixels in either direction.
TEST(GdiGeometry, OnePixelLinesFollowTheExactLine) {
    const Point ends[][2] = {{{0, 0}, {20, 7}},  {{20, 7}, {0, 0}},  {{3, 18}, {9, 0}},
                             {{0, 0}, {19, 19}}, {{19, 0}, {0, 19}}, {{5, 9}, {5, 9}},
                             {{0, 10}, {23, 9}}, {{11, 2}, {12, 19}}};
    for (const auto& end : ends) {
        const Point a = end[0], b = end[1];
        SCOPED_TRACE(::testing::Message() << a.x << "," << a.y << " -> " << b.x << "," << b.y);
        Canvas forward(24, 20);
        Line(forward, 1, a, b);
        Canvas backward(24, 20);
        Line(backward, 1, b, a);
        EXPECT_EQ(forward.Pixels(), backward.Pixels());
        const int dx = b.x - a.x, dy = b.y - a.y;
        const bool xMajor = std::abs(dx) >= std::abs(dy);
        const int steps = std::max(std::abs(dx), std::abs(dy));
        EXPECT_EQ(forward.Count(kPen), steps + 1);
        EXPECT_EQ(forward.At(a.x, a.y), kPen);
        EXPECT_EQ(forward.At(b.x, b.y), kPen);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 24; ++x) {
                if (forward.At(x, y) == 0) {
                    continue;
                }
                // Twice the distance across the major axis from the exact line, times steps.
                const int major = xMajor ? x - a.x : y - a.y;
                const int minor = xMajor ? y - a.y : x - a.x;
                const int slope = xMajor ? dy : dx;
                const int sign = (xMajor ? dx : dy) < 0 ? -1 : 1;
                EXPECT_LE(std::abs(2 * (minor * steps - sign * major * slope)), steps)
                    << x << "," << y;
            }
        }
    }
}

TEST(GdiGeometry, AxisAlignedWideLinesCoverExactlyTheirWidth) {
    for (int width = 2; width <= 12; ++width) {
        SCOPED_TRACE(width);
        Canvas horizontal(64, 40);
        Line(horizontal, width, {10, 20}, {40, 20});
        Canvas vertical(40, 64);
        Line(vertical, width, {20, 10}, {20, 40});
        // Odd widths are centred on the path; even ones have the extra row above / left.
        const int first = 20 - width / 2;
        for (int along = 10; along <= 40; ++along) {
            for (int across = 0; across < 40; ++across) {
                const bool expected = across >= first && across < first + width;
                EXPECT_EQ(horizontal.At(along, across) != 0, expected) << along << "," << across;
                EXPECT_EQ(vertical.At(across, along) != 0, expected) << across << "," << along;
            }
        }
    }
}

// The exact rule for wide lines: in half-pixel units (pixel centres odd), the pixels whose
// centre lies within the pen's width of one of the polyline's segments; an odd-width path
// runs through pixel centres, an even-width one through the pixel corners above and left.
bool InCapsule(int x, int y, Point a, Point b, int width) {
    const int64_t shift = width % 2;
    const int64_t ax = 2 * a.x + shift, ay = 2 * a.y + shift;
    const int64_t bx = 2 * b.x + shift, by = 2 * b.y + shift;
    const int64_t px = 2 * x + 1, py = 2 * y + 1;
    const int64_t dx = bx - ax, dy = by - ay, r2 = int64_t{width} * width;
    const int64_t length2 = dx * dx + dy * dy;
    const int64_t along = (px - ax) * dx + (py - ay) * dy;
    if (length2 == 0 || along <= 0) {
        return (px - ax) * (px - ax) + (py - ay) * (py - ay) <= r2;
    }
    if (along >= length2) {
        return (px - bx) * (px - bx) + (py - by) * (py - by) <= r2;
    }
    const int64_t cross = (px - ax) * dy - (py - ay) * dx;
    return cross * cross <= r2 * length2;
}

TEST(GdiGeometry, WideLinesAndPolylinesAreRoundEndedCapsules) {
    const std::vector<std::vector<Point>> paths = {{{10, 10}, {30, 10}},
                                                   {{5, 5}, {40, 27}},
                                                   {{20, 3}, {23, 28}},
                                                   {{8, 25}, {20, 8}, {34, 25}},
                                                   {{12, 12}, {12, 12}},
                                                   {{3, 3}, {37, 3}, {37, 27}, {3, 27}},
                                                   {{30, 5}, {5, 20}, {35, 20}, {8, 6}}};
    for (const std::vector<Point>& path : paths) {
        for (int width : {2, 3, 4, 5, 8, 9, 14}) {
            SCOPED_TRACE(::testing::Message() << "path of " << path.size() << " from " << path[0].x
                                              << "," << path[0].y << " width " << width);
            Canvas canvas(44, 32);
            WithPen(canvas, width, [&](DcHandle dc) {
                if (path.size() == 2) {
                    MoveTo(dc, path[0].x, path[0].y);
                    LineTo(dc, path[1].x, path[1].y);
                } else {
                    Polyline(dc, path.data(), static_cast<int>(path.size()));
                }
            });
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 44; ++x) {
                    bool inside = false;
                    for (size_t i = 1; i < path.size(); ++i) {
                        inside = inside || InCapsule(x, y, path[i - 1], path[i], width);
                    }
                    // Joins and crossings are covered once: the colour, never cancelled.
                    EXPECT_EQ(canvas.At(x, y), inside ? kPen : 0) << x << "," << y;
                }
            }
        }
    }
}

TEST(GdiGeometry, RoundEndsLeaveTheCornersOfTheSquareEnd) {
    Canvas canvas(60, 40);
    Line(canvas, 9, {20, 20}, {40, 20});
    EXPECT_EQ(canvas.At(44, 20), kPen);  // the cap reaches half the width past the end
    EXPECT_EQ(canvas.At(45, 20), 0u);
    EXPECT_EQ(canvas.At(40, 24), kPen);  // the edge of the band at the end point
    EXPECT_EQ(canvas.At(44, 24), 0u);    // a square end would cover this corner
    EXPECT_EQ(canvas.At(15, 16), 0u);
}

// A polyline is one shape: its joins and crossings are drawn once, so under exclusive-or
// they show. Each LineTo is a shape of its own: where two of them meet, the shared end
// point is drawn twice and cancels.
TEST(GdiGeometry, PolylineJoinsAreDrawnOnceButSeparateLinesShareTheirEndPoint) {
    const Point v[] = {{2, 2}, {6, 6}, {10, 2}};
    Canvas polyline(13, 9);
    WithPen(polyline, 1, [&](DcHandle dc) { Polyline(dc, v, 3); });
    EXPECT_EQ(polyline.At(6, 6), kPen);
    EXPECT_EQ(polyline.Count(kPen), 9);

    Canvas lines(13, 9);
    WithPen(lines, 1, [&](DcHandle dc) {
        MoveTo(dc, v[0].x, v[0].y);
        LineTo(dc, v[1].x, v[1].y);
        LineTo(dc, v[2].x, v[2].y);
    });
    EXPECT_EQ(lines.At(6, 6), 0u);
    EXPECT_EQ(lines.Count(kPen), 8);

    const Point cross[] = {{0, 0}, {8, 8}, {8, 0}, {0, 8}};
    Canvas crossing(9, 9);
    WithPen(crossing, 1, [&](DcHandle dc) { Polyline(dc, cross, 4); });
    EXPECT_EQ(crossing.At(4, 4), kPen);
    EXPECT_EQ(crossing.Count(kPen), 9 + 7 + 8);
}

TEST(GdiGeometry, NullPensDrawNoLines) {
    Canvas canvas(20, 20);
    const Point path[] = {{0, 0}, {19, 19}, {0, 19}};
    ScopedPenBrush objects(canvas.Dc(), CreatePen(PS_NULL, 5, kPen), GetStockObject(NULL_BRUSH));
    MoveTo(canvas.Dc(), 0, 0);
    EXPECT_TRUE(LineTo(canvas.Dc(), 19, 19));
    EXPECT_TRUE(Polyline(canvas.Dc(), path, 3));
    SelectObject(canvas.Dc(), GetStockObject(NULL_PEN));
    EXPECT_TRUE(LineTo(canvas.Dc(), 0, 19));
    EXPECT_EQ(canvas.Count(0), 400);
}

TEST(GdiGeometry, HugeCoordinatesAreClippedWithoutLosingTheVisiblePart) {
    Canvas canvas(40, 30);
    Line(canvas, 1, {-32768, 10}, {32767, 10});
    for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(canvas.At(x, 10), kPen) << x;
    }
    canvas.Surface().Fill(0);
    // The middle of a huge circle: its visible rows are full width.
    WithPen(canvas, 0, [](DcHandle dc) { Ellipse(dc, -32768, -32768, 32768, 32768); });
    EXPECT_EQ(canvas.Count(kBrush), 40 * 30);
}

}  // namespace
}  // namespace sv
