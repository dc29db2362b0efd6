// The framebuffer device contexts draw on.
#include <algorithm>

#include "platform/draw/GdiObjectTable.h"

namespace sv {

Framebuffer::Framebuffer(int width, int height)
    : width_(0),
      height_(0),
      realisedPalette_(gdi::StockHandle(DEFAULT_PALETTE)),
      realisedSerial_(0) {
    Resize(width, height);
    SetRealisedPalette(gdi::StockHandle(DEFAULT_PALETTE));
}

void Framebuffer::Resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
}

void Framebuffer::Fill(uint32_t pixel) {
    std::fill(pixels_.begin(), pixels_.end(), pixel);
}

GdiHandle Framebuffer::RealisedPalette() const {
    const gdi::GdiObject* palette = gdi::FindObject(realisedPalette_, ObjectInfo::Kind::Palette);
    if (palette == nullptr || palette->serial != realisedSerial_) {
        return gdi::StockHandle(DEFAULT_PALETTE);
    }
    return realisedPalette_;
}

void Framebuffer::SetRealisedPalette(GdiHandle palette) {
    const gdi::GdiObject* object = gdi::FindObject(palette, ObjectInfo::Kind::Palette);
    if (object != nullptr) {
        realisedPalette_ = palette;
        realisedSerial_ = object->serial;
    }
}

}  // namespace sv
