#include "imagelib/KeyTable.h"

#include "imagelib/ChannelKeys.h"

namespace sv {

int16_t ApplyKey(int16_t argument, std::span<const KeyEntry> table) {
    const uint8_t code = KeyCode(argument);
    const int selector = KeySelector(argument);
    for (const KeyEntry& key : table) {
        if (key.code != code) {
            continue;
        }
        if (key.values != nullptr && key.toggle) {
            ToggleChannelFlag(selector, key.values);
        } else if (key.values != nullptr) {
            StepChannelValue(selector, key.values, key.step, key.minimum, key.maximum);
        }
        if (key.action != nullptr) {
            key.action(code, selector);
        }
        return 1;
    }
    return 0;
}

}  // namespace sv
