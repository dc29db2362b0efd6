// The colour configuration dialog (template "COLOR_CFG"): which of the 21 colours each MIDI
// channel is drawn in, and whether the generators shuffle them. Reads and writes section
// "Colors" of image.ini.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/Types.h"

namespace sv {

// Runs the dialog modally over `owner` (the configuration dialog). `activeChannels` has bit k
// set when channel k+1 has notes in the current song; `channelNames` names each channel's
// track. Returns 1 after OK (the colours were written), 0 otherwise. User-interface thread.
intptr_t RunColourDialog(WindowHandle owner, uint16_t activeChannels,
                         const std::array<std::string, 16>& channelNames);

}  // namespace sv
