// The 21 fixed colours a channel can be drawn in and each channel's default among them.
//
// Data only, in this header alone: the plug-ins draw with it and the program's colour dialog
// offers it, and neither links the other's code.
#pragma once

#include <array>
#include <cstdint>

#include "platform/draw/Gdi.h"

namespace sv {

inline constexpr int kPaletteColours = 21;
inline constexpr int kChannels = 16;

// Three greys, then red, green, blue, magenta, yellow and cyan at full, three-quarter and
// half intensity.
inline constexpr std::array<Colour, kPaletteColours> ColorPalette = {
    Rgb(128, 128, 128), Rgb(192, 192, 192), Rgb(255, 255, 255), Rgb(255, 0, 0),   Rgb(192, 0, 0),
    Rgb(128, 0, 0),     Rgb(0, 255, 0),     Rgb(0, 192, 0),     Rgb(0, 128, 0),   Rgb(0, 0, 255),
    Rgb(0, 0, 192),     Rgb(0, 0, 128),     Rgb(255, 0, 255),   Rgb(192, 0, 192), Rgb(128, 0, 128),
    Rgb(255, 255, 0),   Rgb(192, 192, 0),   Rgb(128, 128, 0),   Rgb(0, 255, 255), Rgb(0, 192, 192),
    Rgb(0, 128, 128)};

// The palette index of channel n+1 when image.ini names none (or names no valid index).
inline constexpr std::array<int16_t, kChannels> kDefaultColorIndex = {0, 2, 3, 6, 9, 12, 15, 18,
                                                                      0, 2, 3, 6, 9, 12, 15, 18};

}  // namespace sv
