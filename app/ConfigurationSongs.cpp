// The songs of the configuration dialog: the list, the current song's channels and length, and
// the file selection.
#include <cstdio>
#include <string>
#include <vector>

#include "app/ConfigDialogState.h"
#include "app/ConfigurationDialog.h"
#include "app/PerSongSettings.h"
#include "app/SettingsTable.h"
#include "app/SongList.h"
#include "app/SongScan.h"
#include "platform/files/Paths.h"
#include "platform/window/Dialogs.h"

namespace sv {
namespace {

// What a song that cannot be read shows as its length: it has none.
constexpr const char* kUnknownLength = "--:--";

// A path without '/' is all file name.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A path without '/' has an empty directory.
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// An empty name from PerSongFileName means no such file is looked for.
bool HasPerSongFile(const std::string& path, const char* extension) {
    const std::string name = PerSongFileName(path, extension);
    return !name.empty() && FileExists(name);
}

// Slots past the new count are emptied so no earlier song remains behind them.
void SetSongs(AppState& state, const std::vector<std::string>& paths) {
    state.songCount = static_cast<int16_t>(paths.size());
    for (size_t i = 0; i < state.songs.size(); ++i) {
        state.songs[i] = i < paths.size() ? paths[i] : std::string();
    }
}

// Reads every song and adds up the lengths of those that can be read.
int32_t ScanTotalLength(const ConfigDialogState& dialogState) {
    const AppState& state = *dialogState.config;
    ProgressScope progress(dialogState.dialog, "Reading the selected songs...", state.songCount);
    int32_t total = 0;
    // The progress moves before each song is read and reaches songCount at the end. A song for
    // which Scan does not return 0 adds nothing to the total.
    for (int i = 0; i < state.songCount; ++i) {
        progress.Step(i);
        ScanResult result;
        if (Scan(state.songs[i], result) == 0) {
            total += result.length;
        }
    }
    progress.Step(state.songCount);
    return total;
}

}  // namespace

// For example, "/music/a.mid" with both files reads "a.mid * ^".
std::string SongEntryText(const std::string& path) {
    std::string text = FileNameOf(path);
    if (HasPerSongFile(path, kPerSongSettingsExtension)) {
        text += " *";
    }
    if (HasPerSongFile(path, kPerSongKeystrokesExtension)) {
        text += " ^";
    }
    return text;
}

void FillSongList(ConfigDialogState& dialogState, bool scan) {
    const AppState& state = *dialogState.config;
    const WindowHandle dialog = dialogState.dialog;
    // The combo box is rebuilt in songs order, so its positions match song indexes. totalTime
    // changes only when scan is true.
    ListReset(dialog, kSongComboId);
    for (int i = 0; i < state.songCount; ++i) {
        ListAddString(dialog, kSongComboId, SongEntryText(state.songs[i]));
    }
    if (scan) {
        dialogState.totalTime = LengthText(ScanTotalLength(dialogState));
        SetDlgItemText(dialog, kTotalTimeId, dialogState.totalTime);
    }
}

void ShowCurrentSong(ConfigDialogState& dialogState) {
    const AppState& state = *dialogState.config;
    const WindowHandle dialog = dialogState.dialog;
    ScanResult result;
    const bool current = state.currentSong >= 0 && state.currentSong < state.songCount;
    // Without a current song or a successful read, the length shows as unknown.
    const bool read = current && Scan(state.songs[state.currentSong], result) == 0;
    SetDlgItemText(dialog, kSongLengthId, read ? LengthText(result.length) : kUnknownLength);
    ListReset(dialog, kChannelListId);
    dialogState.activeChannels = 0;
    for (int k = 0; k < 16; ++k) {
        const TrackNameRecord& record = result.records[k];
        // A record with channel -1 has no notes; its name is cleared so no name from an earlier
        // song remains.
        if (record.channel == -1) {
            dialogState.channelNames[k].clear();
            continue;
        }
        char line[kTrackNameSize + 16];
        // A line reads like "05  -  Piano" for channel 5.
        std::snprintf(line, sizeof line, "%02d  -  %s", k + 1, record.name);
        ListAddString(dialog, kChannelListId, line);
        dialogState.activeChannels |= static_cast<uint16_t>(1u << k);
        dialogState.channelNames[k] = record.name;
    }
}

void SelectFiles(ConfigDialogState& dialogState) {
    AppState& state = *dialogState.config;
    const WindowHandle dialog = dialogState.dialog;
    OpenFileRequest request;
    request.owner = dialog;
    request.filterName = "Midi Files (*.MID)";
    request.filterPattern = "*.mid";
    request.title = "Select MIDI File(s)";
    request.initialDirectory = ReadTextSetting(Setting::FilePath);
    request.multiSelect = true;
    request.resultLimit = kNoResultLimit;  // any number of names fits; the count is held below
    std::vector<std::string> paths;
    if (!GetOpenFileNames(request, &paths) || paths.empty()) {
        return;  // cancelled: the song list stays as it was
    }
    // The first kMaxSongs names are kept and the rest dropped, with a message.
    if (paths.size() > static_cast<size_t>(kMaxSongs)) {
        paths.resize(kMaxSongs);
        DialogMessageBox(dialog, kTooManyFilesText, "Error", MB_OK);
    }
    // The file dialog chooses within one folder.
    WriteTextSetting(Setting::FilePath, DirectoryOf(paths.front()));
    SetSongs(state, paths);
    dialogState.fileList = JoinFileList(paths);
    FillSongList(dialogState, true);
    // The first song becomes current, both in the combo box and in AppState.
    ListSetCurSel(dialog, kSongComboId, 0);
    state.currentSong = 0;
    CheckDlgButton(dialog, kLiveOnlyBoxId, false);  // new songs are chosen to be played
    state.restartRequested = 1;
    ShowCurrentSong(dialogState);
}

}  // namespace sv
