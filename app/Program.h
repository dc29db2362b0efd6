// Program-wide values (one set per process) and the helpers that name the program's files.
#pragma once

#include <ostream>
#include <string>

#include "app/AppState.h"
#include "platform/Types.h"

namespace sv {

inline constexpr const char* kProgramTitle = "SONOVIS";
inline constexpr const char* kSettingsSection = "SonoVis";
// The small settings file in the settings directory that records only the install path.
inline constexpr const char* kInstallPathFile = "sonovis.ini";

struct ProgramValues {
    std::string installPath;                         // the install directory; empty = none
    std::string settingsSection = kSettingsSection;  // "SonoVis"
    std::string settingsFile;                        // InstallFilePath("sonovis.ini")
    // The song given on the command line, until it is written as the song list (once the
    // install directory is known to exist).
    std::string commandLineSong;
    // --scale as given (checked) on the command line or to the render; empty = the setting.
    std::string scaleOption;
    // The colours and generator parameters file the program and the plug-ins use; empty =
    // InstallFilePath("image.ini"). The offline render points it at a private copy.
    std::string imageSettingsFile;
    // The show of live input alone was asked for on the command line (--live): it starts
    // without the configuration dialog, once.
    bool liveRequested = false;
    // The raw MIDI byte stream to read as input (--midi-in PATH); empty = none.
    std::string midiInPath;
    int16_t running = 0;  // 1 from window creation until closing starts
    AppState* appState = nullptr;
};

// The process's values. User-interface thread only.
ProgramValues& Program();

// The install path, a '/' and the name; the empty text for an empty name and while no
// install directory is known (an empty install path must not name files at the top of the
// file system). Every file the program keeps in the install directory is named through it.
std::string InstallFilePath(const std::string& name);

// Reads "InstallPath" of the settings-directory "sonovis.ini" (default: the XDG data
// directory's "sonovis") into Program().installPath and rebuilds settingsFile. Only an
// absolute path names the install directory: a relative or empty one counts as missing
// (installPath and settingsFile become empty), so that the program asks for it instead of
// loading plug-ins from whatever folder it was started in.
void ReadInstallPath();

// Writes Program().commandLineSong as the song list ("file") of the main settings file and
// forgets it; nothing when there is none. Called once the install directory exists: a write
// into a missing one fails, and the song would be lost.
void RecordCommandLineSong();

// True when the settings directory and the default install directory can be named (HOME, or
// XDG_CONFIG_HOME and XDG_DATA_HOME, hold absolute paths); otherwise says so on `err`.
bool UserDirectoriesKnown(std::ostream& err);

}  // namespace sv
