// The PNG file is put together here, around one zlib stream from libdeflate: its whole-buffer
// compressor at level 1 is several times faster than zlib's streaming one at the same level,
// and its CRC-32 and Adler-32 are vectorised. A frame is a signature, IHDR, one IDAT, IEND.
#include "app/PngEncoding.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace sv {
namespace {

// The fastest level: the frames are mostly runs of one colour, which every level finds.
constexpr int kCompressionLevel = 1;

// A raw deflate stream (no zlib header or checksum: those are written here), reset for
// each frame.
class RawDeflater {
  public:
    RawDeflater() {
        ready_ = deflateInit2(&stream_, kCompressionLevel, Z_DEFLATED, -15, 8,
                              Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~RawDeflater() {
        if (ready_) {
            deflateEnd(&stream_);
        }
    }
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    // The most bytes Compress can make of `size` bytes.
    size_t Bound(size_t size) { return ready_ ? deflateBound(&stream_, size) : 0; }
    // Compresses `size` bytes into `out` (room for Bound(size)); the bytes written, 0 on
    // failure.
    size_t Compress(const uint8_t* data, size_t size, uint8_t* out, size_t room) {
        if (!ready_ || deflateReset(&stream_) != Z_OK) {
            return 0;
        }
        stream_.next_in = const_cast<uint8_t*>(data);
        stream_.avail_in = static_cast<uInt>(size);
        stream_.next_out = out;
        stream_.avail_out = static_cast<uInt>(room);
        if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) {
            return 0;
        }
        return room - stream_.avail_out;
    }

  private:
    z_stream stream_{};
    bool ready_ = false;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kColourTypeRgb = 2;

// What one encoding thread keeps between frames, so that a frame costs no allocation. The
// file is `head`, `deflated.data()[0, deflatedSize)`, `tail`.
struct PngScratch {
    RawDeflater deflater;
    std::vector<uint8_t> rows;      // filter byte and RGB samples of every row
    std::vector<uint8_t> head;      // signature, IHDR, IDAT's length and type, zlib header
    std::vector<uint8_t> deflated;  // only grows: resizing it again would clear it each frame
    size_t deflatedSize = 0;
    std::vector<uint8_t> tail;  // Adler-32, IDAT's CRC, IEND
};

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// A chunk's length and type.
void BeginChunk(std::vector<uint8_t>& out, const char (&type)[5], uint32_t length) {
    PutBigEndian32(out, length);
    out.insert(out.end(), type, type + 4);
}

// Rows of filter type 0 (none) followed by the pixels' R, G, B bytes. `rows` holds one byte
// more than the rows: each pixel is stored as four bytes (R, G, B and a zero the next pixel
// overwrites), which compiles to a few instructions a pixel.
void PackRows(int width, int height, const uint32_t* pixels, std::vector<uint8_t>& rows) {
    const size_t rowBytes = 1 + static_cast<size_t>(width) * 3;
    rows.resize(rowBytes * static_cast<size_t>(height) + 1);
    uint8_t* out = rows.data();
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = pixels + static_cast<size_t>(y) * width;
        *out++ = 0;
        for (int x = 0; x < width; ++x) {
            // 0xAARRGGBB becomes the little-endian bytes R, G, B, 0.
            const uint32_t rgb = __builtin_bswap32(source[x]) >> 8;
            std::memcpy(out, &rgb, sizeof rgb);
            out += 3;
        }
    }
}

// The whole file in `scratch`; false when the rows could not be compressed.
bool EncodePng(int width, int height, const uint32_t* pixels, PngScratch& scratch) {
    PackRows(width, height, pixels, scratch.rows);
    const size_t rowsSize = scratch.rows.size() - 1;
    const size_t bound = scratch.deflater.Bound(rowsSize);
    if (scratch.deflated.size() < bound) {
        scratch.deflated.resize(bound);
    }
    scratch.deflatedSize =
        scratch.deflater.Compress(scratch.rows.data(), rowsSize, scratch.deflated.data(), bound);
    if (scratch.deflatedSize == 0) {
        return false;
    }
    // The zlib stream: deflate with a 32 KiB window at the fastest level, the data, the
    // Adler-32 of the rows.
    constexpr uint8_t kZlibHeader[2] = {0x78, 0x01};
    uint8_t adler[4];
    const uint32_t adlerSum = libdeflate_adler32(1, scratch.rows.data(), rowsSize);
    for (int i = 0; i < 4; ++i) {
        adler[i] = static_cast<uint8_t>(adlerSum >> (24 - 8 * i));
    }

    std::vector<uint8_t>& head = scratch.head;
    head.assign(kSignature, kSignature + sizeof kSignature);
    BeginChunk(head, "IHDR", 13);
    PutBigEndian32(head, static_cast<uint32_t>(width));
    PutBigEndian32(head, static_cast<uint32_t>(height));
    // Bit depth 8, RGB, deflate, adaptive filtering method (each row says "none"), no interlace.
    head.insert(head.end(), {8, kColourTypeRgb, 0, 0, 0});
    PutBigEndian32(head, libdeflate_crc32(0, head.data() + 12, 17));
    BeginChunk(head, "IDAT",
               static_cast<uint32_t>(sizeof kZlibHeader + scratch.deflatedSize + sizeof adler));
    const size_t idatType = head.size() - 4;
    head.insert(head.end(), kZlibHeader, kZlibHeader + sizeof kZlibHeader);

    uint32_t crc = libdeflate_crc32(0, head.data() + idatType, head.size() - idatType);
    crc = libdeflate_crc32(crc, scratch.deflated.data(), scratch.deflatedSize);
    crc = libdeflate_crc32(crc, adler, sizeof adler);
    std::vector<uint8_t>& tail = scratch.tail;
    tail.assign(adler, adler + sizeof adler);
    PutBigEndian32(tail, crc);
    BeginChunk(tail, "IEND", 0);
    PutBigEndian32(tail, libdeflate_crc32(0, "IEND", 4));
    return true;
}

bool WriteAll(std::FILE* file, const uint8_t* data, size_t size) {
    return std::fwrite(data, 1, size, file) == size;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels) {
    thread_local PngScratch scratch;
    if (width <= 0 || height <= 0 || !EncodePng(width, height, pixels, scratch)) {
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    if (!WriteAll(file.get(), scratch.head.data(), scratch.head.size()) ||
        !WriteAll(file.get(), scratch.deflated.data(), scratch.deflatedSize) ||
        !WriteAll(file.get(), scratch.tail.data(), scratch.tail.size())) {
        return false;
    }
    return std::fflush(file.get()) == 0;
}

}  // namespace sv
