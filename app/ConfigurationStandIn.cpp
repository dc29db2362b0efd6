/*
 * Runs a smaller configuration dialog with only the song list and the image generator list. Its
 * state lives in the StandInState returned by Current(), which RunConfigurationDialog resets with
 * the AppState before the dialog opens. Opening reads the songs and generator from the settings
 * file; a song choice or file selection updates AppState and asks for a restart at once. OK stores
 * the generator and the song list, sets the output port to -1 with drum mapping off, and rebuilds
 * the channel mask from the stored channel settings.
 */
#include "app/ConfigurationStandIn.h"
#include "app/SettingsTable.h"

#include <cstdio>
#include <vector>

#include "app/Program.h"
#include "app/SongList.h"
#include "platform/window/Window.h"
#include "player/Player.h"

namespace sv {
namespace {

// The same control ids that ConfigurationDialog.h gives these controls.
constexpr int kGeneratorListId = 100;
constexpr int kSongComboId = 102;
constexpr int kSelectFilesId = 103;

// songs holds the paths separately from AppState; they fill the combo box and are what OK writes
// as the file list.
struct StandInState {
    AppState* state = nullptr;
    int16_t initialGenerator = 0;
    std::vector<std::string> songs;
};

StandInState& Current() {
    static StandInState current;
    return current;
}

std::string FileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies songs into songs[0..n) and sets the count to n.
void ApplySongs(AppState& state, const std::vector<std::string>& songs) {
    state.songCount = static_cast<int16_t>(songs.size());
    for (size_t i = 0; i < songs.size(); ++i) {
        state.songs[i] = songs[i];
    }
}

void FillSongCombo(WindowHandle dialog) {
    StandInState& current = Current();
    ListReset(dialog, kSongComboId);
    for (const std::string& song : current.songs) {
        ListAddString(dialog, kSongComboId, FileNameOf(song));
    }
    // The selection follows currentSong, which OnInit and SelectFiles bring into the list's range
    // first.
    ListSetCurSel(dialog, kSongComboId, current.state->currentSong);
}

void OnInit(WindowHandle dialog) {
    StandInState& current = Current();
    AppState& state = *current.state;
    state.restartRequested = 0;
    state.savePerSong = 0;
    // Listing stops at the first null or empty generator name.
    for (int i = 0; state.generatorNames[i] != nullptr && state.generatorNames[i][0] != '\0'; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%02d  -  %s", i + 1, state.generatorNames[i]);
        ListAddString(dialog, kGeneratorListId, line);
    }
    // A stored generator outside [0, catalogueSize) falls back to 0, and initialGenerator keeps it
    // for OK's restart check.
    int generator = ReadIntSetting(Setting::Generator);
    if (generator < 0 || generator >= state.catalogueSize) {
        generator = 0;
    }
    current.initialGenerator = static_cast<int16_t>(generator);
    ListSetCurSel(dialog, kGeneratorListId, generator);

    current.songs = SplitFileList(ReadTextSetting(Setting::File), kMaxSongs);
    ApplySongs(state, current.songs);
    // A current song past the end of a shorter list starts again at the first song.
    if (state.currentSong >= state.songCount) {
        state.currentSong = 0;
    }
    FillSongCombo(dialog);
}

void SelectFiles(WindowHandle dialog) {
    StandInState& current = Current();
    OpenFileRequest request;
    request.owner = dialog;
    request.filterName = "Midi Files (*.MID)";
    request.filterPattern = "*.mid";
    request.title = "Select MIDI File(s)";
    request.initialDirectory = ReadTextSetting(Setting::FilePath);
    request.multiSelect = true;
    std::vector<std::string> paths;
    if (!GetOpenFileNames(request, &paths)) {
        // A selection too large for the name buffer gets a message; a plain cancel returns
        // quietly.
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
            DialogMessageBox(dialog, "Too many files selected.  Please select fewer files.",
                             "Error", MB_OK);
        }
        return;
    }
    // The first kMaxSongs names are kept and the rest dropped, with a message.
    if (paths.size() > kMaxSongs) {
        paths.resize(kMaxSongs);
        DialogMessageBox(dialog, "Too many files selected.  Please select fewer files.", "Error",
                         MB_OK);
    }
    if (paths.empty()) {
        return;
    }
    const std::string& first = paths.front();
    // The folder of the first name is remembered for the next selection.
    WriteTextSetting(Setting::FilePath, first.substr(0, first.find_last_of('/')));
    current.songs = paths;
    ApplySongs(*current.state, paths);
    current.state->currentSong = 0;
    // New songs mean the show must be rebuilt with the first of them.
    current.state->restartRequested = 1;
    FillSongCombo(dialog);
}

void OnOk(WindowHandle dialog) {
    StandInState& current = Current();
    AppState& state = *current.state;
    int generator = ListGetCurSel(dialog, kGeneratorListId);
    if (generator < 0) {
        generator = 0;
    }
    if (generator != current.initialGenerator) {
        state.restartRequested = 1;
    }
    WriteIntSetting(Setting::Generator, generator);
    state.currentGenerator = static_cast<int16_t>(generator);
    // The full dialog lets the user choose the device and the channels; until then the show
    // uses the mapper (the built-in synthesizer) and the stored or default channel choice.
    state.port = -1;
    MP_MAPDRUMS(0);
    const int low = ReadIntSetting(Setting::Channels1To8);
    const int high = ReadIntSetting(Setting::Channels9To16);
    // Only the low eight bits of each setting count. Low 0x01 with high 0x01 gives 0x0101, which
    // is channels 1 and 9.
    state.channelMask = static_cast<uint16_t>((low & 0xFF) | (high & 0xFF) << 8);
    MP_CHANNELMASK(state.channelMask);
    // Only the generator and the file list are written here; the channel settings are only read.
    WriteTextSetting(Setting::File, JoinFileList(current.songs));
}

}  // namespace

