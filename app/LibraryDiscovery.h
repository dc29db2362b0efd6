// Finding the image plug-ins at start-up and building the catalogue of their generators.
#pragma once

#include <string>

#include "app/AppState.h"

namespace sv {

// The file name of image plug-in `number` (1, 2): "SV_IMG<number>.so".
std::string ImageLibraryFileName(int number);

// Run once from WM_CREATE. Checks the install directory (asking for a new one while it is
// missing), records the command-line song in it (RecordCommandLineSong), loads the plug-ins
// found there, fills the catalogue, makes the window cover the screen and posts
// UM_CONFIGURE; on any failure it shows the failure's message and posts WM_CLOSE instead.
void DiscoverImageLibraries(AppState& state, WindowHandle window);

}  // namespace sv
