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

inline void XorRow(uint32_t* row, int64_t x0, int64_t x1, uint32_t colour) {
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
