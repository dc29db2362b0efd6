#include "player/PlaybackSchedule.h"

namespace sv {

void PlaybackSchedule::Restart(int16_t division, int64_t startNanos) {
    numerator_ = 0;
    baseNanos_ = startNanos;
    lastNanos_ = startNanos;
    timeCode_ = division < 0;
    if (division > 0) {
        // ticks * tempo microseconds / division ticks per quarter, in milliseconds.
        denominator_ = uint64_t(division) * 1000;
    } else {
        // ticks * 1000 / (frames per second * ticks per frame); the same clock as mfseconds.
        const int framesPerSecond = -static_cast<int8_t>(static_cast<uint16_t>(division) >> 8);
        const int ticksPerFrame = static_cast<uint16_t>(division) & 0xFF;
        denominator_ = division == 0 ? 0 : uint64_t(framesPerSecond) * uint64_t(ticksPerFrame);
    }
}

int64_t PlaybackSchedule::NextInstant(uint32_t ticks, uint32_t tempo) {
    if (denominator_ == 0) {
        return lastNanos_;
    }
    numerator_ += static_cast<unsigned __int128>(ticks) * (timeCode_ ? 1000u : tempo);
    // Rounded up: a group never goes out before its exact instant.
    constexpr unsigned __int128 kNanosPerMilli = 1000000;
    const unsigned __int128 elapsed =
        (numerator_ * kNanosPerMilli + denominator_ - 1) / denominator_;
    const auto previous = static_cast<unsigned __int128>(lastNanos_ - baseNanos_);
    if (elapsed - previous > static_cast<unsigned __int128>(kLongestGapNanos)) {
        // Counting on from the cut instant keeps the running time (and its product with a
        // million) far from the limits of its integers.
        lastNanos_ += kLongestGapNanos;
        baseNanos_ = lastNanos_;
        numerator_ = 0;
        return lastNanos_;
    }
    lastNanos_ = baseNanos_ + static_cast<int64_t>(elapsed);
    return lastNanos_;
}

}  // namespace sv
