// A small configuration dialog that runs a show until the full configuration dialog exists:
// the songs of the "file" setting (and a file selection to change them) and the generator
// catalogue. OK writes "file" and "igen" and tells the player the enabled channels; Cancel
// closes the program.
#pragma once

#include <cstdint>

#include "app/AppState.h"
#include "platform/window/Dialogs.h"

namespace sv {

const DialogTemplate& ConfigurationDialogTemplate();
intptr_t CONFIGSTANDINDIALOG(WindowHandle dialog, uint32_t message, uintptr_t wParam,
                             intptr_t lParam);
// Runs the dialog over the main window: 1 after OK, 0 after Cancel, -1 when it cannot be
// shown.
intptr_t RunConfigurationDialog(AppState& state);

}  // namespace sv
