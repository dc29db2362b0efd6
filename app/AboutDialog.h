// The About dialog (template "ABOUT"), with its sound "ABOUT.WAV".
#pragma once

#include <cstdint>
#include <string>

#include "platform/Types.h"
#include "platform/window/Dialogs.h"

namespace sv {

// "Version " and the program's version.
std::string AboutVersionText();

// The template; its four corner icons show InstallFilePath("sonovis-color.png"), or the
// program icon while that file is missing.
DialogTemplate AboutDialogTemplate();
// Result 1 after "&Ok", 0 after Esc or closing.
intptr_t ABOUTDIALOG(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Plays "ABOUT.WAV" from the install directory (asynchronously; a missing file plays
// nothing), then runs the dialog modally over `owner`. Returns 1 after OK, 0 otherwise.
// User-interface thread.
intptr_t RunAboutDialog(WindowHandle owner);

}  // namespace sv
