// The pixel scale of the show: the main window draws into a framebuffer of its size divided by
// the scale, shown that many times larger. The generators were drawn for a 640 x 480 display;
// on a large screen a scale gives their shapes the size they were meant to have and divides
// the drawing work by the scale squared.
#pragma once

#include <optional>
#include <string>

#include "platform/Types.h"

namespace sv {

inline constexpr int kLargestPixelScale = 16;
// "auto" keeps at least this drawing area.
inline constexpr int kAutoScaleMinWidth = 640;
inline constexpr int kAutoScaleMinHeight = 480;

// A scale as the user writes it (the "scale" setting, --scale): "auto" or a whole number
// 1..kLargestPixelScale. nullopt for anything else; 0 stands for "auto".
std::optional<int> ParsePixelScale(const std::string& text);

// The scale for a window of `width` x `height` screen pixels: `choice` itself, or for "auto"
// (0) the largest scale whose drawing area (the size divided by it, rounded up) is still at
// least 640 x 480; 1 when even the full size is smaller.
int ResolvePixelScale(int choice, int width, int height);

// The scale the program uses: --scale when it was given (Program().scaleOption), else the
// "scale" setting. A setting that is no scale is reported on standard error and counts as 1.
// Returns the parsed choice (0 = auto).
int ChosenPixelScale();

// Gives the main window the chosen scale for its size at `width` x `height` screen pixels.
// Called before the window takes that size, so that its framebuffer is made once.
void ApplyPixelScale(WindowHandle window, int width, int height);

}  // namespace sv
