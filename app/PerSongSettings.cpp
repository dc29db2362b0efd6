#include "app/PerSongSettings.h"

namespace sv {

// Per-song settings arrive with their own module; until then every song plays with the
// current settings.
void SavePerSongSettings(AppState&) {}
void LoadPerSongSettings(AppState&) {}

}  // namespace sv