const DialogTemplate& ConfigurationDialogTemplate() {
    static const DialogTemplate dialog{
        "CFGDLG",
        "SONOVIS Configuration",
        240,
        190,
        {
            {-1, ControlKind::Static, "Files Selected / Current File:", 10, 8, 220, 9, CS_CENTER},
            {kSongComboId, ControlKind::ComboBox, "", 10, 19, 160, 80, 0},
            {kSelectFilesId, ControlKind::PushButton, "Select &File(s)", 175, 18, 55, 14, 0},
            {-1, ControlKind::Static, "Graphic &Image Generators:", 10, 40, 220, 9, CS_CENTER},
            {kGeneratorListId, ControlKind::ListBox, "", 10, 51, 220, 110, CS_VSCROLL},
            {IDOK, ControlKind::PushButton, "&OK", 60, 168, 50, 14, CS_DEFAULT},
            {IDCANCEL, ControlKind::PushButton, "&Cancel", 130, 168, 50, 14, 0},
        }};
    return dialog;
}

intptr_t CONFIGSTANDINDIALOG(WindowHandle dialog, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInit(dialog);
            return 1;
        case WM_COMMAND:
            switch (static_cast<int>(wParam)) {
                case kSongComboId:
                    // Only a selection change in the song combo box sets the current song and asks
                    // for a restart.
                    if (static_cast<uint32_t>(lParam) == CBN_SELCHANGE) {
                        Current().state->currentSong =
                            static_cast<int16_t>(ListGetCurSel(dialog, kSongComboId));
                        Current().state->restartRequested = 1;
                        return 1;
                    }
                    return 0;
                case kSelectFilesId:
                    SelectFiles(dialog);
                    return 1;
                case IDOK:
                    OnOk(dialog);
                    EndDialog(dialog, 1);
                    return 1;
                case IDCANCEL:
                    EndDialog(dialog, 0);
                    return 1;
                default:
                    return 0;
            }
        case WM_DESTROY:
            EndDialog(dialog, 0);
            return 1;
        default:
            return 0;
    }
}

intptr_t RunConfigurationDialog(AppState& state) {
    // Each run starts from the AppState alone, with no songs or generator left from an earlier
    // opening.
    Current() = StandInState{&state, 0, {}};
    return RunDialog(ConfigurationDialogTemplate(), state.hwnd, CONFIGSTANDINDIALOG);
}

}  // namespace sv
