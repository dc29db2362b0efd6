// Finding the image plug-ins at start-up and building the catalogue of their generators.
#pragma once

#include <string>

#include "app/AppState.h"

namespace sv {

// The file name of image plug-in `number` (1, 2): "SV_IMG<number>.so".
std::string ImageLibraryFileName(int number);

// Run once from WM_CREATE. Checks the install directory (asking for a new one while it is
// missing), records the command-line song in it (RecordCommandLineSong), loads the plug-ins
// found there, fills the catalogue, makes the window cover the screen, creates the control bar
// (hidden, owned by the window) and posts UM_CONFIGURE; on any failure it shows the failure's
// message and posts WM_CLOSE instead.
void DiscoverImageLibraries(AppState& state, WindowHandle window);

// Makes every loaded image plug-in seed its random numbers with `seed` at each generator Init
// (its Image_SetSeed), so a show repeats exactly. Returns false, naming the first plug-in
// without that entry point in `lacking`, when one cannot; the others are fixed all the same.
bool FixImageSeeds(const AppState& state, uint32_t seed, std::string* lacking);

// Makes every loaded image plug-in read and write its colours and parameters in `path`
// (empty: the install directory's "image.ini" again). Returns false, naming the first plug-in
// without that entry point in `lacking`, when one cannot.
bool UseImageSettingsFile(const AppState& state, const std::string& path, std::string* lacking);

}  // namespace sv
