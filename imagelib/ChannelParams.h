// Per-channel generator parameters: their descriptors and how they are loaded from
// image.ini. Each parameter keeps 16 values, one per MIDI channel, stored in the parameter's
// section under the keys key base + channel number ("objectsize1" .. "objectsize16") as
// decimal integers. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>

namespace sv {

using ChannelValues = std::array<int16_t, 16>;

// The minimum, maximum and default of a parameter, from its range text "min,max,default".
struct ParamRange {
    int16_t minimum = 0;
    int16_t maximum = 0;
    int16_t defaultValue = 0;
};
// Reads a range text such as "-30,30,0"; numbers that are missing read as 0.
ParamRange ParseParamRange(const char* rangeText);

// One parameter of the generator whose dialog is open (or that Init is loading).
struct ParamDescriptor {
    const char* section = "";    // image.ini section; also the generator's name in the caption
    const char* label = "";      // text of the parameter's radio button
    const char* key = "";        // key base
    const char* rangeText = "";  // "min,max,default"
    int16_t lineStep = 1;        // scroll-arrow step
    int16_t pageStep = 10;       // scroll-shaft step
    int16_t minimum = 0;         // set when the dialog opens
    int16_t maximum = 0;
    ChannelValues values{};  // the dialog's working values
};

// Fills `values` from image.ini for channels 1..16. A missing key, or a value that is not a
// number (or does not fit 16 bits), gives the range text's default. Values are not clamped to
// that range: generators use them as they are.
void LoadChannelParams(const ParamDescriptor& descriptor, ChannelValues& values);

}  // namespace sv
