#include "app/FrameEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace sv {
namespace {

// Fixed-point BT.601 studio-swing coefficients, scaled by 2^16 (the real ones times 219/255
// for Y and 224/255 for the colour differences).
constexpr int32_t kYr = 16829, kYg = 33039, kYb = 6416;
constexpr int32_t kCbR = -9714, kCbG = -19070, kCbB = 28784;
constexpr int32_t kCrR = 28784, kCrG = -24103, kCrB = -4681;
constexpr int32_t kHalf = 1 << 15;

// Four pixels or samples at once (GCC vector extensions: SSE2 on every x86-64, and no
// reliance on the optimiser vectorising loops, which it does not at -O2).
using Int4 = int32_t __attribute__((vector_size(16)));

Int4 Load4(const uint32_t* pixels) {
    Int4 v;
    std::memcpy(&v, pixels, sizeof v);
    return v;
}

void Store4(uint8_t* out, Int4 v) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(v[i]);
    }
}

Int4 Channel(Int4 pixels, int shift) {
    return (pixels >> shift) & 0xFF;
}

// The channel sums of the 2 x 2 blocks of eight pixels of two rows (four blocks).
Int4 BlockSums(Int4 topLeft, Int4 topRight, Int4 bottomLeft, Int4 bottomRight, int shift) {
    const Int4 even = {0, 2, 4, 6};
    const Int4 odd = {1, 3, 5, 7};
    const Int4 top0 = Channel(topLeft, shift), top1 = Channel(topRight, shift);
    const Int4 bottom0 = Channel(bottomLeft, shift), bottom1 = Channel(bottomRight, shift);
    return __builtin_shuffle(top0, top1, even) + __builtin_shuffle(top0, top1, odd) +
           __builtin_shuffle(bottom0, bottom1, even) + __builtin_shuffle(bottom0, bottom1, odd);
}

int32_t Red(uint32_t p) {
    return static_cast<int32_t>((p >> 16) & 0xFF);
}
int32_t Green(uint32_t p) {
    return static_cast<int32_t>((p >> 8) & 0xFF);
}
int32_t Blue(uint32_t p) {
    return static_cast<int32_t>(p & 0xFF);
}

uint8_t LumaOf(uint32_t p) {
    return static_cast<uint8_t>(16 +
                                ((kYr * Red(p) + kYg * Green(p) + kYb * Blue(p) + kHalf) >> 16));
}

// The chroma of the average of 1 << `countShift` pixels whose channel sums are given. A
// shift, not a division: this runs for every chroma sample of every frame.
void ChromaOf(int32_t red, int32_t green, int32_t blue, int countShift, uint8_t* cb, uint8_t* cr) {
    // Sums of at most four pixels: the products stay far inside 32 bits, and the offset of 128
    // keeps them positive, so the shift rounds like a division.
    const int shift = 16 + countShift;
    const int32_t offset = (128 << shift) + (1 << (shift - 1));
    *cb = static_cast<uint8_t>((kCbR * red + kCbG * green + kCbB * blue + offset) >> shift);
    *cr = static_cast<uint8_t>((kCrR * red + kCrG * green + kCrB * blue + offset) >> shift);
}

// The luma of `count` pixels: four at a time, the rest one by one.
void UpdateLumaRow(const uint32_t* pixels, int count, uint8_t* luma) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const Int4 p = Load4(pixels + i);
        Store4(luma + i,
               16 + ((kYr * Channel(p, 16) + kYg * Channel(p, 8) + kYb * Channel(p, 0) + kHalf) >>
                     16));
    }
    for (; i < count; ++i) {
        luma[i] = LumaOf(pixels[i]);
    }
}

