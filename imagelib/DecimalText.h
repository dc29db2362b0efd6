// Reading the decimal integers the plug-ins keep in image.ini.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sv {

// The number at the start of `text` read the way "%d" reads it: leading blanks, an optional
// sign, then at least one digit; anything after the digits is ignored ("12abc" is 12). Empty
// when the text does not start with a number or the number does not fit 16 signed bits.
std::optional<int16_t> ParseDecimal16(std::string_view text);

}  // namespace sv
