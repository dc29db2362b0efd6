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

std::string ReadSetting(const std::string& key, const std::string& defaultValue, size_t maxChars) {
    const ProgramValues& program = Program();
    return ReadProfileString(program.settingsFile, program.settingsSection, key, defaultValue,
                             maxChars);
}

int ReadSettingInt(const std::string& key, int defaultValue) {
    const ProgramValues& program = Program();
    return ReadProfileInt(program.settingsFile, program.settingsSection, key, defaultValue);
}

void WriteSetting(const std::string& key, const std::string& value) {
    const ProgramValues& program = Program();
    WriteProfileString(program.settingsFile, program.settingsSection, key, value);
}

void WriteSettingInt(const std::string& key, int value) {
    WriteSetting(key, std::to_string(value));
}

}  // namespace sv
