// The pieces PNG frames are made of, shared by the whole-frame writer (PngEncoding) and the
// one that keeps a render's file up to date band by band (PngBands).
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sv::png {

// A raw deflate stream at the fastest level (no zlib header or checksum: those are written
// by the callers), reset for each piece it compresses.
class RawDeflater {
  public:
    RawDeflater();
    ~RawDeflater();
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    // The most bytes Compress can make of `size` bytes.
    size_t Bound(size_t size);
    // Compresses `size` bytes into `out` (room for Bound(size)) from a fresh window: the
    // stream's end (`last`) or, byte-aligned, a piece another may follow. The bytes written;
    // 0 on failure.
    size_t Compress(const uint8_t* data, size_t size, uint8_t* out, size_t room, bool last);

  private:
    z_stream stream_{};
    bool ready_ = false;
};

// The bytes of one packed row: its filter byte and R, G, B of each pixel.
inline size_t RowBytes(int width) {
    return 1 + static_cast<size_t>(width) * 3;
}

// Packs rows [first, end) of 0xFFRRGGBB pixels (rows of `width`) into `rows`, laid out as
// the whole image's rows (filter type 0, none), which must hold one byte more than the
// image's rows: each pixel is stored as four bytes, the fourth overwritten by the next.
void PackRows(int width, const uint32_t* pixels, int first, int end, uint8_t* rows);

// The signature, IHDR (8-bit RGB), the IDAT chunk's length and type and the zlib header, into
// `out`; `idatLength` counts the zlib stream's bytes. Returns where IDAT's type starts.
size_t PutHead(int width, int height, uint32_t idatLength, std::vector<uint8_t>& out);
// The zlib stream's Adler-32, the IDAT's CRC (`idatCrc`: that of its type and data so far,
// the Adler-32 is added here) and the IEND chunk, into `out`.
void PutTail(uint32_t adler, uint32_t idatCrc, std::vector<uint8_t>& out);

// The size of the zlib header PutHead writes.
inline constexpr size_t kZlibHeaderBytes = 2;

}  // namespace sv::png
