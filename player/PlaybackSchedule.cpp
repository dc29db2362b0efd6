#include "player/PlaybackSchedule.h"

namespace sv {

void PlaybackSchedule::Restart(int16_t division) {
    numerator_ = 0;
    scheduledMilliseconds_ = 0;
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

uint32_t PlaybackSchedule::NextDelay(uint32_t ticks, uint32_t tempo) {
    if (denominator_ == 0) {
        return 0;
    }
    numerator_ += static_cast<unsigned __int128>(ticks) * (timeCode_ ? 1000u : tempo);
    const auto target = static_cast<uint64_t>(numerator_ / denominator_);
    const uint64_t delay = target - scheduledMilliseconds_;
    if (delay > UINT32_MAX) {
        // A gap longer than a 32-bit delay (weeks) is cut; the gaps after it keep their own
        // lengths instead of catching up.
        scheduledMilliseconds_ += UINT32_MAX;
        numerator_ = static_cast<unsigned __int128>(scheduledMilliseconds_) * denominator_;
        return UINT32_MAX;
    }
    scheduledMilliseconds_ = target;
    return static_cast<uint32_t>(delay);
}

}  // namespace sv
