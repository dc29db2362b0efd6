/*
 * Enlarges a source rectangle of 32-bit pixels by a whole factor, nearest neighbour, into a
 * destination cut at its width and height. EnlargedRect gives the destination box the area covers,
 * and EnlargePixels clips that box to bound every write.
 */
#include "platform/draw/Enlarge.h"

#include <algorithm>

namespace sv {

Rect EnlargedRect(const Rect& area, int scale) {
    return Rect{area.left * scale, area.top * scale, area.right * scale, area.bottom * scale};
}

void EnlargePixels(const uint32_t* source, int sourceStride, uint32_t* destination,
                   int destinationStride, int destinationWidth, int destinationHeight, int scale,
                   const Rect& area) {
    if (scale < 1) {
        return;
    }
    const Rect target = EnlargedRect(area, scale);
    const int right = std::min(target.right, destinationWidth);
    const int bottom = std::min(target.bottom, destinationHeight);
    // A box wholly right of or below the destination leaves an empty range, so nothing is written.
    if (target.left >= right || target.top >= bottom) {
        return;
    }
    // Each source row is widened once into the first of its destination rows; the other
    // rows of the square are copies of that one.
    for (int y = area.top; y < area.bottom; ++y) {
        const int firstRow = y * scale;
        // Rows only grow with y, so once one starts below the destination all later ones do too.
        if (firstRow >= bottom) {
            break;
        }
        const uint32_t* from = source + static_cast<size_t>(y) * sourceStride;
        uint32_t* row = destination + static_cast<size_t>(firstRow) * destinationStride;
        for (int x = area.left, column = target.left; column < right; ++x) {
            const uint32_t pixel = from[x];
            // The last square may be cut: with right 10, column 9 and scale 3, end is 10, so one
            // pixel.
            const int end = std::min(column + scale, right);
            std::fill(row + column, row + end, pixel);
            column = end;
        }
        const int lastRow = std::min(firstRow + scale, bottom);
        for (int copy = firstRow + 1; copy < lastRow; ++copy) {
            std::copy(row + target.left, row + right,
                      destination + static_cast<size_t>(copy) * destinationStride + target.left);
        }
    }
}

}  // namespace sv
