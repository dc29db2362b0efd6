// The colour configuration dialog (template "COLOR_CFG"): which of the 21 colours each MIDI
// channel is drawn in, and whether the generators shuffle them. Reads and writes section
// "Colors" of image.ini.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/Types.h"
#include "platform/window/Dialogs.h"

namespace sv {

// Control ids of the template.
inline constexpr int kColourChannelButtonId = 130;  // + k for channel k+1 (130..145)
inline constexpr int kColourSwatchesId = 146;
inline constexpr int kColourRandomId = 147;
inline constexpr int kColourHelpId = 998;
// The help topic of the "&Help" button.
inline constexpr uint32_t kColourHelpContext = 1022;

const DialogTemplate& ColourDialogTemplate();

// The dialog procedure; it works on the channels and names given to RunColourDialog.
intptr_t COLORCFGDIALOG(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Runs the dialog modally over `owner` (the configuration dialog). `activeChannels` has bit k
// set when channel k+1 has notes in the current song; `channelNames` names each channel's
// track (raw bytes as the song holds them). Returns 1 after OK (the colours were written; a
// file that could not be written has been reported to the user), 0 otherwise. User-interface
// thread.
intptr_t RunColourDialog(WindowHandle owner, uint16_t activeChannels,
                         const std::array<std::string, 16>& channelNames);

}  // namespace sv
