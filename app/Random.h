// The program's random-number generator: a linear congruential generator seeded once, when
// the state record is created. Every random choice of the program draws from it (image
// plug-ins have generators of their own).
#pragma once

#include <cstdint>

namespace sv {

void SeedRandom(uint32_t seed);
// 0..32767: seed = seed * 22695477 + 1 (32-bit, wrapping); result = (seed >> 16) & 0x7FFF.
int16_t NextRandom();
// A random number 0..n-1: NextRandom() * n / 32768 in 32-bit arithmetic.
int16_t RandomBelow(int16_t n);

}  // namespace sv
