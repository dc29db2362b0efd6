// Where the program keeps its files on this desktop.
#pragma once

#include <string>

#include "platform/Export.h"

namespace sv {

// ${XDG_CONFIG_HOME:-~/.config}/sonovis: holds the small "sonovis.ini" that records only the
// install path. A settings file named without a directory is looked for here.
SV_PLATFORM_API std::string SettingsDirectory();

// ${XDG_DATA_HOME:-~/.local/share}/sonovis: the default install directory (plug-ins, the main
// settings file, image.ini, keys.ref, FUNK.MID, ABOUT.WAV, SONOVIS.HLP).
SV_PLATFORM_API std::string DefaultInstallPath();

// A path with a '/' is returned as it is; a bare file name is placed in SettingsDirectory().
SV_PLATFORM_API std::string ResolveSettingsPath(const std::string& name);

SV_PLATFORM_API bool FileExists(const std::string& path);
SV_PLATFORM_API bool DirectoryExists(const std::string& path);

}  // namespace sv
