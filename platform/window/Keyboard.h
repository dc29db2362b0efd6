// Keyboard state: the held-key table, keyed by virtual-key code.
//
// The GUI sets a key down on its key-down and up on its key-up, by the virtual-key code that
// the key mapping produced for the press (never by the toolkit's key value, which can differ
// between press and release when Shift goes up first).
#pragma once

#include <cstdint>

#include "platform/Export.h"

namespace sv {

// Bit 15 set (negative) while the key is down, as the desktop reports it.
SV_PLATFORM_API int16_t GetKeyState(int virtualKey);
SV_PLATFORM_API bool IsKeyDown(int virtualKey);
// Copies the 256 entries: bit 7 set = key down.
SV_PLATFORM_API void GetKeyboardState(uint8_t state[256]);
SV_PLATFORM_API void SetKeyDown(int virtualKey, bool down);
// All keys up (the window lost the focus).
SV_PLATFORM_API void ReleaseAllKeys();

}  // namespace sv
