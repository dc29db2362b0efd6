// Starting and stopping the graphical side of the platform layer.
#pragma once

#include "platform/Export.h"

namespace sv {

// Creates the Qt application (the caller keeps argc/argv alive). Windows created afterwards,
// and those that exist already, get a widget that presents their framebuffer. Returns false
// when no display can be opened. Without it the platform runs headless: windows, messages,
// drawing and timers work; dialogs and message boxes do not show.
SV_PLATFORM_API bool StartGui(int& argc, char** argv);
SV_PLATFORM_API bool GuiRunning();
// Closes every window and ends the Qt application.
SV_PLATFORM_API void StopGui();

}  // namespace sv
