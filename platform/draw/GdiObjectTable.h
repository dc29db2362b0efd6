// The process-wide table of pens, brushes, fonts and palettes behind the GdiHandle values of Gdi.h.
// Internal to libsv_platform.so; user-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw/Gdi.h"

namespace sv::gdi {

// Stock object `which` (WHITE_BRUSH .. DEFAULT_PALETTE) has the fixed handle which + 1;
// handles up to kLastStockHandle are reserved for stock objects.
constexpr GdiHandle StockHandle(int which) {
    return static_cast<GdiHandle>(which + 1);
}
inline constexpr GdiHandle kLastStockHandle = 16;
// Handles must fit the signed 16-bit words the generators keep them in.
inline constexpr GdiHandle kLastObjectHandle = 32767;

struct GdiObject {
    ObjectInfo::Kind kind = ObjectInfo::Kind::None;
    bool stock = false;
    // Unique for the life of the process: tells a reused handle from the object it named.
    uint64_t serial = 0;
    int style = PS_SOLID;
    int width = 0;
    Colour colour = 0;
    bool hollow = false;
    std::vector<PaletteEntry> entries;  // palettes only
    uint64_t revision = 0;              // palettes: counts the animations that changed a colour
    FontDescription font;               // fonts only
};

// The live object `handle` names (of `kind`, when given), or nullptr. The pointer is valid
// until the next object is created or deleted.
GdiObject* FindObject(GdiHandle handle);
GdiObject* FindObject(GdiHandle handle, ObjectInfo::Kind kind);

// Stores a new (non-stock) object; returns its handle, or 0 when the table is full.
GdiHandle AddObject(GdiObject object);

// The description of the SYSTEM_FONT stock object.
FontDescription SystemFontDescription();

// The entries of DEFAULT_PALETTE.
std::vector<PaletteEntry> DefaultPaletteEntries();

}  // namespace sv::gdi
