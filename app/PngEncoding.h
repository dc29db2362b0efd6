// Writing a rendered frame as a PNG file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace sv {

// Writes one image of 0xFFRRGGBB pixels (rows of `width`) as an 8-bit RGB PNG (colour type 2,
// not interlaced). Frames are mostly flat areas: no row filters and the fastest compression
// keep the files small and the encoding quick. False when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels);

// Bytes of a file made elsewhere.
struct FilePiece {
    const uint8_t* data;
    size_t size;
};
// Writes the pieces one after the other as the file `path`; false when it cannot be written.
bool WritePngFile(const std::string& path, std::initializer_list<FilePiece> pieces);

}  // namespace sv
