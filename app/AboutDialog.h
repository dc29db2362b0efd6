// The About dialog (template "ABOUT"), with its sound "ABOUT.WAV".
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace sv {

// Plays "ABOUT.WAV" from the install directory (asynchronously; a missing file plays
// nothing), then runs the dialog modally over `owner`. Returns 1 after OK, 0 otherwise.
// User-interface thread.
intptr_t RunAboutDialog(WindowHandle owner);

}  // namespace sv
