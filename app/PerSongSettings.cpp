#include "app/PerSongSettings.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/ColourSettings.h"
#include "app/Program.h"
#include "app/SettingsTable.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/window/Dialogs.h"
#include "player/Player.h"

namespace sv {
namespace {

constexpr size_t kExtensionLength = 4;  // ".mid", ".ini", ".mkp"

// Where ".mid" first occurs in `path`, in any case; npos when nowhere.
size_t FindMidExtension(const std::string& path) {
    for (size_t i = 0; i + kExtensionLength <= path.size(); ++i) {
        if (path[i] == '.' && std::tolower(static_cast<unsigned char>(path[i + 1])) == 'm' &&
            std::tolower(static_cast<unsigned char>(path[i + 2])) == 'i' &&
            std::tolower(static_cast<unsigned char>(path[i + 3])) == 'd') {
            return i;
        }
    }
    return std::string::npos;
}

// `extension` with each letter in the case of the letter of `found` it replaces.
std::string InCaseOf(const std::string& found, const std::string& extension) {
    std::string result = extension;
    for (size_t i = 0; i < result.size() && i < found.size(); ++i) {
        const auto letter = static_cast<unsigned char>(result[i]);
        const bool upper = std::isupper(static_cast<unsigned char>(found[i])) != 0;
        result[i] = static_cast<char>(upper ? std::toupper(letter) : std::tolower(letter));
    }
    return result;
}

bool WritePerSongInt(const std::string& file, Setting setting, int value) {
    return WriteProfileString(file, Program().settingsSection, SettingKey(setting),
                              std::to_string(value));
}

int ReadPerSongInt(const std::string& file, Setting setting, int defaultValue) {
    return ReadProfileInt(file, Program().settingsSection, SettingKey(setting), defaultValue);
}

void ReportNotSaved(const AppState& state, const std::string& name) {
    std::string text;
    if (name.empty()) {
        text = "Only a song whose file name holds \".mid\" can keep settings of its own; " +
               state.songs[state.currentSong] + " cannot.";
    } else {
        text = "The song's own settings could not be saved in " + name +
               ". Check that its folder can be written.";
    }
    DialogMessageBox(state.hwnd, text, "Error", MB_OK);
}

}  // namespace

std::string PerSongFileName(const std::string& songPath, const std::string& extension) {
    const size_t at = FindMidExtension(songPath);
    if (at == std::string::npos) {
        return {};
    }
    return songPath.substr(0, at) + InCaseOf(songPath.substr(at, kExtensionLength), extension);
}

std::string PerSongFileName(const AppState& state, const std::string& extension) {
    if (state.currentSong < 0 || state.currentSong >= kMaxSongs) {
        return {};
    }
    return PerSongFileName(state.songs[state.currentSong], extension);
}

CopyResult CopySettingsFile(const std::string& source, const std::string& target) {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        return CopyResult::SourceUnreadable;
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        return CopyResult::SourceUnreadable;
    }
    return WriteFileAtomically(target, content.str()) ? CopyResult::Copied
                                                      : CopyResult::TargetUnwritable;
}

bool SavePerSongSettings(AppState& state) {
    const std::string name = PerSongFileName(state, kPerSongSettingsExtension);
    if (name.empty()) {
        ReportNotSaved(state, name);
        return false;
    }
    // A missing image.ini is no failure: the song's file then holds only the keys below, and
    // the generators use their defaults for the rest, as they do now.
    bool saved = CopySettingsFile(ImageIniFile(), name) != CopyResult::TargetUnwritable;
    saved = saved && WritePerSongInt(name, Setting::Generator, state.currentGenerator);
    for (Setting channels : {Setting::Channels1To8, Setting::Channels9To16}) {
        saved = saved && WritePerSongInt(name, channels, ReadIntSetting(channels, 0));
    }
    if (!saved) {
        ReportNotSaved(state, name);
    }
    return saved;
}

void LoadPerSongSettings(AppState& state) {
    const std::string name = PerSongFileName(state, kPerSongSettingsExtension);
    if (name.empty() || !FileExists(name)) {
        return;
    }
    const std::string imageSettings = ImageIniFile();
    if (CopySettingsFile(name, imageSettings) != CopyResult::Copied) {
        // The song still plays, with the current colours and parameters; a message box at
        // every start of the song would stop the show each time.
        std::cerr << "sonovis: cannot copy the song's own settings " << name << " to "
                  << imageSettings << "; the song plays with the current colours\n";
    }
    int generator = ReadPerSongInt(name, Setting::Generator, 0);
    // A file saved while more generators were installed must not bind a missing one.
    if (generator < 0 || generator >= state.generatorCount) {
        generator = 0;
    }
    if (state.chosenGenerator >= 0) {
        generator = state.chosenGenerator;
    }
    state.currentGenerator = static_cast<int16_t>(generator);
    WriteIntSetting(Setting::Generator, generator);
    const int low = ReadPerSongInt(name, Setting::Channels1To8, 0) & 0xFF;
    const int high = ReadPerSongInt(name, Setting::Channels9To16, 0) & 0xFF;
    state.channelMask = static_cast<uint16_t>(low | high << 8);
    MP_CHANNELMASK(state.channelMask);
    WriteIntSetting(Setting::Channels1To8, low);
    WriteIntSetting(Setting::Channels9To16, high);
}

bool DeletePerSongSettings(AppState& state) {
    // The render plays with the user's files and leaves them as they are.
    if (state.offline) {
        return true;
    }
    const std::string name = PerSongFileName(state, kPerSongSettingsExtension);
    if (name.empty() || !FileExists(name)) {
        return true;
    }
    return std::remove(name.c_str()) == 0;
}

}  // namespace sv
