#include "imagelib/ChannelColors.h"

#include <string>

#include "imagelib/DecimalText.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/ImageRandom.h"
#include "platform/files/Profile.h"

namespace sv {

namespace {

constexpr const char* kColorsSection = "Colors";

std::array<Colour, kChannels> channelColors = [] {
    std::array<Colour, kChannels> colours{};
    for (int c = 0; c < kChannels; ++c) {
        colours[c] = ColorPalette[kDefaultColorIndex[c]];
    }
    return colours;
}();

std::array<int16_t, kChannels> channelColorSlot = {0, 1, 2,  3,  4,  5,  6,  7,
                                                   8, 9, 10, 11, 12, 13, 14, 15};

int16_t ConfiguredIndex(const std::string& iniPath, int channel) {
    const int16_t fallback = kDefaultColorIndex[channel - 1];
    const std::string text = ReadProfileString(
        iniPath, kColorsSection, "channel" + std::to_string(channel), std::to_string(fallback), 19);
    const std::optional<int16_t> index = ParseDecimal16(text);
    // The colour dialog only ever writes 0..20; anything else would index past the palette.
    if (!index || *index < 0 || *index >= kPaletteColours) {
        return fallback;
    }
    return *index;
}

}  // namespace

std::array<Colour, kChannels>& ChannelColors() {
    return channelColors;
}
std::array<int16_t, kChannels>& ChannelColorSlot() {
    return channelColorSlot;
}

void LoadChannelColors() {
    const std::string iniPath = ImageIniPath("image.ini");
    for (int channel = 1; channel <= kChannels; ++channel) {
        channelColors[channel - 1] = ColorPalette[ConfiguredIndex(iniPath, channel)];
    }
    for (int16_t c = 0; c < kChannels; ++c) {
        channelColorSlot[c] = c;
    }
    SeedImageRandom();
    if (ReadProfileInt(iniPath, kColorsSection, "random", 1) != 0) {
        AssignChannelColors(0);
    }
}

void AssignChannelColors(int16_t selector) {
    if (selector == 0) {
        int16_t used[kChannels];
        int16_t reset = 1;
        for (int c = 0; c < kChannels; ++c) {
            channelColorSlot[c] = PickUnused(reset, used, kChannels);
        }
    } else if (selector >= 1 && selector <= kChannels) {
        channelColorSlot[selector - 1] = static_cast<int16_t>(ScaledRandom(kChannels));
    }
}

int16_t PickUnused(int16_t& resetFlag, int16_t* used, int16_t count) {
    if (count <= 0) {
        return -1;
    }
    if (resetFlag != 0) {
        resetFlag = 0;
        for (int16_t i = 0; i < count; ++i) {
            used[i] = -1;
        }
    } else {
        bool anyFree = false;
        for (int16_t i = 0; i < count && !anyFree; ++i) {
            anyFree = used[i] == -1;
        }
        if (!anyFree) {
            return -1;
        }
    }
    int16_t index = 0;
    do {
        index = static_cast<int16_t>(ScaledRandom(count));
    } while (used[index] != -1);
    used[index] = index;
    return index;
}

}  // namespace sv
