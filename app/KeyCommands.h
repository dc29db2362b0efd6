// The keyboard commands of the show: the key-down handler and the character handler of the
// main window. The control bar and the keystroke replay post exactly these messages.
#pragma once

#include <cstdint>

#include "app/AppState.h"

namespace sv {

void OnKeyDown(AppState& state, uintptr_t virtualKey, intptr_t lParam);
void OnCharacter(AppState& state, uintptr_t character, intptr_t lParam);

}  // namespace sv
