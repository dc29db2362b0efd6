#include "generators2/TrailDrawing.h"

#include "imagelib/DegreeTable.h"
#include "imagelib/ImageRandom.h"
#include "platform/draw/Gdi.h"

namespace sv {

namespace {

bool SamePoint(TrailPoint a, TrailPoint b) {
    return a.x == b.x && a.y == b.y;
}

}  // namespace

void DrawTrail(DcHandle dc, const TrailSlot& slot) {
    const auto& trail = slot.trail;
    if (SamePoint(trail[0], trail[1]) && SamePoint(trail[1], trail[2])) {
        return;
    }
    const Point points[3] = {
        {trail[0].x, trail[0].y}, {trail[1].x, trail[1].y}, {trail[2].x, trail[2].y}};
    SelectObject(dc, slot.pen);
    Polyline(dc, points, 3);
    SelectObject(dc, GetStockObject(BLACK_PEN));
}

TrailPoint TrailPointAt(int16_t cx, int16_t cy, int32_t radius, int16_t angle) {
    return {static_cast<int16_t>(cx + radius * DegCos(angle) / 10000),
            static_cast<int16_t>(cy + radius * DegSin(angle) / 10000)};
}

TrailPoint RandomCentre(int16_t note, int16_t width, int16_t height) {
    constexpr int kHighestLeftNote = 59;
    const auto half = static_cast<int16_t>(width / 2);
    auto x = static_cast<int16_t>(ScaledRandom(half));
    if (note > kHighestLeftNote) {
        x = static_cast<int16_t>(x + half);
    }
    const auto y = static_cast<int16_t>(ScaledRandom(height));
    return {x, y};
}

void KeepCentreInside(TrailPoint& centre, int16_t radius, int16_t width, int16_t height) {
    int16_t& x = centre.x;
    int16_t& y = centre.y;
    if (static_cast<int16_t>(x + radius) > width) {
        x = static_cast<int16_t>(width - radius);
    }
    if (static_cast<int16_t>(x - radius) < 0) {
        x = radius;
    }
    if (static_cast<int16_t>(y + radius) > height) {
        y = static_cast<int16_t>(height - radius);
    }
    if (static_cast<int16_t>(y - radius) < 0) {
        y = radius;
    }
}

void StartTrail(TrailSlot& slot, TrailPoint point) {
    slot.trail = {point, point, point};
}

void AdvanceTrail(TrailSlot& slot, TrailPoint point) {
    slot.trail[2] = slot.trail[1];
    slot.trail[1] = slot.trail[0];
    slot.trail[0] = point;
}

}  // namespace sv
