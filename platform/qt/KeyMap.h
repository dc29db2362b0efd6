// Mapping of the toolkit's key events to virtual-key codes and characters, the desktop way.
// A pure function, so it is tested with a table.
#pragma once

#include <QKeyEvent>
#include <cstdint>
#include <optional>

#include "platform/Export.h"

namespace sv {

struct KeyTranslation {
    uint8_t virtualKey = 0;            // 0: the key has no virtual-key code (ignored)
    std::optional<uint8_t> character;  // the WM_CHAR that the key-down produces, if any
};

// Rules: letters give 'A'..'Z' and their character in the case typed; digits '0'..'9';
// Ctrl+letter gives the control character (1..26); Ctrl+digit gives no character; F1..F12,
// the cursor keys, Esc, Tab, Space, Shift and Ctrl give their codes; printable keys ("+",
// "=", "[", "]", "?", "-") give their character. Auto-repeat gives the same translation.
SV_PLATFORM_API KeyTranslation TranslateKey(int qtKey, Qt::KeyboardModifiers modifiers,
                                            const QString& text);

}  // namespace sv
