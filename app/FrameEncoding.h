// Encoding one rendered frame: a PNG file (PngEncoding.h), or a frame of a YUV4MPEG2 stream.
//
// The YUV4MPEG2 stream is 4:2:0 with JPEG chroma siting ("C420jpeg": each chroma sample is
// the average of a 2 x 2 block, centred between its pixels; odd edges average what there
// is), and studio-swing BT.601 colours: Y 16..235, Cb and Cr 16..240. Encoders that read the
// stream assume exactly that when the header names no colour range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/PngEncoding.h"
#include "platform/Types.h"

namespace sv {

// The stream header: "YUV4MPEG2 W<w> H<h> F<num>:<den> Ip A1:1 C420jpeg\n". A whole number
// of frames per second is N:1; others are given in thousandths, reduced (29.97 is 2997:100).
std::string Y4mHeader(int width, int height, double fps);

// What starts each frame of the stream.
inline constexpr std::string_view kY4mFrameMarker = "FRAME\n";

// The bytes of one frame's planes: the Y plane (width x height bytes), then the Cb and Cr
// planes ((width + 1) / 2 x (height + 1) / 2 bytes each).
size_t Y4mPlanesSize(int width, int height);

// One frame of the stream into `frame` (resized to fit; a buffer reused from the previous
// frame costs no allocation): the marker, then the planes.
void EncodeY4mFrame(int width, int height, const uint32_t* pixels, std::vector<uint8_t>* frame);

// Computes again the samples of `planes` (Y4mPlanesSize bytes, laid out as above) that the
// pixels of `area` take part in: the area is widened to whole 2 x 2 blocks and clipped to the
// frame. The samples come out exactly as EncodeY4mFrame computes them, so planes kept up to
// date area by area equal a whole frame's encoding.
void UpdateY4mPlanes(int width, int height, const uint32_t* pixels, const Rect& area,
                     uint8_t* planes);

// The studio-swing BT.601 Y, Cb and Cr of an 0xRRGGBB colour, rounded.
struct YCbCr {
    uint8_t y;
    uint8_t cb;
    uint8_t cr;
};
YCbCr ToYCbCr(uint32_t rgb);

}  // namespace sv
