// Recording and replay of the keyboard commands given during a song.
#pragma once

#include "app/AppState.h"

namespace sv {

// Starts the replay of the song's recorded keystrokes, or the recording of new ones. Called
// right after a song opened.
void BeginKeystrokes(AppState& state);
// The main window's WM_TIMER handler: posts the next recorded keystroke.
void ReplayStep(AppState& state);

}  // namespace sv
