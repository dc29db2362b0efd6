// Starting the show: one copy per user, the window class, the install path, the command-line
// song, the main window and the main loop.
#pragma once

#include <string>

namespace sv {

// Returns the exit code: 0 also when another copy runs or the class cannot be registered.
int RunProgram(int& argc, char** argv, const std::string& songPath);

}  // namespace sv
