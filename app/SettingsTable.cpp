/*
 * Holds one row per key of the main settings file and reads and writes those keys in the program's
 * settings file and section. A Setting's value is its row's index, which a compile-time check
 * enforces. Integers go through the same text path as decimal text. A global switch turns writes
 * into no-ops that still report success.
 */
#include "app/SettingsTable.h"

#include <array>
#include <cstdlib>

#include "app/Program.h"
#include "platform/files/Profile.h"

namespace sv {
namespace {

// Passed as a row's maxChars, this means a read returns the value at any length.
constexpr size_t kNoLimit = std::string::npos;
// Short text values are read into a buffer of 1,024 characters. The song list and the folder
// of the last selection have no limit: a cut list or path names files that do not exist.
constexpr size_t kTextLimit = 1023;

// Rows must follow the Setting enumeration; "totaltime" alone has a limit of 19 characters.
constexpr std::array kRows = {
    SettingRow{Setting::File, "file", SettingType::Text, "FUNK.MID", kNoLimit},
    SettingRow{Setting::Generator, "igen", SettingType::Integer, "0", kNoLimit},
    SettingRow{Setting::Channels1To8, "chan1-8", SettingType::Integer, "255", kNoLimit},
    SettingRow{Setting::Channels9To16, "chan9-16", SettingType::Integer, "253", kNoLimit},
    SettingRow{Setting::Port, "port", SettingType::Integer, "0", kNoLimit},
    SettingRow{Setting::ControlBar, "controlbar", SettingType::Integer, "1", kNoLimit},
    SettingRow{Setting::TotalTime, "totaltime", SettingType::Text, "", 19},
    SettingRow{Setting::FilePath, "filepath", SettingType::Text, "", kNoLimit},
    SettingRow{Setting::IdleRate, "idlerate", SettingType::Integer, "60", kNoLimit},
    SettingRow{Setting::SoundFont, "soundfont", SettingType::Text, "", kTextLimit},
    SettingRow{Setting::AudioDriver, "audiodriver", SettingType::Text, "", kTextLimit},
    SettingRow{Setting::MaxEvents, "maxevents", SettingType::Integer, "50000000", kNoLimit},
    SettingRow{Setting::MidiIn, "midiin", SettingType::Text, "", kTextLimit},
    SettingRow{Setting::Scale, "scale", SettingType::Text, "1", kTextLimit},
};

// The rows are in the order of the enumeration, so a setting is its own index.
constexpr bool RowsInEnumOrder() {
    // Runs at compile time through the static_assert, so a row out of place stops the build.
    for (size_t i = 0; i < kRows.size(); ++i) {
        if (static_cast<size_t>(kRows[i].setting) != i) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInEnumOrder(), "the settings table must list every setting in order");

bool settingsWritable = true;  // user-interface thread only

std::string DefaultText(const SettingRow& row) {
    // Only the song list's default becomes a full path in the install folder; every other default
    // is returned as written.
    if (row.setting == Setting::File) {
        return InstallFilePath(row.defaultValue);
    }
    return row.defaultValue;
}

}  // namespace

const SettingRow& SettingInfo(Setting setting) {
    // Indexes without a bounds check, relying on the rows being in enumeration order.
    return kRows[static_cast<size_t>(setting)];
}

const char* SettingKey(Setting setting) {
    return SettingInfo(setting).key;
}

std::string ReadTextSetting(Setting setting) {
    const SettingRow& row = SettingInfo(setting);
    const ProgramValues& program = Program();
    // A missing key reads as DefaultText, and the result is no longer than the row's maxChars.
    return ReadProfileString(program.settingsFile, program.settingsSection, row.key,
                             DefaultText(row), row.maxChars);
}

int ReadIntSetting(Setting setting) {
    // The row's default text is parsed with atoi; for "maxevents" that gives 50000000.
    return ReadIntSetting(setting, std::atoi(SettingInfo(setting).defaultValue));
}

int ReadIntSetting(Setting setting, int defaultValue) {
    const ProgramValues& program = Program();
    return ReadProfileInt(program.settingsFile, program.settingsSection, SettingKey(setting),
                          defaultValue);
}

void SetSettingsWritable(bool writable) {
    settingsWritable = writable;
}

bool WriteTextSetting(Setting setting, const std::string& value) {
    if (!settingsWritable) {
        // While writes are off, this reports success without writing, so callers see no failure
        // during a render.
        return true;
    }
    const ProgramValues& program = Program();
    return WriteProfileString(program.settingsFile, program.settingsSection, SettingKey(setting),
                              value);
}

bool WriteIntSetting(Setting setting, int value) {
    // Going through WriteTextSetting puts integer writes under the same writable switch.
    return WriteTextSetting(setting, std::to_string(value));
}

}  // namespace sv
