// A generator's Key entry point as a table of the key codes it handles. Each entry negates
// per-channel flags (ToggleChannelFlag) or steps per-channel values within a range
// (StepChannelValue), for the channels the argument's selector names (imagelib/ChannelKeys.h),
// and may then run an action of the generator's own for what is not a per-channel value.
#pragma once

#include <cstdint>
#include <span>

namespace sv {

// What a key does after its flags or values changed (or instead, for an ActionKey): gets the
// key code and the argument's selector, whatever channels that selector names.
using KeyAction = void (*)(uint8_t code, int selector);

struct KeyEntry {
    uint8_t code;
    int16_t* values;  // the 16 per-channel flags or values it changes; nullptr: none
    bool toggle;      // true: `values` are flags, negated; false: stepped by `step`
    int step;
    int minimum;
    int maximum;
    KeyAction action;  // runs last; nullptr: none
};

// `code` negates the selected channels' flags.
constexpr KeyEntry ToggleKey(uint8_t code, int16_t* flags) {
    return {code, flags, true, 0, 0, 0, nullptr};
}
// `code` adds `step` to the selected channels' values, kept within minimum..maximum, then runs
// `after` when given.
constexpr KeyEntry StepKey(uint8_t code, int16_t* values, int step, int minimum, int maximum,
                           KeyAction after = nullptr) {
    return {code, values, false, step, minimum, maximum, after};
}
// `code` runs `action` only.
constexpr KeyEntry ActionKey(uint8_t code, KeyAction action) {
    return {code, nullptr, false, 0, 0, 0, action};
}

// Does what the entry for the argument's code says and returns 1; returns 0 and changes
// nothing for a code the table does not list.
int16_t ApplyKey(int16_t argument, std::span<const KeyEntry> table);

}  // namespace sv
