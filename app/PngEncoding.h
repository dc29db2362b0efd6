// Writing a rendered frame as a PNG file.
#pragma once

#include <cstdint>
#include <string>

namespace sv {

// Writes one image of 0xFFRRGGBB pixels (rows of `width`) as an 8-bit RGB PNG (colour type 2,
// not interlaced). Frames are mostly flat areas: no row filters and the fastest compression
// keep the files small and the encoding quick. False when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels);

}  // namespace sv
