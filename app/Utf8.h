// UTF-8 checks for texts that come from files (track names, paths), which may hold any bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sv {

// Bytes of the well-formed UTF-8 sequence that starts at `s` (1 for ASCII), or 0 when the
// bytes there are no such sequence (a stray byte, an overlong form, a surrogate, a sequence
// cut short by `available`).
inline size_t Utf8SequenceLength(const unsigned char* s, size_t available) {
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

}  // namespace sv
