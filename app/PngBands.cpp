/*
 * Keeps each 32-row band's compressed piece between frames and rebuilds the PNG from those pieces.
 * Take marks the bands the changed rectangles cross, re-encodes those and any stale ones through
 * EncodeBand, then joins the pieces after PutHead, combines their Adler-32s and closes with an
 * empty final block and PutTail. A failed band, or more than half the bands touched, marks every
 * band stale, so the next Take re-encodes all of them.
 */
#include "app/PngBands.h"

#include <libdeflate.h>

#include <algorithm>

namespace sv {
namespace {

// A final deflate block with nothing in it (fixed codes, end of block): after the bands'
// pieces, it ends the stream.
constexpr uint8_t kEmptyFinalBlock[2] = {0x03, 0x00};

}  // namespace

// Sizes of at least 1 keep the band count and row buffer nonzero; height 100 gives (100+31)/32 = 4
// bands, the last holding 4 rows.
PngBands::PngBands(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      bands_(static_cast<size_t>((height_ + kBandRows - 1) / kBandRows)),
      rows_(png::RowBytes(width_) * static_cast<size_t>(height_) + 1) {}

bool PngBands::EncodeBand(const uint32_t* pixels, size_t index) {
    Band& band = bands_[index];
    const int first = static_cast<int>(index) * kBandRows;
    const int end = std::min(first + kBandRows, height_);
    png::PackRows(width_, pixels, first, end, rows_.data());
    const uint8_t* raw = rows_.data() + png::RowBytes(width_) * static_cast<size_t>(first);
    band.rawBytes = png::RowBytes(width_) * static_cast<size_t>(end - first);
    const size_t bound = deflater_.Bound(band.rawBytes);
    if (band.deflated.size() < bound) {
        band.deflated.resize(bound);
    }
    // With last=false each piece ends byte-aligned, so the next band's piece can follow it; a size
    // of 0 marks the band stale so it is retried next time.
    band.size = deflater_.Compress(raw, band.rawBytes, band.deflated.data(), bound, false);
    // Kept per band so the whole stream's checksum can be combined later without reading unchanged
    // rows again.
    band.adler = libdeflate_adler32(1, raw, band.rawBytes);
    band.stale = band.size == 0;
    return !band.stale;
}

bool PngBands::Take(const uint32_t* pixels, const std::vector<Rect>& changed,
                    std::vector<uint8_t>* file) {
    std::vector<bool> touched(bands_.size(), false);
    for (const Rect& area : changed) {
        const int top = std::clamp(area.top, 0, height_);
        const int bottom = std::clamp(area.bottom, 0, height_);
        // Rows 40 to 70 (bottom exclusive) give bands 40/32=1 through 69/32=2; a rectangle clamped
        // to nothing (top >= bottom) touches none.
        for (int band = top / kBandRows; top < bottom && band <= (bottom - 1) / kBandRows; ++band) {
            touched[band] = true;
        }
    }
    const auto count = static_cast<size_t>(std::count(touched.begin(), touched.end(), true));
    // With 8 bands, 5 touched is more than half; the caller then encodes the whole frame, and
    // since these pixels never reach the bands, all are marked stale.
    if (2 * count > bands_.size()) {
        for (Band& band : bands_) {
            band.stale = true;
        }
        return false;
    }
    size_t deflatedSize = 0;
    for (size_t k = 0; k < bands_.size(); ++k) {
        if ((touched[k] || bands_[k].stale) && !EncodeBand(pixels, k)) {
            // The touched bands not reached yet would keep outdated pieces otherwise.
            for (Band& band : bands_) {
                band.stale = true;
            }
            return false;
        }
        deflatedSize += bands_[k].size;
    }
    const uint32_t idatLength =
        static_cast<uint32_t>(png::kZlibHeaderBytes + deflatedSize + sizeof kEmptyFinalBlock + 4);
    const size_t idatType = png::PutHead(width_, height_, idatLength, *file);
    uint32_t adler = 1;
    for (const Band& band : bands_) {
        file->insert(file->end(), band.deflated.begin(),
                     band.deflated.begin() + static_cast<std::ptrdiff_t>(band.size));
        adler = static_cast<uint32_t>(
            adler32_combine(adler, band.adler, static_cast<z_off_t>(band.rawBytes)));
    }
    file->insert(file->end(), kEmptyFinalBlock, kEmptyFinalBlock + sizeof kEmptyFinalBlock);
    // The CRC runs from IDAT's type to the end so far; PutTail extends it over the Adler-32 bytes.
    const uint32_t crc = libdeflate_crc32(0, file->data() + idatType, file->size() - idatType);
    png::PutTail(adler, crc, *file);
    return true;
}

}  // namespace sv
