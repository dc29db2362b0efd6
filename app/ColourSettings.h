// The program's side of section "Colors" of image.ini: which palette colour each channel is
// drawn in and whether the generators shuffle the colours. The plug-ins read the same section
// at every generator Init; the colour table is imagelib/ColorPalette.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "imagelib/ColorPalette.h"

namespace sv {

struct ColourSettings {
    // Entry n is channel n+1's palette index as the file holds it. Values outside 0..20 are
    // kept as they are, so that saving the settings writes them back unchanged.
    std::array<int32_t, kChannels> channelIndex{};
    int32_t random = 1;  // non-zero: the generators shuffle the colours
};

// InstallFilePath("image.ini").
std::string ImageIniFile();

// Reads "channel1".."channel16" and "random" from section "Colors" of ImageIniFile(). A missing
// file, section or key gives the channel's default index (and "random" 1); so does a channel
// value that does not start with a decimal number. A "random" value that is not a number
// reads 0.
ColourSettings ReadColourSettings();

// Writes all sixteen "channel%d" keys and "random" with "%d". Returns false when the file
// could not be written; every key is still tried. User-interface thread.
bool WriteColourSettings(const ColourSettings& settings);

}  // namespace sv