// The chroma samples [first, end) of one row of blocks from its two rows of pixels (the same
// row twice at an odd bottom edge); `cbRow` and `crRow` are the whole rows of samples.
void UpdateChromaRow(const uint32_t* top, const uint32_t* bottom, int width, int first, int end,
                     uint8_t* cbRow, uint8_t* crRow) {
    // Whole groups of four samples (eight pixels) at once, the rest one by one.
    int cx = first;
    constexpr int kShift = 18;  // 2^16 fixed point, average of four
    constexpr int32_t kOffset = (128 << kShift) + (1 << (kShift - 1));
    for (; cx + 4 <= end && 2 * cx + 8 <= width; cx += 4) {
        const int x = 2 * cx;
        const Int4 tl = Load4(top + x), tr = Load4(top + x + 4);
        const Int4 bl = Load4(bottom + x), br = Load4(bottom + x + 4);
        const Int4 red = BlockSums(tl, tr, bl, br, 16);
        const Int4 green = BlockSums(tl, tr, bl, br, 8);
        const Int4 blue = BlockSums(tl, tr, bl, br, 0);
        Store4(cbRow + cx, (kCbR * red + kCbG * green + kCbB * blue + kOffset) >> kShift);
        Store4(crRow + cx, (kCrR * red + kCrG * green + kCrB * blue + kOffset) >> kShift);
    }
    for (; cx < end; ++cx) {
        const int x0 = 2 * cx;
        const int x1 = x0 + 1 < width ? x0 + 1 : x0;
        const uint32_t a = top[x0], b = top[x1], c = bottom[x0], d = bottom[x1];
        ChromaOf(Red(a) + Red(b) + Red(c) + Red(d), Green(a) + Green(b) + Green(c) + Green(d),
                 Blue(a) + Blue(b) + Blue(c) + Blue(d), 2, cbRow + cx, crRow + cx);
    }
}

}  // namespace

std::string Y4mHeader(int width, int height, double fps) {
    int64_t numerator = std::llround(fps * 1000);
    int64_t denominator = 1000;
    const int64_t common = std::gcd(numerator, denominator);
    numerator /= common;
    denominator /= common;
    return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
           std::to_string(numerator) + ":" + std::to_string(denominator) + " Ip A1:1 C420jpeg\n";
}

YCbCr ToYCbCr(uint32_t rgb) {
    YCbCr result{LumaOf(rgb), 0, 0};
    ChromaOf(Red(rgb), Green(rgb), Blue(rgb), 0, &result.cb, &result.cr);
    return result;
}

size_t Y4mPlanesSize(int width, int height) {
    const size_t chromaSize = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
    return static_cast<size_t>(width) * height + 2 * chromaSize;
}

void EncodeY4mFrame(int width, int height, const uint32_t* pixels, std::vector<uint8_t>* frame) {
    frame->resize(kY4mFrameMarker.size() + Y4mPlanesSize(width, height));
    std::copy(kY4mFrameMarker.begin(), kY4mFrameMarker.end(), frame->begin());
    UpdateY4mPlanes(width, height, pixels, Rect{0, 0, width, height},
                    frame->data() + kY4mFrameMarker.size());
}

void UpdateY4mPlanes(int width, int height, const uint32_t* pixels, const Rect& area,
                     uint8_t* planes) {
    // Whole 2 x 2 blocks, inside the frame.
    const int left = std::clamp(area.left, 0, width) & ~1;
    const int top = std::clamp(area.top, 0, height) & ~1;
    const int right = std::min(width, (std::clamp(area.right, 0, width) + 1) & ~1);
    const int bottom = std::min(height, (std::clamp(area.bottom, 0, height) + 1) & ~1);
    if (left >= right || top >= bottom) {
        return;
    }
    const int chromaWidth = (width + 1) / 2;
    const size_t lumaSize = static_cast<size_t>(width) * height;
    const size_t chromaSize = static_cast<size_t>(chromaWidth) * ((height + 1) / 2);
    uint8_t* luma = planes;
    uint8_t* cb = luma + lumaSize;
    uint8_t* cr = cb + chromaSize;
    for (int y = top; y < bottom; ++y) {
        const size_t row = static_cast<size_t>(y) * width;
        UpdateLumaRow(pixels + row + left, right - left, luma + row + left);
    }
    // A block cut off by an odd edge repeats its last row or column: the average of four is
    // then the average of what there is.
    for (int cy = top / 2; cy < (bottom + 1) / 2; ++cy) {
        const uint32_t* topRow = pixels + static_cast<size_t>(2 * cy) * width;
        const uint32_t* bottomRow = 2 * cy + 1 < height ? topRow + width : topRow;
        const size_t row = static_cast<size_t>(cy) * chromaWidth;
        UpdateChromaRow(topRow, bottomRow, width, left / 2, (right + 1) / 2, cb + row, cr + row);
    }
}

}  // namespace sv
