// The install-path dialog, shown at start-up while the recorded install directory is missing:
// the user types the new directory and OK records it under "InstallPath".
#pragma once

#include <cstdint>

#include "platform/window/Dialogs.h"

namespace sv {

// The template "INI_ERR".
const DialogTemplate& InstallPathDialogTemplate();
// Its dialog procedure. Result 1 after "&Ok" (the path is written), 0 after "&Cancel".
intptr_t ERRORDIALOG(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Runs it modally over `owner`; the dialog's result, or -1 when it cannot be shown.
intptr_t RunInstallPathDialog(WindowHandle owner);

}  // namespace sv
