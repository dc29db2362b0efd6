// Text: a glyph mask and, for opaque text, the rest of its text cell.
#include <algorithm>

#include "platform/draw/Raster.h"

namespace sv::raster {
namespace {

// A half-open range [begin, end); empty when begin >= end.
struct Range {
    int64_t begin = 0;
    int64_t end = 0;

    bool Holds(int64_t value) const { return value >= begin && value < end; }
    bool Empty() const { return begin >= end; }
};

Range Hull(Range a, Range b) {
    if (a.Empty()) {
        return b;
    }
    if (b.Empty()) {
        return a;
    }
    return {std::min(a.begin, b.begin), std::max(a.end, b.end)};
}

Range Clip(Range range, int64_t limit) {
    return {std::max<int64_t>(range.begin, 0), std::min<int64_t>(range.end, limit)};
}

void PaintPixel(uint32_t& pixel, const Paint& paint) {
    pixel = paint.exclusiveOr ? pixel ^ paint.colour : paint.colour;
}

// The pixels of one surface row: glyph pixels in the text paint, the cell's other pixels in
// the background paint (when there is one and the row crosses the cell).
void DrawGlyphRow(uint32_t* row, Range columns, const Paint& text, const Paint* background,
                  Range cellColumns, const GlyphMask& mask, const uint8_t* maskRow) {
    const Range maskColumns{mask.left, mask.left + mask.width};
    for (int64_t x = columns.begin; x < columns.end; ++x) {
        const bool glyph =
            maskRow != nullptr && maskColumns.Holds(x) && maskRow[x - mask.left] != 0;
        if (glyph) {
            PaintPixel(row[x], text);
        } else if (background != nullptr && cellColumns.Holds(x)) {
            PaintPixel(row[x], *background);
        }
    }
}

}  // namespace

void DrawGlyphs(const Surface& surface, const Paint& text, const Paint* background, Box cell,
                const GlyphMask& mask) {
    const Range cellRows{std::min(cell.top, cell.bottom), std::max(cell.top, cell.bottom)};
    const Range cellColumns{std::min(cell.left, cell.right), std::max(cell.left, cell.right)};
    const bool hasMask = mask.bits != nullptr && mask.width > 0 && mask.height > 0;
    const Range maskRows = hasMask ? Range{mask.top, mask.top + mask.height} : Range{};
    const Range maskColumns = hasMask ? Range{mask.left, mask.left + mask.width} : Range{};
    const bool cellPainted = background != nullptr && !cellRows.Empty() && !cellColumns.Empty();

    const Range rows = Clip(cellPainted ? Hull(cellRows, maskRows) : maskRows, surface.height);
    for (int64_t y = rows.begin; y < rows.end; ++y) {
        const bool rowInCell = cellPainted && cellRows.Holds(y);
        const bool rowInMask = maskRows.Holds(y);
        const Range columns =
            Clip(Hull(rowInCell ? cellColumns : Range{}, rowInMask ? maskColumns : Range{}),
                 surface.width);
        const uint8_t* maskRow =
            rowInMask ? mask.bits + (y - mask.top) * static_cast<int64_t>(mask.width) : nullptr;
        DrawGlyphRow(surface.pixels + y * surface.width, columns, text,
                     rowInCell ? background : nullptr, cellColumns, mask, maskRow);
    }
}

}  // namespace sv::raster
