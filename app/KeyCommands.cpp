#include "app/KeyCommands.h"

#include "platform/window/Window.h"

namespace sv {

void OnKeyDown(AppState& state, uintptr_t virtualKey, intptr_t lParam) {
    // While no song plays, any key brings the configuration dialog back.
    if (!state.playing) {
        PostMessage(state.hwnd, UM_CONFIGURE, 0, 0);
        return;
    }
    // The commands of a playing show come with the keyboard-command module.
    (void)virtualKey;
    (void)lParam;
}

void OnCharacter(AppState& state, uintptr_t character, intptr_t lParam) {
    if (!state.playing) {
        return;
    }
    // The commands of a playing show come with the keyboard-command module.
    (void)character;
    (void)lParam;
}

}  // namespace sv
