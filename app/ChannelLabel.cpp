#include "app/ChannelLabel.h"

#include <cstdint>
#include <cstdio>

namespace sv {
namespace {

constexpr size_t kNameCharacters = 14;

// Bytes of the well-formed UTF-8 sequence at `s`, or 0.
size_t Utf8SequenceLength(const unsigned char* s, size_t available) {
    const unsigned char lead = s[0];
    size_t length = 0;
    uint32_t codePoint = 0;
    if (lead < 0x80) {
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (length > available) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (s[i] & 0x3F);
    }
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool overlong = codePoint < smallest[length];
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return overlong || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

bool IsUtf8(const std::string& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = Utf8SequenceLength(s + i, bytes.size() - i);
        if (n == 0) {
            return false;
        }
        i += n;
    }
    return true;
}

std::string Latin1ToUtf8(const std::string& bytes) {
    std::string out;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x80) {
            out += byte;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

std::string TrackNameText(const std::string& rawName) {
    return IsUtf8(rawName) ? rawName : Latin1ToUtf8(rawName);
}

std::string ChannelLabel(int channel, const std::string& rawName) {
    const std::string name = TrackNameText(rawName);
    char number[16];
    std::snprintf(number, sizeof number, "%02d - ", channel);
    std::string label = number;
    const auto* s = reinterpret_cast<const unsigned char*>(name.data());
    size_t characters = 0;
    for (size_t i = 0; i < name.size() && characters < kNameCharacters; ++characters) {
        const size_t n = Utf8SequenceLength(s + i, name.size() - i);
        label.append(name, i, n);
        i += n;
    }
    label.append(kNameCharacters - characters, ' ');
    return label;
}

}  // namespace sv
