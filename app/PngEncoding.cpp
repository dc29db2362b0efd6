// The PNG file is put together here around one raw deflate stream from zlib at level 1 (the
// same data libpng made of it), with libdeflate's vectorised Adler-32 and CRC-32: libpng's
// per-row calls and zlib's scalar checksum cost a third of a small frame's encoding.
#include "app/PngEncoding.h"

#include <libdeflate.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "app/PngParts.h"

namespace sv {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// What one encoding thread keeps between frames, so that a frame costs no allocation. The
// file is `head`, `deflated.data()[0, deflatedSize)`, `tail`.
struct PngScratch {
    png::RawDeflater deflater;
    std::vector<uint8_t> rows;      // filter byte and RGB samples of every row
    std::vector<uint8_t> head;      // signature, IHDR, IDAT's length and type, zlib header
    std::vector<uint8_t> deflated;  // only grows: resizing it again would clear it each frame
    size_t deflatedSize = 0;
    std::vector<uint8_t> tail;  // Adler-32, IDAT's CRC, IEND
};

// The whole file in `scratch`; false when the rows could not be compressed.
bool EncodePng(int width, int height, const uint32_t* pixels, PngScratch& scratch) {
    const size_t rowsSize = png::RowBytes(width) * static_cast<size_t>(height);
    scratch.rows.resize(rowsSize + 1);
    png::PackRows(width, pixels, 0, height, scratch.rows.data());
    const size_t bound = scratch.deflater.Bound(rowsSize);
    if (scratch.deflated.size() < bound) {
        scratch.deflated.resize(bound);
    }
    scratch.deflatedSize = scratch.deflater.Compress(scratch.rows.data(), rowsSize,
                                                     scratch.deflated.data(), bound, true);
    if (scratch.deflatedSize == 0) {
        return false;
    }
    const size_t idatType = png::PutHead(
        width, height, static_cast<uint32_t>(png::kZlibHeaderBytes + scratch.deflatedSize + 4),
        scratch.head);
    uint32_t crc =
        libdeflate_crc32(0, scratch.head.data() + idatType, scratch.head.size() - idatType);
    crc = libdeflate_crc32(crc, scratch.deflated.data(), scratch.deflatedSize);
    scratch.tail.clear();
    png::PutTail(libdeflate_adler32(1, scratch.rows.data(), rowsSize), crc, scratch.tail);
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
    return WritePngFile(path, {{scratch.head.data(), scratch.head.size()},
                               {scratch.deflated.data(), scratch.deflatedSize},
                               {scratch.tail.data(), scratch.tail.size()}});
}

bool WritePngFile(const std::string& path, std::initializer_list<FilePiece> pieces) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    for (const FilePiece& piece : pieces) {
        if (!WriteAll(file.get(), piece.data, piece.size)) {
            return false;
        }
    }
    return std::fflush(file.get()) == 0;
}

}  // namespace sv
