// Whole-row pixel loops, four pixels at a time. Internal to libsv_platform.so.
//
// At -O2 the compiler leaves loops of unknown length scalar; these are the loops that touch
// every pixel of a frame (span fills, conversion for display), so they use the compiler's
// vector types (SSE2 on x86-64, plain integers elsewhere) explicitly.
#pragma once

#include <cstdint>
#include <cstring>

namespace sv::raster {

using Pixels4 = uint32_t __attribute__((vector_size(16)));

inline Pixels4 Load4(const uint32_t* p) {
    Pixels4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(uint32_t* p, Pixels4 v) {
    std::memcpy(p, &v, sizeof v);
}

// Pixels that stand for a palette entry (the low 16 bits name it): an odd number of
// palette colours XORed onto black has tag 0x01, an even number (two or more) tag 0x02.
inline constexpr uint32_t kOddPaletteTag = 0x01000000u;
inline constexpr uint32_t kEvenPaletteTag = 0x02000000u;

inline constexpr bool IsPalettePixel(uint32_t pixel) {
    const uint32_t tag = pixel >> 24;
    return tag == 0x01 || tag == 0x02;
}

// A pixel of the palette world: black, or entry i with the parity of palette colours drawn
// there; nothing in bits 16..23. Black is entry 0 at even parity.
inline constexpr bool InPaletteWorld(uint32_t pixel) {
    const uint32_t tag = pixel & 0xFFFF0000u;
    return pixel == 0 || tag == kOddPaletteTag ||
           (tag == kEvenPaletteTag && (pixel & 0xFFFFu) != 0);
}

// Exclusive-or of palette colour `colour` (entry b) onto one pixel, as on a palette display:
// in the palette world the entry numbers are XORed and the parity flips, so two overlapping
// palette dots show the entry of their XORed numbers and animate with the palette. Every
// other pixel keeps the plain exclusive-or, unless that would land in the palette world, in
// which case it stays as it is. Both halves are involutions on disjoint sets, so drawing the
// same colour twice always restores the pixel exactly.
inline constexpr uint32_t XorPalettePixel(uint32_t pixel, uint32_t colour) {
    if (InPaletteWorld(pixel)) {
        const uint32_t entry = (pixel ^ colour) & 0xFFFFu;
        if ((pixel >> 24) == 0x01) {
            return entry == 0 ? 0 : (kEvenPaletteTag | entry);
        }
        return kOddPaletteTag | entry;
    }
    const uint32_t plain = pixel ^ colour;
    return InPaletteWorld(plain) ? pixel : plain;
}

inline void XorRow(uint32_t* row, int64_t x0, int64_t x1, uint32_t colour) {
    if ((colour >> 24) == 0x01) {
        for (int64_t x = x0; x < x1; ++x) {
            row[x] = XorPalettePixel(row[x], colour);
        }
        return;
    }
    const Pixels4 c = {colour, colour, colour, colour};
    int64_t x = x0;
    for (; x + 4 <= x1; x += 4) {
        Store4(row + x, Load4(row + x) ^ c);
    }
    for (; x < x1; ++x) {
        row[x] ^= colour;
    }
}

}  // namespace sv::raster
