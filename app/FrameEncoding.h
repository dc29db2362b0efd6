// Encoding one rendered frame: a PNG file, or a frame of a YUV4MPEG2 stream.
//
// The YUV4MPEG2 stream is 4:2:0 with JPEG chroma siting ("C420jpeg": each chroma sample is
// the average of a 2 x 2 block, centred between its pixels; odd edges average what there
// is), and studio-swing BT.601 colours: Y 16..235, Cb and Cr 16..240. Encoders that read the
// stream assume exactly that when the header names no colour range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sv {

// Writes one image of 0xFFRRGGBB pixels (rows of `width`) as an 8-bit RGB PNG. Frames are
// mostly flat areas: no row filters and the fastest compression keep the files small and the
// encoding quick. False when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels);

// The stream header: "YUV4MPEG2 W<w> H<h> F<num>:<den> Ip A1:1 C420jpeg\n". A whole number
// of frames per second is N:1; others are given in thousandths, reduced (29.97 is 2997:100).
std::string Y4mHeader(int width, int height, double fps);

// One frame of the stream into `frame` (resized to fit; a buffer reused from the previous
// frame costs no allocation): "FRAME\n", the Y plane (width x height bytes), then the Cb and
// Cr planes ((width + 1) / 2 x (height + 1) / 2 bytes each).
void EncodeY4mFrame(int width, int height, const uint32_t* pixels, std::vector<uint8_t>* frame);

// The studio-swing BT.601 Y, Cb and Cr of an 0xRRGGBB colour, rounded.
struct YCbCr {
    uint8_t y;
    uint8_t cb;
    uint8_t cr;
};
YCbCr ToYCbCr(uint32_t rgb);

}  // namespace sv
