// Drawing the three-point trail of a TrailSlot (Laser Spirals, The Rose).
#pragma once

#include <cstdint>

#include "imagelib/NoteSlot.h"
#include "platform/Types.h"

namespace sv {

// Draws (or, drawn again with exclusive-or, erases) the slot's trail: its pen selected, one
// polyline through the three points newest first, then the stock black pen selected back. A
// trail whose three points coincide has no length and draws nothing (the drawing layer would
// otherwise put a dot of the pen's width there). The caller sets the raster operation.
void DrawTrail(DcHandle dc, const TrailSlot& slot);

// The point at `radius` pixels and `angle` degrees from the centre (cx, cy):
// (cx + radius × DegCos(angle) / 10000, cy + radius × DegSin(angle) / 10000), the products in
// 32 bits, the quotients truncated toward zero and the sums kept to 16 bits.
TrailPoint TrailPointAt(int16_t cx, int16_t cy, int32_t radius, int16_t angle);

// A random centre for a new trail's note: x drawn first, in the left half of the drawing
// area `width` × `height` for notes up to 59 and in the right half above, then y.
TrailPoint RandomCentre(int16_t note, int16_t width, int16_t height);

// Moves a centre so that the circle of `radius` around it lies inside the drawing area
// `width` × `height`, with the radius as it stands (a negative one included), in this order:
// past the right edge, past the left, past the bottom, past the top; 16-bit arithmetic.
void KeepCentreInside(TrailPoint& centre, int16_t radius, int16_t width, int16_t height);

// Starts a trail at one point: all three points are `point`.
void StartTrail(TrailSlot& slot, TrailPoint point);
// Moves the trail on: the second point becomes the third, the newest the second, and `point`
// the newest.
void AdvanceTrail(TrailSlot& slot, TrailPoint point);

}  // namespace sv
