// The generators of SV_IMG2 by their catalogue number (the 1-based argument of the catalogue
// exports, and the number a generator passes to SettingsOf / LoadGeneratorParams).
#pragma once

#include <cstdint>

namespace sv {

inline constexpr int16_t kRain = 1;
inline constexpr int16_t kLaserSpirals = 2;
inline constexpr int16_t kTheRose = 3;
inline constexpr int16_t kColorCube = 4;
inline constexpr int16_t kSpiralCarpet = 5;

}  // namespace sv
