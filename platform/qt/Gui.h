// Starting and stopping the graphical side of the platform layer.
#pragma once

#include <string>

#include "platform/Export.h"

namespace sv {

// Creates the Qt application (the caller keeps argc/argv alive). Windows created afterwards,
// and those that exist already, get a widget that presents their framebuffer. Returns false
// when no display is configured (no QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY) or when
// another QCoreApplication exists already. It also installs the glyph source text is drawn
// with. Without it the platform runs headless: windows, messages, drawing and timers work;
// dialogs and message boxes do not show and no text is drawn. Main thread only.
SV_PLATFORM_API bool StartGui(int& argc, char** argv);
SV_PLATFORM_API bool GuiRunning();
// The icon of every window and dialog (a PNG file); a missing file leaves the default.
SV_PLATFORM_API void SetApplicationIcon(const std::string& path);
// Closes the help window and every window's widget, removes the glyph source and ends the Qt
// application. The windows
// themselves stay in the table, headless (their procedures get no messages from this).
SV_PLATFORM_API void StopGui();

}  // namespace sv
