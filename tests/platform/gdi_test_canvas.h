// A framebuffer with a device context on it, for the drawing-layer tests.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/draw/Gdi.h"

namespace sv::test {

class Canvas {
  public:
    Canvas(int width, int height, bool paletteDevice = true)
        : framebuffer_(width, height), dc_(CreateSurfaceDC(&framebuffer_, paletteDevice)) {}
    ~Canvas() { DeleteDC(dc_); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    DcHandle Dc() const { return dc_; }
    Framebuffer& Surface() { return framebuffer_; }
    const Framebuffer& Surface() const { return framebuffer_; }
    uint32_t At(int x, int y) const { return framebuffer_.At(x, y); }
    std::vector<uint32_t> Pixels() const { return {framebuffer_.Pixels(), PixelsEnd()}; }
    // Counted in place: no copy of the pixels is needed for a count.
    int Count(uint32_t pixel) const {
        return static_cast<int>(std::count(framebuffer_.Pixels(), PixelsEnd(), pixel));
    }
    // One text line per row: '.' for 0, '#' for anything else.
    std::string Art() const {
        std::string art;
        for (int y = 0; y < framebuffer_.Height(); ++y) {
            for (int x = 0; x < framebuffer_.Width(); ++x) {
                art += At(x, y) == 0 ? '.' : '#';
            }
            art += '\n';
        }
        return art;
    }

  private:
    const uint32_t* PixelsEnd() const {
        return framebuffer_.Pixels() +
               static_cast<size_t>(framebuffer_.Width()) * framebuffer_.Height();
    }

    Framebuffer framebuffer_;
    DcHandle dc_;
};

// Creates a pen and brush, selects them, and on destruction selects the stock ones back and
// deletes its own (as the generators do).
class ScopedPenBrush {
  public:
    ScopedPenBrush(DcHandle dc, GdiHandle pen, GdiHandle brush)
        : dc_(dc), pen_(pen), brush_(brush) {
        SelectObject(dc_, pen_);
        SelectObject(dc_, brush_);
    }
    ~ScopedPenBrush() {
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        SelectObject(dc_, GetStockObject(WHITE_BRUSH));
        DeleteObject(pen_);
        DeleteObject(brush_);
    }
    ScopedPenBrush(const ScopedPenBrush&) = delete;
    ScopedPenBrush& operator=(const ScopedPenBrush&) = delete;

  private:
    DcHandle dc_;
    GdiHandle pen_;
    GdiHandle brush_;
};

}  // namespace sv::test
