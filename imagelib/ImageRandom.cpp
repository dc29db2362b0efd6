#include "imagelib/ImageRandom.h"

#include <ctime>
#include <random>

namespace sv {

namespace {

std::mt19937& Engine() {
    static std::mt19937 engine;
    return engine;
}

std::optional<uint32_t>& FixedSeed() {
    static std::optional<uint32_t> seed;
    return seed;
}

}  // namespace

void FixImageSeed(std::optional<uint32_t> seed) {
    FixedSeed() = seed;
}

void SeedImageRandom() {
    SeedImageRandomWith(FixedSeed().value_or(static_cast<uint32_t>(std::time(nullptr))));
}

void SeedImageRandomWith(uint32_t seed) {
    Engine().seed(seed);
}

int16_t ImageRandom() {
    // The top 15 of the engine's 32 uniform bits: exactly uniform over 0..32767.
    return static_cast<int16_t>(Engine()() >> 17);
}

int32_t ScaledRandom(int32_t n) {
    return static_cast<int32_t>(static_cast<int64_t>(ImageRandom()) * n / 32768);
}

}  // namespace sv
