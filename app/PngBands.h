// A render's PNG file kept up to date band by band.
#pragma once

#include <cstdint>
#include <vector>

#include "app/PngParts.h"
#include "platform/Types.h"

namespace sv {

// Most frames of a show change a few small areas. The rows are compressed in bands of
// kBandRows, each a piece of the deflate stream of its own (a fresh window, ending
// byte-aligned), so that a band nothing was drawn in keeps its compressed bytes and its
// Adler-32 from the frame before; the file is the bands put together. A band costs a few
// bytes more than one stream of the whole frame would.
class PngBands {
  public:
    static constexpr int kBandRows = 32;

    PngBands(int width, int height);

    // Takes the picture (0xFFRRGGBB pixels, rows of the width) of which only the `changed`
    // areas differ from the last one taken, and puts the whole PNG file into `file`. When
    // more than half of the bands changed, returns false instead and leaves `file` alone:
    // encoding the whole picture on a pool of threads is quicker then (every band is encoded
    // again when one is next taken). Bands never encoded yet are encoded with the changed
    // ones.
    bool Take(const uint32_t* pixels, const std::vector<Rect>& changed, std::vector<uint8_t>* file);

  private:
    struct Band {
        std::vector<uint8_t> deflated;  // only grows; the piece is its first `size` bytes
        size_t size = 0;
        uint32_t adler = 1;  // of the band's packed rows
        size_t rawBytes = 0;
        bool stale = true;  // must be encoded again before it is used
    };
    // Packs and compresses band `index` of the picture; false on failure.
    bool EncodeBand(const uint32_t* pixels, size_t index);

    int width_;
    int height_;
    std::vector<Band> bands_;
    std::vector<uint8_t> rows_;  // the picture's packed rows, and the byte PackRows needs more
    png::RawDeflater deflater_;
};

}  // namespace sv
