// Logical palettes, palette animation and the conversion of framebuffer pixels for display.
#include <algorithm>
#include <utility>

#include "platform/draw/GdiObjectTable.h"
#include "platform/draw/RasterPixels.h"

namespace sv {
namespace gdi {
namespace {

inline constexpr uint32_t kOpaque = 0xFF000000u;

// A palette-index pixel names its entry in the low 16 bits.
constexpr uint32_t EntryIndexOf(uint32_t pixel) {
    return pixel & 0xFFFFu;
}

constexpr uint32_t DisplayRgb(uint32_t pixel) {
    return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

constexpr uint32_t DisplayRgb(const PaletteEntry& entry) {
    return (static_cast<uint32_t>(entry.red) << 16) | (static_cast<uint32_t>(entry.green) << 8) |
           entry.blue;
}

const GdiObject& RealisedPaletteObject(const Framebuffer& source) {
    const GdiObject* palette = FindObject(source.RealisedPalette(), ObjectInfo::Kind::Palette);
    if (palette == nullptr) {
        palette = FindObject(StockHandle(DEFAULT_PALETTE));
    }
    return *palette;
}

const std::vector<PaletteEntry>& RealisedEntries(const Framebuffer& source) {
    return RealisedPaletteObject(source).entries;
}

// The displayed 0xFFRRGGBB value of every possible entry number (the low 16 bits of a
// palette-index pixel): the realised palette's entries, then entry 0 for every number beyond
// it (black when the palette is empty). A full table needs no bounds check per pixel.
// The table is kept, and rebuilt only for another palette or changed colours: filling its
// 256 KB for every present of a small change would cost more than the change.
const std::vector<uint32_t>& DisplayTable(const Framebuffer& source) {
    const GdiObject& palette = RealisedPaletteObject(source);
    thread_local std::vector<uint32_t> table;
    thread_local uint64_t tableSerial = 0;
    thread_local uint64_t tableRevision = 0;
    if (!table.empty() && tableSerial == palette.serial && tableRevision == palette.revision) {
        return table;
    }
    const std::vector<PaletteEntry>& entries = palette.entries;
    const uint32_t fallback = entries.empty() ? kOpaque : kOpaque | DisplayRgb(entries[0]);
    table.assign(size_t{1} << 16, fallback);
    for (size_t i = 0; i < entries.size(); ++i) {
        table[i] = kOpaque | DisplayRgb(entries[i]);
    }
    tableSerial = palette.serial;
    tableRevision = palette.revision;
    return table;
}

// The reordering of every pixel is branch-free and vectorised, and notes whether the row
// holds a palette-index pixel at all; only such rows get a second pass, which looks up the
// groups of four that hold one (branch-free inside a group, as groups may mix both kinds).
void ConvertRow(const uint32_t* source, uint32_t* destination, int width,
                const std::vector<uint32_t>& table) {
    using raster::Pixels4;
    const Pixels4 low = {0xFF, 0xFF, 0xFF, 0xFF};
    const Pixels4 middle = {0xFF00, 0xFF00, 0xFF00, 0xFF00};
    const Pixels4 opaque = {kOpaque, kOpaque, kOpaque, kOpaque};
    const Pixels4 oddTag = {1, 1, 1, 1};
    const Pixels4 evenTag = {2, 2, 2, 2};
    const uint32_t* entries = table.data();
    const auto lookUp = [entries](uint32_t pixel, uint32_t shown) {
        const uint32_t looked = entries[EntryIndexOf(pixel)];
        return raster::IsPalettePixel(pixel) ? looked : shown;
    };
    const auto any = [](Pixels4 mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; };

    Pixels4 tagged = {0, 0, 0, 0};
    const int groupsEnd = width - width % 4;
    for (int x = 0; x < groupsEnd; x += 4) {
        const Pixels4 pixel = raster::Load4(source + x);
        raster::Store4(destination + x,
                       opaque | ((pixel & low) << 16) | (pixel & middle) | ((pixel >> 16) & low));
        tagged |= ((pixel >> 24) == oddTag) | ((pixel >> 24) == evenTag);
    }
    for (int x = groupsEnd; x < width; ++x) {
        destination[x] = lookUp(source[x], kOpaque | DisplayRgb(source[x]));
    }
    if (!any(tagged)) {
        return;
    }
    for (int x = 0; x < groupsEnd; x += 4) {
        const Pixels4 tags = raster::Load4(source + x) >> 24;
        if (any((tags == oddTag) | (tags == evenTag))) {
            for (int i = x; i < x + 4; ++i) {
                destination[i] = lookUp(source[i], destination[i]);
            }
        }
    }
}

}  // namespace

std::vector<PaletteEntry> DefaultPaletteEntries() {
    // The sixteen colours of the classic colour display, black first.
    return {
        {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0},
        {0, 0, 128, 0},     {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0},
        {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},   {255, 255, 0, 0},
        {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0},
    };
}

}  // namespace gdi

GdiHandle CreatePalette(uint16_t version, const PaletteEntry* entries, uint16_t count) {
    if (entries == nullptr && count > 0) {
        return 0;
    }
    gdi::GdiObject palette;
    palette.kind = ObjectInfo::Kind::Palette;
    palette.entries.assign(entries, entries + count);
    return gdi::AddObject(std::move(palette));
}

bool AnimatePalette(GdiHandle palette, uint16_t start, uint16_t count,
                    const PaletteEntry* entries) {
    gdi::GdiObject* object = gdi::FindObject(palette, ObjectInfo::Kind::Palette);
    if (object == nullptr || (entries == nullptr && count > 0)) {
        return false;
    }
    const size_t size = object->entries.size();
    for (size_t i = 0; i < count && start + i < size; ++i) {
        PaletteEntry& target = object->entries[start + i];
        // Only entries reserved for animation change; they stay reserved.
        if ((target.flags & PC_RESERVED) != 0) {
            if (target.red != entries[i].red || target.green != entries[i].green ||
                target.blue != entries[i].blue) {
                ++object->revision;  // framebuffers showing it redraw their palette pixels
            }
            target.red = entries[i].red;
            target.green = entries[i].green;
            target.blue = entries[i].blue;
        }
    }
    return true;
}

uint16_t GetPaletteEntries(GdiHandle palette, uint16_t start, uint16_t count, PaletteEntry* out) {
    const gdi::GdiObject* object = gdi::FindObject(palette, ObjectInfo::Kind::Palette);
    if (object == nullptr) {
        return 0;
    }
    const size_t size = object->entries.size();
    if (out == nullptr) {
        return static_cast<uint16_t>(size);
    }
    if (start >= size) {
        return 0;
    }
    const size_t copied = std::min<size_t>(count, size - start);
    std::copy_n(object->entries.begin() + start, copied, out);
    return static_cast<uint16_t>(copied);
}

void ConvertForDisplay(const Framebuffer& source, uint32_t* destination, int stride) {
    const std::vector<uint32_t>& table = gdi::DisplayTable(source);
    for (int y = 0; y < source.Height(); ++y) {
        gdi::ConvertRow(source.Pixels() + static_cast<size_t>(y) * source.Width(),
                        destination + static_cast<size_t>(y) * stride, source.Width(), table);
    }
}

void ConvertForDisplay(const Framebuffer& source, uint32_t* destination, int stride,
                       const std::vector<Rect>& areas) {
    if (areas.empty()) {
        return;
    }
    const std::vector<uint32_t>& table = gdi::DisplayTable(source);
    for (const Rect& area : areas) {
        const int left = std::clamp(area.left, 0, source.Width());
        const int right = std::clamp(area.right, 0, source.Width());
        const int top = std::clamp(area.top, 0, source.Height());
        const int bottom = std::clamp(area.bottom, 0, source.Height());
        for (int y = top; left < right && y < bottom; ++y) {
            gdi::ConvertRow(source.Pixels() + static_cast<size_t>(y) * source.Width() + left,
                            destination + static_cast<size_t>(y) * stride + left, right - left,
                            table);
        }
    }
}

uint32_t DisplayedPixel(const Framebuffer& source, uint32_t pixel) {
    if (!raster::IsPalettePixel(pixel)) {
        return gdi::DisplayRgb(pixel);
    }
    const std::vector<PaletteEntry>& entries = gdi::RealisedEntries(source);
    const uint32_t index = gdi::EntryIndexOf(pixel);
    if (entries.empty()) {
        return 0;
    }
    return gdi::DisplayRgb(entries[index < entries.size() ? index : 0]);
}

}  // namespace sv
