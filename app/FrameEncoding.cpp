#include "app/FrameEncoding.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>

namespace sv {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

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

}  // namespace

bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    // libpng reports errors by long jump; nothing with a destructor is created past here.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<png_byte>(source[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(source[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(source[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fflush(file.get()) == 0;
}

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

void EncodeY4mFrame(int width, int height, const uint32_t* pixels, std::vector<uint8_t>* frame) {
    static constexpr char kMarker[] = "FRAME\n";
    const size_t markerSize = sizeof kMarker - 1;
    const size_t lumaSize = static_cast<size_t>(width) * height;
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    const size_t chromaSize = static_cast<size_t>(chromaWidth) * chromaHeight;
    frame->resize(markerSize + lumaSize + 2 * chromaSize);
    std::copy(kMarker, kMarker + markerSize, frame->begin());
    uint8_t* luma = frame->data() + markerSize;
    uint8_t* cb = luma + lumaSize;
    uint8_t* cr = cb + chromaSize;
    size_t i = 0;
    for (; i + 4 <= lumaSize; i += 4) {
        const Int4 p = Load4(pixels + i);
        Store4(luma + i,
               16 + ((kYr * Channel(p, 16) + kYg * Channel(p, 8) + kYb * Channel(p, 0) + kHalf) >>
                     16));
    }
    for (; i < lumaSize; ++i) {
        luma[i] = LumaOf(pixels[i]);
    }
    // A block cut off by an odd edge repeats its last row or column: the average of four is
    // then the average of what there is.
    for (int cy = 0; cy < chromaHeight; ++cy) {
        const uint32_t* top = pixels + static_cast<size_t>(2 * cy) * width;
        const uint32_t* bottom = 2 * cy + 1 < height ? top + width : top;
        uint8_t* cbRow = cb + static_cast<size_t>(cy) * chromaWidth;
        uint8_t* crRow = cr + static_cast<size_t>(cy) * chromaWidth;
        // Whole groups of four samples (eight pixels) at once, the rest one by one.
        int cx = 0;
        constexpr int kShift = 18;  // 2^16 fixed point, average of four
        constexpr int32_t kOffset = (128 << kShift) + (1 << (kShift - 1));
        for (; 2 * cx + 8 <= width; cx += 4) {
            const int x = 2 * cx;
            const Int4 tl = Load4(top + x), tr = Load4(top + x + 4);
            const Int4 bl = Load4(bottom + x), br = Load4(bottom + x + 4);
            const Int4 red = BlockSums(tl, tr, bl, br, 16);
            const Int4 green = BlockSums(tl, tr, bl, br, 8);
            const Int4 blue = BlockSums(tl, tr, bl, br, 0);
            Store4(cbRow + cx, (kCbR * red + kCbG * green + kCbB * blue + kOffset) >> kShift);
            Store4(crRow + cx, (kCrR * red + kCrG * green + kCrB * blue + kOffset) >> kShift);
        }
        for (; cx < chromaWidth; ++cx) {
            const int x0 = 2 * cx;
            const int x1 = x0 + 1 < width ? x0 + 1 : x0;
            const uint32_t a = top[x0], b = top[x1], c = bottom[x0], d = bottom[x1];
            ChromaOf(Red(a) + Red(b) + Red(c) + Red(d), Green(a) + Green(b) + Green(c) + Green(d),
                     Blue(a) + Blue(b) + Blue(c) + Blue(d), 2, cbRow + cx, crRow + cx);
        }
    }
}

}  // namespace sv
