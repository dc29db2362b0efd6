#include "imagelib/DecimalText.h"

namespace sv {

std::optional<int16_t> ParseDecimal16(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' ||
                                text[at] == '\r' || text[at] == '\v' || text[at] == '\f')) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const size_t firstDigit = at;
    int32_t magnitude = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        magnitude = magnitude * 10 + (text[at] - '0');
        if (magnitude > 32768) {
            return std::nullopt;
        }
        ++at;
    }
    if (at == firstDigit) {
        return std::nullopt;
    }
    const int32_t value = negative ? -magnitude : magnitude;
    if (value > INT16_MAX) {
        return std::nullopt;
    }
    return static_cast<int16_t>(value);
}

}  // namespace sv
