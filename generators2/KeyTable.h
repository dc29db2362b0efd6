// A generator's Key entry point as a table: code 0x71 toggles the erase flags, and each
// listed code steps one per-channel parameter within its range (ToggleChannelFlag and
// StepChannelValue of imagelib/ChannelKeys.h, with the argument's channel selector).
#pragma once

#include <cstdint>
#include <initializer_list>

namespace sv {

struct KeyStep {
    uint8_t code;
    int16_t* values;  // the parameter's 16 per-channel values
    int step;
    int minimum;
    int maximum;
};

// Returns 1 for 0x71 and every code listed in `steps`, after acting on the channels the
// argument's selector names; 0 for every other code, which changes nothing.
int16_t ApplyKey(int16_t argument, int16_t eraseToggles[16], std::initializer_list<KeyStep> steps);

}  // namespace sv
