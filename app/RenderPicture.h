// The picture a render writes, kept up to date from what the show drew since the last frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Types.h"
#include "platform/draw/Gdi.h"

namespace sv {

// Converting the whole framebuffer for every frame costs more than drawing most frames: the
// picture is kept between frames, and only the areas the framebuffer reports damaged are
// converted (and enlarged at a pixel scale) again. The picture equals ConvertForDisplay of the
// whole framebuffer, enlarged, after every Update.
class RenderPicture {
  public:
    // A picture of `width` x `height` pixels of a framebuffer shown at pixel scale `scale`
    // (at least 1; the framebuffer is the picture's size divided by it, rounded up).
    RenderPicture(int width, int height, int scale);

    // Brings the picture up to the framebuffer's content. Takes the framebuffer's damage:
    // nothing else may take it while this picture follows the framebuffer (a render's window
    // has no presenter). The first Update, and one after the framebuffer changed its size,
    // convert everything.
    void Update(Framebuffer& framebuffer);
    // 0xFFRRGGBB pixels, rows of Width().
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    // The areas of the picture the last Update changed (picture coordinates, inside it, not
    // overlapping): nothing outside them differs from the picture before it.
    const std::vector<Rect>& Changed() const { return changed_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // For tests: convert the whole framebuffer on every Update, as a reference to compare
    // the damage-driven picture with.
    static void SetWholeFramesForTesting(bool whole);

  private:
    // The framebuffer areas to convert: its damage, or all of it.
    std::vector<Rect> AreasToConvert(Framebuffer& framebuffer);

    int width_;
    int height_;
    int scale_;
    int sourceWidth_ = -1;  // the framebuffer's size at the last Update; -1: none yet
    int sourceHeight_ = -1;
    std::vector<uint32_t> pixels_;
    std::vector<uint32_t> converted_;  // at a pixel scale: the framebuffer converted
    std::vector<Rect> changed_;
};

}  // namespace sv
