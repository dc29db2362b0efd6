// Nearest-neighbour enlargement of 32-bit pixels by a whole factor: how a window with a pixel
// scale is shown, and how the offline render writes such a window's frames.
#pragma once

#include <cstdint>

#include "platform/Export.h"
#include "platform/Types.h"

namespace sv {

// Copies the pixels of `area` (source coordinates) of `source` into `destination`, each one as
// a square of `scale` x `scale` pixels: source pixel (x, y) fills destination pixels
// [x * scale, (x + 1) * scale) x [y * scale, (y + 1) * scale). The squares are cut at the
// destination's size (`destinationWidth` x `destinationHeight`); `area` must lie within the
// source. Strides are in pixels. A scale below 1 copies nothing.
SV_PLATFORM_API void EnlargePixels(const uint32_t* source, int sourceStride, uint32_t* destination,
                                   int destinationStride, int destinationWidth,
                                   int destinationHeight, int scale, const Rect& area);

// The destination rectangle that `area` of the source covers once enlarged (not cut).
SV_PLATFORM_API Rect EnlargedRect(const Rect& area, int scale);

}  // namespace sv
