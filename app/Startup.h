// Starting the show: one copy per user, the window class, the install path, the command-line
// song, the main window and the main loop.
#pragma once

#include <string>

namespace sv {

// Returns the exit code: 0 also when another copy runs or the class cannot be registered; 1
// (after saying why on standard error) when the one-copy lock cannot be used or the display
// cannot be opened. SIGINT and SIGTERM close the show as WM_CLOSE does and end it with 0.
int RunProgram(int& argc, char** argv, const std::string& songPath);

}  // namespace sv
