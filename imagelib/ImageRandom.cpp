#include "imagelib/ImageRandom.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <random>

namespace sv {

namespace {

std::mt19937& Engine() {
    static std::mt19937 engine;
    return engine;
}

// The fixed seed from the environment, or false when none (or not a decimal number) is set.
bool FixedSeed(uint32_t* seed) {
    const char* text = std::getenv("SONOVIS_IMAGE_SEED");
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || text[0] == '-') {
        return false;
    }
    *seed = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

void SeedImageRandom() {
    uint32_t seed = 0;
    if (!FixedSeed(&seed)) {
        seed = static_cast<uint32_t>(std::time(nullptr));
    }
    SeedImageRandomWith(seed);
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
