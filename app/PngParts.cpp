#include "app/PngParts.h"

#include <libdeflate.h>

#include <cstring>

namespace sv::png {
namespace {

// The fastest level: the frames are mostly runs of one colour, which every level finds.
constexpr int kCompressionLevel = 1;
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kColourTypeRgb = 2;

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void BeginChunk(std::vector<uint8_t>& out, const char (&type)[5], uint32_t length) {
    PutBigEndian32(out, length);
    out.insert(out.end(), type, type + 4);
}

}  // namespace

RawDeflater::RawDeflater() {
    ready_ =
        deflateInit2(&stream_, kCompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

RawDeflater::~RawDeflater() {
    if (ready_) {
        deflateEnd(&stream_);
    }
}

size_t RawDeflater::Bound(size_t size) {
    // A piece that is not the last ends in an empty stored block: 5 bytes and alignment.
    return ready_ ? deflateBound(&stream_, size) + 8 : 0;
}

size_t RawDeflater::Compress(const uint8_t* data, size_t size, uint8_t* out, size_t room,
                             bool last) {
    if (!ready_ || deflateReset(&stream_) != Z_OK) {
        return 0;
    }
    stream_.next_in = const_cast<uint8_t*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(room);
    const int result = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool done = last ? result == Z_STREAM_END
                           : result == Z_OK && stream_.avail_in == 0 && stream_.avail_out > 0;
    return done ? room - stream_.avail_out : 0;
}

void PackRows(int width, const uint32_t* pixels, int first, int end, uint8_t* rows) {
    const size_t rowBytes = RowBytes(width);
    for (int y = first; y < end; ++y) {
        const uint32_t* source = pixels + static_cast<size_t>(y) * width;
        uint8_t* out = rows + static_cast<size_t>(y) * rowBytes;
        *out++ = 0;
        for (int x = 0; x < width; ++x) {
            // 0xAARRGGBB becomes the little-endian bytes R, G, B, 0.
            const uint32_t rgb = __builtin_bswap32(source[x]) >> 8;
            std::memcpy(out, &rgb, sizeof rgb);
            out += 3;
        }
    }
}

size_t PutHead(int width, int height, uint32_t idatLength, std::vector<uint8_t>& out) {
    out.assign(kSignature, kSignature + sizeof kSignature);
    BeginChunk(out, "IHDR", 13);
    PutBigEndian32(out, static_cast<uint32_t>(width));
    PutBigEndian32(out, static_cast<uint32_t>(height));
    // Bit depth 8, RGB, deflate, adaptive filtering method (each row says "none"), no interlace.
    out.insert(out.end(), {8, kColourTypeRgb, 0, 0, 0});
    PutBigEndian32(out, libdeflate_crc32(0, out.data() + 12, 17));
    BeginChunk(out, "IDAT", idatLength);
    const size_t idatType = out.size() - 4;
    // Deflate with a 32 KiB window, the fastest level.
    out.insert(out.end(), {0x78, 0x01});
    return idatType;
}

void PutTail(uint32_t adler, uint32_t idatCrc, std::vector<uint8_t>& out) {
    const size_t adlerAt = out.size();
    PutBigEndian32(out, adler);
    PutBigEndian32(out, libdeflate_crc32(idatCrc, out.data() + adlerAt, 4));
    BeginChunk(out, "IEND", 0);
    PutBigEndian32(out, libdeflate_crc32(0, "IEND", 4));
}

}  // namespace sv::png
