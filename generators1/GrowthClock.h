// The slow growth of Random Blobs, Random Lines and Droplets: a channel whose shrink/expand
// rate is not 0 counts its idle steps and grows (or shrinks) its objects on every 101st one;
// blobs and rings keep their centres while they grow.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "imagelib/ChannelColors.h"
#include "imagelib/ChannelParams.h"

namespace sv {

inline constexpr int16_t kGrowthPeriod = 100;

// One idle step of a channel's counter: true (and the counter back to 0) when the channel
// grows on this step, else the counter goes up by one. Call it only for channels that grow,
// so a counter keeps its count while its rate is 0.
inline bool GrowthStepDue(int16_t& counter) {
    if (counter < kGrowthPeriod) {
        ++counter;
        return false;
    }
    counter = 0;
    return true;
}

// One Idle of a growing generator: every channel whose rate is not 0 counts the step, and
// `grow(channel)` runs for those whose growth is due.
template <class Grow>
void GrowDueChannels(const ChannelValues& rates, int16_t* counters, Grow grow) {
    for (int channel = 0; channel < kChannels; ++channel) {
        if (rates[channel] != 0 && GrowthStepDue(counters[channel])) {
            grow(channel);
        }
    }
}

// How far an object's corner moves when its size grows by `step`: half the step the other
// way, so its centre stays (a step of 4 moves it by −2, a step of −6 by 3).
inline int16_t GrowthCornerShift(int16_t step) {
    const auto half = static_cast<int16_t>(std::abs(step / 2));
    return static_cast<int16_t>(step > 0 ? -half : half);
}

// An odd rate would drift the centre by half a pixel a step: every odd rate moves one step
// away from zero (3 becomes 4, −1 becomes −2), in 16-bit arithmetic. Init applies it to the
// rates it loads.
inline void MakeGrowthRatesEven(ChannelValues& rates) {
    for (int16_t& rate : rates) {
        if (rate % 2 != 0) {
            rate = static_cast<int16_t>(rate > 0 ? rate + 1 : rate - 1);
        }
    }
}

}  // namespace sv
