// Where the program keeps its files on this desktop.
//
// The user's directories come from the XDG variables when they hold absolute paths, else from
// HOME when that is absolute. Without either a directory cannot be named: the functions then
// return the empty text, never a path below "/" or one relative to the current directory.
#pragma once

#include <string>

#include "platform/Export.h"

namespace sv {

// ${XDG_CONFIG_HOME:-~/.config}/sonovis: holds the small "sonovis.ini" that records only the
// install path. A settings file named without a directory is looked for here. Empty when
// neither variable names a directory.
SV_PLATFORM_API std::string SettingsDirectory();

// ${XDG_DATA_HOME:-~/.local/share}/sonovis: the default install directory (plug-ins, the main
// settings file, image.ini, keys.ref, FUNK.MID, ABOUT.WAV, SONOVIS.HLP). Empty when neither
// variable names a directory.
SV_PLATFORM_API std::string DefaultInstallPath();

// ${XDG_CACHE_HOME:-~/.cache}/sonovis: files the program may lose at any time (the one-copy
// lock when there is no runtime directory). Empty when neither variable names a directory.
SV_PLATFORM_API std::string CacheDirectory();

// A path with a '/' is returned as it is; a bare file name is placed in SettingsDirectory().
// Empty for an empty name, and for a bare name while the settings directory is unknown.
SV_PLATFORM_API std::string ResolveSettingsPath(const std::string& name);

SV_PLATFORM_API bool IsAbsolutePath(const std::string& path);
SV_PLATFORM_API bool FileExists(const std::string& path);
SV_PLATFORM_API bool DirectoryExists(const std::string& path);

// Creates the absolute directory `path` and its missing parents with mode 0700 (only the user
// may look inside what is created here). True when `path` is a directory afterwards.
SV_PLATFORM_API bool MakeUserDirectory(const std::string& path);

}  // namespace sv
