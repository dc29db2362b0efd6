// Settings kept beside a song: its own generator, colours, parameters and channels.
#pragma once

#include "app/AppState.h"

namespace sv {

// Saves the current settings as the current song's own (OK with Ctrl held).
void SavePerSongSettings(AppState& state);
// Applies the current song's own settings, if it has any, before its generator is bound.
void LoadPerSongSettings(AppState& state);

}  // namespace sv
