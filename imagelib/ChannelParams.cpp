#include "imagelib/ChannelParams.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "imagelib/DecimalText.h"
#include "imagelib/ImageLibrary.h"
#include "platform/files/Profile.h"

namespace sv {

ParamRange ParseParamRange(const char* rangeText) {
    int minimum = 0;
    int maximum = 0;
    int defaultValue = 0;
    std::sscanf(rangeText, "%d,%d,%d", &minimum, &maximum, &defaultValue);
    return {static_cast<int16_t>(minimum), static_cast<int16_t>(maximum),
            static_cast<int16_t>(defaultValue)};
}

void LoadChannelParams(const ParamDescriptor& descriptor, ChannelValues& values) {
    const char* lastComma = std::strrchr(descriptor.rangeText, ',');
    const std::string defaultText = lastComma != nullptr ? lastComma + 1 : descriptor.rangeText;
    const int16_t defaultValue = ParseParamRange(descriptor.rangeText).defaultValue;
    const std::string iniPath = ImageIniPath("image.ini");
    for (int channel = 1; channel <= 16; ++channel) {
        const std::string text = ReadProfileString(
            iniPath, descriptor.section, descriptor.key + std::to_string(channel), defaultText, 24);
        values[channel - 1] = ParseDecimal16(text).value_or(defaultValue);
    }
}

}  // namespace sv
