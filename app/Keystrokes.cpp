#include "app/Keystrokes.h"

namespace sv {

// Recording and replay arrive with their own module; until then a song neither records nor
// replays.
void BeginKeystrokes(AppState& state) {
    state.recording = 0;
    state.replaying = 0;
    state.keystrokeCount = 0;
}

void ReplayStep(AppState& state) {
    (void)state;
}

}  // namespace sv
