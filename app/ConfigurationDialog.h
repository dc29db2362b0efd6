// The main configuration dialog (template "CFGDLG", procedure MAINCFGDIALOG): the MIDI output
// device, the songs, the image generator, the channels that drive the graphics and the
// control bar. It edits the configuration block of AppState in place, stores its choices in
// the main settings file on OK, tells the player the channel mask and the drum mapping, and
// opens the colour dialog, the key command summary, the About dialog, the generator's
// parameter dialog and the help.
#pragma once

#include <cstdint>

#include "app/AppState.h"
#include "platform/window/Dialogs.h"

namespace sv {

// Control ids.
inline constexpr int kGeneratorListId = 100;
inline constexpr int kDeviceListId = 101;
inline constexpr int kSongComboId = 102;
inline constexpr int kSelectFilesId = 103;
inline constexpr int kFirstChannelBoxId = 104;  // 104..119: channels 1..16 draw
inline constexpr int kChannelListId = 120;
inline constexpr int kAboutButtonId = 122;
inline constexpr int kColoursButtonId = 124;
inline constexpr int kKeyCommandsButtonId = 125;
inline constexpr int kControlBarBoxId = 128;
inline constexpr int kSongLengthId = 148;
inline constexpr int kTotalTimeId = 149;
inline constexpr int kInputListId = 150;    // the MIDI inputs: where they listen, what they reach
inline constexpr int kLiveOnlyBoxId = 151;  // checked: the show runs on live input alone
inline constexpr int kConfigureButtonId = 200;
inline constexpr int kConfigHelpButtonId = 998;
inline constexpr uint32_t kConfigHelpContext = 1005;

inline constexpr const char* kNoOptionsText =
    "This Image Generator does not have configuration options...";
inline constexpr const char* kTooManyFilesText =
    "Too many files selected.  Please select fewer files.";

const DialogTemplate& ConfigurationDialogTemplate();

// The dialog procedure. Between opening and OK it changes songs, songCount and currentSong
// (on a file selection or a song choice) and restartRequested; everything else reaches
// AppState, the settings file and the player only on OK.
intptr_t MAINCFGDIALOG(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Runs the dialog over the main window: 1 after OK, 0 after Cancel, -1 when it cannot be
// shown (no display). User-interface thread only; one at a time.
intptr_t RunConfigurationDialog(AppState& state);

// What OK would take over from a dialog left as it opens, without showing it (--live): the
// generator, the device (with its drum mapping), the channel mask and the control bar from the
// main settings file. Writes nothing.
void ApplyStoredConfiguration(AppState& state);

}  // namespace sv
