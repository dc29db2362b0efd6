// What a generator's Key entry point does with its argument: the low byte is the key code
// (0x71..0x77 for F2..F8, 0x78..0x7F for Shift+F1..Shift+F8), the high byte the channel
// selector (0 = all channels, 1..16 = one channel).
#pragma once

#include <cstdint>

namespace sv {

inline constexpr uint8_t KeyCode(int16_t argument) {
    return static_cast<uint8_t>(argument);
}
inline constexpr uint8_t KeySelector(int16_t argument) {
    return static_cast<uint8_t>(static_cast<uint16_t>(argument) >> 8);
}

// Selector 0 negates all 16 flags, selector k in 1..16 flag k−1 only (0 becomes 1, any other
// value 0). Other selectors change nothing.
void ToggleChannelFlag(int selector, int16_t flags[16]);

// For all 16 values (selector 0) or value k−1 (selector k in 1..16): add `step`, then raise
// the result to `minimum` if below it, then lower it to `maximum` if above it. Other
// selectors change nothing.
void StepChannelValue(int selector, int16_t values[16], int step, int minimum, int maximum);

}  // namespace sv
