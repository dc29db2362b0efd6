#include "app/Program.h"

#include "platform/files/Paths.h"
#include "platform/files/Profile.h"

namespace sv {

ProgramValues& Program() {
    static ProgramValues values;
    return values;
}

std::string InstallFilePath(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    return Program().installPath + "/" + name;
}

void ReadInstallPath() {
    ProgramValues& program = Program();
    // Never cut: a path cut short names another directory.
    program.installPath = ReadProfileString(kInstallPathFile, kSettingsSection, "InstallPath",
                                            DefaultInstallPath(), std::string::npos);
    program.settingsFile = InstallFilePath("sonovis.ini");
}

}  // namespace sv
