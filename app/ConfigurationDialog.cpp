/*
 * Runs the main configuration dialog. RunConfigurationDialog resets the single ConfigDialogState
 * and points it at the AppState; MAINCFGDIALOG then stores the window handle on WM_INITDIALOG, and
 * every later handler relies on both being set. Opening fills the generator, device, input,
 * channel and song controls from the settings file. OK writes the choices back to the settings
 * file, AppState and the player. Choices that need the show rebuilt (generator, device, song, live
 * mode, colours, generator parameters) set restartRequested instead of acting at once.
 * ApplyStoredConfiguration applies the same stored values without any window.
 */
#include "app/ConfigurationDialog.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "app/AboutDialog.h"
#include "app/ColourDialog.h"
#include "app/ConfigDialogState.h"
#include "app/DeviceList.h"
#include "app/KeySummaryDialog.h"
#include "app/LiveInput.h"
#include "app/Program.h"
#include "app/SettingsTable.h"
#include "app/SongList.h"
#include "imagelib/ImageExports.h"
#include "platform/files/DynamicLibrary.h"
#include "platform/midi/MidiIn.h"
#include "platform/midi/MidiOut.h"
#include "platform/window/Keyboard.h"
#include "platform/window/Window.h"
#include "player/Player.h"

namespace sv {
namespace {

constexpr const char* kHelpFileName = "SONOVIS.HLP";
// The one device that needs the drums moved to channel 16.
constexpr const char* kDrumMappedSynthesizer = "Voyetra Super Sapi";

// --- the generator's own configuration ------------------------------------------------

// The selected catalogue entry's library and its number there; false without a selection.
bool SelectedGenerator(const ConfigDialogState& dialogState, LibraryHandle* library,
                       int16_t* number) {
    // The list position maps to a library through generatorLibrary and to that library's own
    // number through generatorIndex. The bound is generatorCount, so no selection or a position
    // past the loaded generators gives false.
    const AppState& state = *dialogState.config;
    const int selected = ListGetCurSel(dialogState.dialog, kGeneratorListId);
    if (selected < 0 || selected >= state.generatorCount) {
        return false;
    }
    *library = state.libraries[state.generatorLibrary[selected]];
    *number = state.generatorIndex[selected];
    return true;
}

bool SelectedGeneratorCanConfigure(const ConfigDialogState& dialogState) {
    LibraryHandle library = 0;
    int16_t number = 0;
    if (!SelectedGenerator(dialogState, &library, &number)) {
        return false;
    }
    // A library without the Image_CanConfig export counts as having no options, as does a
    // generator whose answer for its number is 0.
    const auto canConfig =
        reinterpret_cast<ImageCanConfigFunction>(FindExport(library, "Image_CanConfig"));
    return canConfig != nullptr && canConfig(number) != 0;
}

void UpdateConfigureButton(const ConfigDialogState& dialogState) {
    EnableWindow(GetDlgItem(dialogState.dialog, kConfigureButtonId),
                 SelectedGeneratorCanConfigure(dialogState));
}

void ConfigureGenerator(ConfigDialogState& dialogState) {
    const WindowHandle dialog = dialogState.dialog;
    // Checking first means the user gets a message rather than nothing when the generator has no
    // options.
    if (!SelectedGeneratorCanConfigure(dialogState)) {
        PlainMessageBox(dialog, kNoOptionsText, "Configure", MB_OK);
        return;
    }
    LibraryHandle library = 0;
    int16_t number = 0;
    SelectedGenerator(dialogState, &library, &number);
    const auto config = reinterpret_cast<ImageConfigFunction>(FindExport(library, "Image_Config"));
    if (config == nullptr) {
        return;
    }
    // Channels without notes get a null name. For example, activeChannels 0x0005 sets names[0] and
    // names[2] only. The pointers point into channelNames, which nothing changes during the call.
    std::array<const char*, 16> names{};
    for (int k = 0; k < 16; ++k) {
        if ((dialogState.activeChannels >> k & 1) != 0) {
            names[k] = dialogState.channelNames[k].c_str();
        }
    }
    config(dialog, number, dialogState.activeChannels, names.data());
    // Set after every call to the generator's dialog, whatever it changed.
    dialogState.config->restartRequested = 1;
}

// --- opening ------------------------------------------------------------------------------

void FillGeneratorList(ConfigDialogState& dialogState) {
    const AppState& state = *dialogState.config;
    // Listing stops at the first null or empty name, or after kCatalogueSlots entries. Each line
    // reads like "03  -  name" and is cut to 127 characters.
    for (int i = 0; i < kCatalogueSlots && state.generatorNames[i] != nullptr &&
                    state.generatorNames[i][0] != '\0';
         ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%02d  -  %s", i + 1, state.generatorNames[i]);
        ListAddString(dialogState.dialog, kGeneratorListId, line);
    }
    // A stored value outside [0, catalogueSize) selects the first generator. The position kept in
    // initialGenerator is what OK compares against to decide on a restart.
    int generator = ReadIntSetting(Setting::Generator);
    if (generator < 0 || generator >= state.catalogueSize) {
        generator = 0;
    }
    ListSetCurSel(dialogState.dialog, kGeneratorListId, generator);
    dialogState.initialGenerator = generator;
}

void FillDeviceList(ConfigDialogState& dialogState) {
    for (const DeviceListEntry& entry : MidiDeviceList()) {
        // A negative device number marks the mapper entry. Its presence shifts list positions by
        // one against device numbers when OK converts them.
        if (entry.deviceNumber < 0) {
            dialogState.mapperListed = true;
        }
        ListAddString(dialogState.dialog, kDeviceListId, entry.name);
    }
    // A stored position beyond the list selects nothing; OK then takes the first entry.
    const int port = ReadIntSetting(Setting::Port);
    ListSetCurSel(dialogState.dialog, kDeviceListId, port);
    dialogState.initialPort = port;
}

// Where the inputs listen (what other programs connect to, the stream read) and, marked with
// "->" when the "midiin" setting connects to it, every port that can play into the show.
void FillInputList(WindowHandle dialog) {
    // Listening addresses come first, then the connectable ports.
    for (const std::string& input : LiveInputDescriptions()) {
        ListAddString(dialog, kInputListId, "Listening: " + input);
    }
    const std::string connected = ReadTextSetting(Setting::MidiIn);
    for (const MidiInPortInfo& port : ListMidiInPorts()) {
        // rfind(connected, 0) == 0 is a prefix test. With a "midiin" setting of "Synth", a port
        // named "Synth Port 1" is marked, as is one whose address equals "Synth" exactly.
        const bool named =
            !connected.empty() && (port.address == connected || port.name.rfind(connected, 0) == 0);
        ListAddString(dialog, kInputListId,
                      (named ? "-> " : "   ") + port.address + "  " + port.name);
    }
    // The explanation appears only when neither the listeners nor the ports gave a line.
    if (ListCount(dialog, kInputListId) == 0) {
        ListAddString(dialog, kInputListId,
                      "No MIDI input: no ALSA sequencer here; --midi-in PATH reads a device "
                      "or a named pipe");
    }
}

void CheckChannelBoxes(WindowHandle dialog) {
    // Each setting holds eight channels. Bit i of the low value checks channel i+1 and bit i of
    // the high value checks channel 9+i; a low value of 5 checks channels 1 and 3.
    const int low = ReadIntSetting(Setting::Channels1To8);
    const int high = ReadIntSetting(Setting::Channels9To16);
    for (int i = 0; i < 8; ++i) {
        CheckDlgButton(dialog, kFirstChannelBoxId + i, (low >> i & 1) != 0);
        CheckDlgButton(dialog, kFirstChannelBoxId + 8 + i, (high >> i & 1) != 0);
    }
    CheckDlgButton(dialog, kControlBarBoxId, ReadIntSetting(Setting::ControlBar) != 0);
}

void ReadSongs(ConfigDialogState& dialogState) {
    AppState& state = *dialogState.config;
    dialogState.fileList = ReadTextSetting(Setting::File);
    // The list is cut to kMaxSongs paths. Slots past the count are emptied so that no earlier song
    // stays behind them.
    const std::vector<std::string> paths = SplitFileList(dialogState.fileList, kMaxSongs);
    state.songCount = static_cast<int16_t>(paths.size());
    for (size_t i = 0; i < state.songs.size(); ++i) {
        state.songs[i] = i < paths.size() ? paths[i] : std::string();
    }
    // A list that shrank since the last song was chosen starts again at its first song.
    if (state.currentSong < 0 || state.currentSong >= state.songCount) {
        state.currentSong = 0;
    }
}

void OnInitDialog(ConfigDialogState& dialogState) {
    AppState& state = *dialogState.config;
    const WindowHandle dialog = dialogState.dialog;
    // Both flags start clear on each opening; only this opening's actions set them.
    state.restartRequested = 0;
    state.savePerSong = 0;
    dialogState.mapperListed = false;
    FillGeneratorList(dialogState);
    FillDeviceList(dialogState);
    FillInputList(dialog);
    CheckChannelBoxes(dialog);
    ReadSongs(dialogState);
    // The stored total spares reading every song each time the dialog opens.
    dialogState.totalTime = ReadTextSetting(Setting::TotalTime);
    // Without a stored total, every song is read once so that a total can be shown and saved on
    // OK.
    if (dialogState.totalTime.empty()) {
        FillSongList(dialogState, true);
    } else {
        FillSongList(dialogState, false);
        SetDlgItemText(dialog, kTotalTimeId, dialogState.totalTime);
    }
    // Selecting the song must follow ReadSongs, which brings currentSong into range.
    // ShowCurrentSong fills activeChannels and channelNames, which the generator and colour
    // dialogs use.
    ListSetCurSel(dialog, kSongComboId, state.currentSong);
    CheckDlgButton(dialog, kLiveOnlyBoxId, state.liveOnly);
    ShowCurrentSong(dialogState);
    UpdateConfigureButton(dialogState);
}

// --- OK -------------------------------------------------------------------------------------

// The player's drum mapping for device `device`: only an FM synthesizer of that one make
// needs it; a device whose capabilities cannot be read gets none.
void SetDrumMapping(int32_t device) {
    // A failed capability query leaves mapped false, so the player gets 0.
    MidiOutCaps caps;
    const bool mapped = QueryMidiDeviceCaps(device, &caps) == MMSYSERR_NOERROR &&
                        caps.technology == MOD_FMSYNTH &&
                        caps.productName.find(kDrumMappedSynthesizer) != std::string::npos;
    MP_MAPDRUMS(mapped ? 1 : 0);
}

// Bit i is set when box firstId+i is checked, mirroring how CheckChannelBoxes reads the stored
// bits.
int CheckedBits(WindowHandle dialog, int firstId) {
    int bits = 0;
    for (int i = 0; i < 8; ++i) {
        if (IsDlgButtonChecked(dialog, firstId + i)) {
            bits |= 1 << i;
        }
    }
    return bits;
}

// Takes the choices over; false when the settings file could not be written.
bool OnOk(ConfigDialogState& dialogState) {
    AppState& state = *dialogState.config;
    const WindowHandle dialog = dialogState.dialog;
    // Holding Ctrl while pressing OK asks for the choices to be saved for the song as well.
    if (IsKeyDown(VK_CONTROL)) {
        state.savePerSong = 1;
    }
    bool written = true;
    int generator = ListGetCurSel(dialog, kGeneratorListId);
    if (generator < 0) {
        generator = 0;  // an empty catalogue
    }
    if (generator != dialogState.initialGenerator) {
        state.restartRequested = 1;
    }
    // The write stands left of &&, so it is tried even after an earlier write failed, while
    // written keeps any failure.
    written = WriteIntSetting(Setting::Generator, generator) && written;
    state.currentGenerator = static_cast<int16_t>(generator);

    int position = ListGetCurSel(dialog, kDeviceListId);
    if (position < 0) {
        position = 0;
    }
    if (position != dialogState.initialPort) {
        state.restartRequested = 1;
    }
    written = WriteIntSetting(Setting::Port, position) && written;
    // The settings keep the list position; the player wants the device number.
    const int32_t device = dialogState.mapperListed ? position - 1 : position;
    SetDrumMapping(device);
    state.port = static_cast<int16_t>(device);

    const int low = CheckedBits(dialog, kFirstChannelBoxId);
    const int high = CheckedBits(dialog, kFirstChannelBoxId + 8);
    written = WriteIntSetting(Setting::Channels1To8, low) && written;
    written = WriteIntSetting(Setting::Channels9To16, high) && written;
    const int controlBar = IsDlgButtonChecked(dialog, kControlBarBoxId) ? 1 : 0;
    written = WriteIntSetting(Setting::ControlBar, controlBar) && written;
    state.controlBarVisible = static_cast<int16_t>(controlBar);
    // Channels 1 to 8 fill the low byte. A low value of 0x03 with a high value of 0x80 gives
    // 0x8003, which is channels 1, 2 and 16.
    state.channelMask = static_cast<uint16_t>(low | high << 8);
    MP_CHANNELMASK(state.channelMask);
    const bool liveOnly = IsDlgButtonChecked(dialog, kLiveOnlyBoxId);
    if (liveOnly != state.liveOnly) {
        state.restartRequested = 1;  // from a song to the live show or back
    }
    state.liveOnly = liveOnly;
    written = WriteTextSetting(Setting::File, dialogState.fileList) && written;
    written = WriteTextSetting(Setting::TotalTime, dialogState.totalTime) && written;
    // Closes any help window that OpenHelp opened from this dialog.
    WinHelp(dialog, InstallFilePath(kHelpFileName), HELP_QUIT, 0);
    return written;
}

void ReportUnsavedSettings(WindowHandle dialog) {
    DialogMessageBox(dialog,
                     "The choices could not be saved in " + Program().settingsFile +
                         ". They hold until the program ends; check that the folder can be "
                         "written.",
                     "Error", MB_OK);
}

void OpenHelp(WindowHandle dialog) {
    const std::string path = InstallFilePath(kHelpFileName);
    if (!WinHelp(dialog, path, HELP_CONTEXT, kConfigHelpContext)) {
        DialogMessageBox(dialog, "The help file " + path + " cannot be found.", "Help", MB_OK);
    }
}

// --- commands -------------------------------------------------------------------------------

intptr_t OnCommand(ConfigDialogState& dialogState, int id, uint32_t code) {
    AppState& state = *dialogState.config;
    const WindowHandle dialog = dialogState.dialog;
    switch (id) {
        case kGeneratorListId:
            if (code != LBN_SELCHANGE) {
                return 0;
            }
            UpdateConfigureButton(dialogState);
            return 1;
        case kSongComboId:
            if (code != CBN_SELCHANGE) {
                return 0;
            }
            // The combo box position is the song's index in songs, as FillSongList adds them in
            // order.
            state.currentSong = static_cast<int16_t>(ListGetCurSel(dialog, kSongComboId));
            state.restartRequested = 1;
            CheckDlgButton(dialog, kLiveOnlyBoxId, false);  // a song chosen is a song to play
            ShowCurrentSong(dialogState);
            return 1;
        case kSelectFilesId:
            SelectFiles(dialogState);
            return 1;
        case kAboutButtonId:
            RunAboutDialog(dialog);
            return 1;
        case kColoursButtonId:
            // Only a nonzero result from the colour dialog asks for a restart.
            if (RunColourDialog(dialog, dialogState.activeChannels, dialogState.channelNames) !=
                0) {
                state.restartRequested = 1;
            }
            return 1;
        case kKeyCommandsButtonId:
            RunKeySummaryDialog(dialog);
            return 1;
        case kConfigureButtonId:
            ConfigureGenerator(dialogState);
            return 1;
        case kConfigHelpButtonId:
            OpenHelp(dialog);
            return 1;
        case IDOK:
            // The dialog still closes with 1 when saving fails, and the choices already taken into
            // AppState remain in effect.
            if (!OnOk(dialogState)) {
                ReportUnsavedSettings(dialog);
            }
            EndDialog(dialog, 1);
            return 1;
        case IDCANCEL:
            // Cancel closes the help window but writes nothing. Any song or restart changes made
            // while the dialog was open stay in AppState.
            WinHelp(dialog, InstallFilePath(kHelpFileName), HELP_QUIT, 0);
            EndDialog(dialog, 0);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

ConfigDialogState& CurrentConfigDialog() {
    // A function-local static, so the dialog procedure and the song code share one state. Only one
    // dialog can use it at a time.
    static ConfigDialogState current;
    return current;
}

// wParam carries the control id and lParam the notification code, as OnCommand reads them.
intptr_t MAINCFGDIALOG(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    ConfigDialogState& dialogState = CurrentConfigDialog();
    switch (message) {
        case WM_INITDIALOG:
            dialogState.dialog = dialog;
            OnInitDialog(dialogState);
            return 1;
        case WM_COMMAND:
            return OnCommand(dialogState, static_cast<int>(wParam), static_cast<uint32_t>(lParam));
        case WM_DESTROY:
            EndDialog(dialog, 0);
            return 1;
        default:
            return 0;
    }
}

// Mirrors OK for a dialog left as it opened. A stored generator out of range becomes 0.
void ApplyStoredConfiguration(AppState& state) {
    int generator = ReadIntSetting(Setting::Generator);
    if (generator < 0 || generator >= state.catalogueSize) {
        generator = 0;
    }
    state.currentGenerator = static_cast<int16_t>(generator);
    const std::vector<DeviceListEntry> devices = MidiDeviceList();
    const int position = ReadIntSetting(Setting::Port);
    // Here the device number comes from the list entry itself rather than from position
    // arithmetic; an empty device list gives device 0.
    const bool listed = position >= 0 && static_cast<size_t>(position) < devices.size();
    // As OK takes a position beyond the list: the first entry.
    const int32_t device = devices.empty() ? 0 : devices[listed ? position : 0].deviceNumber;
    SetDrumMapping(device);
    state.port = static_cast<int16_t>(device);
    // Only the low eight bits of each stored value count toward the mask.
    const int low = ReadIntSetting(Setting::Channels1To8) & 0xFF;
    const int high = ReadIntSetting(Setting::Channels9To16) & 0xFF;
    state.channelMask = static_cast<uint16_t>(low | high << 8);
    MP_CHANNELMASK(state.channelMask);
    state.controlBarVisible = static_cast<int16_t>(ReadIntSetting(Setting::ControlBar) != 0);
}

intptr_t RunConfigurationDialog(AppState& state) {
    // A fresh state each time means nothing from an earlier opening, such as mapperListed or
    // channel names, carries over.
    CurrentConfigDialog() = ConfigDialogState{};
    CurrentConfigDialog().config = &state;
    return RunDialog(ConfigurationDialogTemplate(), state.hwnd, MAINCFGDIALOG);
}

}  // namespace sv
