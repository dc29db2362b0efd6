/*
 * Keeps one shared seed, 1 until SeedRandom replaces it; NextRandom advances it and RandomBelow
 * scales the result.
 */
#include "app/Random.h"

namespace sv {
namespace {
uint32_t seed = 1;
}  // namespace

void SeedRandom(uint32_t value) {
    seed = value;
}

int16_t NextRandom() {
    seed = seed * 22695477u + 1u;
    return static_cast<int16_t>((seed >> 16) & 0x7FFF);
}

int16_t RandomBelow(int16_t n) {
    int32_t product = static_cast<int32_t>(NextRandom()) * n;
    return static_cast<int16_t>(product / 32768);
}

}  // namespace sv
