// The generators of SV_IMG1 by their catalogue number (the 1-based argument of the catalogue
// exports, and the number a generator passes to SettingsOf / LoadGeneratorParams).
#pragma once

#include <cstdint>

namespace sv {

inline constexpr int16_t kDroplets = 1;
inline constexpr int16_t kRandomBlobs = 2;
inline constexpr int16_t kRandomLines = 3;
inline constexpr int16_t kMusicalGrid = 4;
inline constexpr int16_t kSparks = 5;
inline constexpr int16_t kTheDance = 6;
inline constexpr int16_t kLightRays = 7;
inline constexpr int16_t kBlackHole = 8;

}  // namespace sv
