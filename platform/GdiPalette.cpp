// Logical palettes, palette animation and the conversion of framebuffer pixels for display.
#include <algorithm>
#include <utility>

#include "platform/GdiObjectTable.h"

namespace sv {
namespace gdi {
namespace {

// This alpha byte makes every converted pixel fully opaque in the 0xFFRRGGBB display layout.
inline constexpr uint32_t kOpaque = 0xFF000000u;

// A palette-index pixel names its entry in the low 16 bits.
constexpr uint32_t EntryIndexOf(uint32_t pixel) {
    return pixel & 0xFFFFu;
}

// Swaps the low byte (red) and byte 2 (blue) and drops the top byte, so Rgb(255, 0, 0), stored as
// 0x0000FF, becomes 0xFF0000.
constexpr uint32_t DisplayRgb(uint32_t pixel) {
    return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

constexpr uint32_t DisplayRgb(const PaletteEntry& entry) {
    return (static_cast<uint32_t>(entry.red) << 16) | (static_cast<uint32_t>(entry.green) << 8) |
           entry.blue;
}

// When the realised handle no longer names a live palette, the stock default palette's entries are
// used. The returned reference points into the object table, so callers copy it at once.
const std::vector<PaletteEntry>& RealisedEntries(const Framebuffer& source) {
    const GdiObject* palette = FindObject(source.RealisedPalette(), ObjectInfo::Kind::Palette);
    if (palette == nullptr) {
        palette = FindObject(StockHandle(DEFAULT_PALETTE));
    }
    return palette->entries;
}

// The displayed 0xFFRRGGBB value of every entry of the realised palette; never empty, so
// entry 0 can stand in for an index beyond the palette.
std::vector<uint32_t> DisplayTable(const Framebuffer& source) {
    const std::vector<PaletteEntry>& entries = RealisedEntries(source);
    std::vector<uint32_t> table;
    table.reserve(std::max<size_t>(entries.size(), 1));
    for (const PaletteEntry& entry : entries) {
        table.push_back(kOpaque | DisplayRgb(entry));
    }
    // A palette created with count 0 has no entries. This black entry makes sure entries[0] exists
    // for the out-of-range fallback.
    if (table.empty()) {
        table.push_back(kOpaque);
    }
    return table;
}

void ConvertRow(const uint32_t* source, uint32_t* destination, int width,
                const std::vector<uint32_t>& table) {
    const uint32_t* entries = table.data();
    const uint32_t count = static_cast<uint32_t>(table.size());
    for (int x = 0; x < width; ++x) {
        const uint32_t pixel = source[x];
        if (IsPaletteIndex(pixel)) {
            const uint32_t index = EntryIndexOf(pixel);
            // An index past the table shows entry 0. For example, with the 16-entry default
            // palette, PALETTEINDEX(20) displays as black.
            destination[x] = entries[index < count ? index : 0];
        } else {
            destination[x] = kOpaque | DisplayRgb(pixel);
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
    // A null pointer is accepted only with count 0, and it yields an empty palette.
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
    // Indexes past the palette's end are skipped without error, and true is still returned. For
    // example, with size 16, start 14 and count 4, only entries 14 and 15 are considered.
    for (size_t i = 0; i < count && start + i < size; ++i) {
        PaletteEntry& target = object->entries[start + i];
        // Only entries reserved for animation change; they stay reserved.
        if ((target.flags & PC_RESERVED) != 0) {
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
    // With no output buffer, the call reports the palette's total entry count instead of copying.
    if (out == nullptr) {
        return static_cast<uint16_t>(size);
    }
    if (start >= size) {
        return 0;
    }
    // The copy is clamped to what remains. For example, with size 16, start 10 and count 8, six
    // entries are copied.
    const size_t copied = std::min<size_t>(count, size - start);
    std::copy_n(object->entries.begin() + start, copied, out);
    return static_cast<uint16_t>(copied);
}

void ConvertForDisplay(const Framebuffer& source, uint32_t* destination, int stride) {
    // The lookup table is built once, so a whole frame is converted through one snapshot of the
    // palette.
    const std::vector<uint32_t> table = gdi::DisplayTable(source);
    for (int y = 0; y < source.Height(); ++y) {
        gdi::ConvertRow(source.Pixels() + static_cast<size_t>(y) * source.Width(),
                        destination + static_cast<size_t>(y) * stride, source.Width(), table);
    }
}

uint32_t DisplayedPixel(const Framebuffer& source, uint32_t pixel) {
    const std::vector<uint32_t> table = gdi::DisplayTable(source);
    uint32_t shown = 0;
    gdi::ConvertRow(&pixel, &shown, 1, table);
    // The alpha byte is masked off to give the 0xRRGGBB value tests compare against.
    return shown & 0x00FFFFFFu;
}

}  // namespace sv
