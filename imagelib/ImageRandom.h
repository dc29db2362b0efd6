// The plug-in's random numbers: one generator per library, uniform integers 0..32767.
//
// Generators reseed it whenever they initialise (LoadChannelColors, and the Init of the
// palette generators). The seed is the current time in seconds, unless the host has fixed it
// (IMAGE_SETSEED): then every seeding uses that number, so offline renders and tests draw the
// same numbers every run. User-interface thread only.
#pragma once

#include <cstdint>
#include <optional>

namespace sv {

// Makes every later SeedImageRandom use `seed`; nullopt: the current time again.
void FixImageSeed(std::optional<uint32_t> seed);

// Seeds the generator with the fixed seed when there is one, else with the current time in
// seconds.
void SeedImageRandom();
// Seeds the generator with a given value (tests).
void SeedImageRandomWith(uint32_t seed);

// The next random integer, uniform in 0..32767.
int16_t ImageRandom();

// The next random integer r scaled to n: r × n / 32768, truncated toward zero, so for n > 0
// it lies in 0..n−1. For every 16-bit n this equals the 32-bit product and quotient.
int32_t ScaledRandom(int32_t n);

}  // namespace sv
