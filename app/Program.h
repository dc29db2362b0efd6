// Program-wide values (one set per process) and the helpers that name the program's files.
#pragma once

#include <string>

#include "app/AppState.h"
#include "platform/Types.h"

namespace sv {

inline constexpr const char* kProgramTitle = "SONOVIS";
inline constexpr const char* kSettingsSection = "SonoVis";
// The small settings file in the settings directory that records only the install path.
inline constexpr const char* kInstallPathFile = "sonovis.ini";

struct ProgramValues {
    std::string installPath;                         // the install directory
    std::string settingsSection = kSettingsSection;  // "SonoVis"
    std::string settingsFile;                        // InstallFilePath("sonovis.ini")
    int16_t running = 0;                             // 1 from window creation until closing starts
    AppState* appState = nullptr;
};

// The process's values. User-interface thread only.
ProgramValues& Program();

// The install path, a '/' and the name; the empty text for an empty name. Every file the
// program keeps in the install directory is named through it.
std::string InstallFilePath(const std::string& name);

// Reads "InstallPath" of the settings-directory "sonovis.ini" (default: the XDG data
// directory's "sonovis") into Program().installPath and rebuilds settingsFile.
void ReadInstallPath();

}  // namespace sv
