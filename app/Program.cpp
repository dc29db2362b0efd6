/*
 * Holds the single ProgramValues record and the start-up steps that fill it: checking that the
 * user directories can be named, reading the install path, naming files under it, and writing the
 * command-line song once that directory exists.
 */
#include "app/Program.h"

#include "app/SettingsTable.h"
#include "app/SongList.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"

namespace sv {

ProgramValues& Program() {
    // A function-local static is built on first use, so it exists before any caller reads it.
    static ProgramValues values;
    return values;
}

std::string InstallFilePath(const std::string& name) {
    const std::string& directory = Program().installPath;
    if (name.empty() || directory.empty()) {
        return {};
    }
    return directory + "/" + name;
}

void ReadInstallPath() {
    ProgramValues& program = Program();
    // Never cut: a path cut short names another directory.
    std::string recorded = ReadProfileString(kInstallPathFile, kSettingsSection, "InstallPath",
                                             DefaultInstallPath(), std::string::npos);
    program.installPath = IsAbsolutePath(recorded) ? recorded : std::string();
    // Must follow the assignment above: InstallFilePath reads installPath, and with a relative
    // path both stay empty.
    program.settingsFile = InstallFilePath("sonovis.ini");
}

void RecordCommandLineSong() {
    ProgramValues& program = Program();
    if (!program.commandLineSong.empty()) {
        WriteTextSetting(Setting::File, JoinFileList({program.commandLineSong}));
        // Cleared so a later call writes nothing.
        program.commandLineSong.clear();
    }
}

bool UserDirectoriesKnown(std::ostream& err) {
    if (!SettingsDirectory().empty() && !DefaultInstallPath().empty()) {
        return true;
    }
    err << "sonovis: HOME is not set to an absolute path, so the settings directory and the "
           "install directory cannot be found. Set HOME to your home directory (or set "
           "XDG_CONFIG_HOME and XDG_DATA_HOME to absolute paths).\n";
    return false;
}

}  // namespace sv
