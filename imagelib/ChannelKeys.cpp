#include "imagelib/ChannelKeys.h"

namespace sv {

namespace {

// The channels a selector names, as a half-open range; empty for selectors beyond 16, which
// the host never sends and which would otherwise reach past the arrays.
struct ChannelRange {
    int first;
    int end;
};

ChannelRange ChannelsOf(int selector) {
    if (selector == 0) {
        return {0, 16};
    }
    if (selector >= 1 && selector <= 16) {
        return {selector - 1, selector};
    }
    return {0, 0};
}

}  // namespace

void ToggleChannelFlag(int selector, int16_t flags[16]) {
    const ChannelRange range = ChannelsOf(selector);
    for (int c = range.first; c < range.end; ++c) {
        flags[c] = flags[c] == 0 ? 1 : 0;
    }
}

void StepChannelValue(int selector, int16_t values[16], int step, int minimum, int maximum) {
    const ChannelRange range = ChannelsOf(selector);
    for (int c = range.first; c < range.end; ++c) {
        int value = values[c] + step;
        if (value < minimum) {
            value = minimum;
        }
        if (value > maximum) {
            value = maximum;
        }
        values[c] = static_cast<int16_t>(value);
    }
}

}  // namespace sv
