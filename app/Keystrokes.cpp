#include "app/Keystrokes.h"

#include "platform/window/Keyboard.h"

namespace sv {

// Recording and replay arrive with their own module; until then a song neither records nor
// replays.
bool KeyboardState::Shift() const {
    return Down(VK_SHIFT);
}
bool KeyboardState::Ctrl() const {
    return Down(VK_CONTROL);
}
bool KeyboardState::Space() const {
    return Down(VK_SPACE);
}
bool KeyboardState::Tab() const {
    return Down(VK_TAB);
}

void BeginKeystrokes(AppState& state) {
    state.recording = 0;
    state.replaying = 0;
    state.keystrokeCount = 0;
}
void LoadKeystrokes(AppState& state) {
    state.keystrokeCount = 0;
}
bool SaveKeystrokes(AppState&) {
    return true;
}
void RecordKeystroke(AppState&, uint32_t, uint16_t) {}
void ReplayStep(AppState& state) {
    (void)state;
}
KeyboardState KeyboardStateFor(const AppState&, intptr_t) {
    KeyboardState state;
    GetKeyboardState(state.keys.data());
    return state;
}
void PauseReplay(AppState&) {}
void ResumeReplay(AppState&) {}
void InterruptReplay(AppState&) {}
void DeleteKeystrokes(AppState&) {}

}  // namespace sv
