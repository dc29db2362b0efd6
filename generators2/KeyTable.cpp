/*
 * Splits a Key argument into channel selector and key code, then toggles the erase flags for 0x71
 * or steps the first listed parameter whose code matches.
 */
#include "generators2/KeyTable.h"

#include "imagelib/ChannelKeys.h"

namespace sv {

int16_t ApplyKey(int16_t argument, int16_t eraseToggles[16], std::initializer_list<KeyStep> steps) {
    const int selector = KeySelector(argument);
    const uint8_t code = KeyCode(argument);
    // This is checked before the list, so a KeyStep listed with code 0x71 never runs.
    if (code == 0x71) {
        ToggleChannelFlag(selector, eraseToggles);
        return 1;
    }
    for (const KeyStep& key : steps) {
        if (key.code == code) {
            StepChannelValue(selector, key.values, key.step, key.minimum, key.maximum);
            return 1;
        }
    }
    return 0;
}

}  // namespace sv
