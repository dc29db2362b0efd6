// The slow growth of Random Blobs and Random Lines: a channel whose shrink/expand rate is not
// 0 counts its idle steps and grows (or shrinks) its objects on every 101st one.
#pragma once

#include <cstdint>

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

}  // namespace sv
