// The control bar: a small grey window of 4 x 8 labelled cells at the bottom of the screen,
// owned by the main window. The first two rows show the channels' track names and the
// selection; the last two are buttons. A click posts to the main window exactly the
// character or key-down message of the matching key command; holding the button repeats it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Types.h"

namespace sv {

// Creates the bar's window, hidden, owned by `owner`. Called once the generators are found.
void CreateControlBar(WindowHandle owner);
void ShowControlBar();
void HideControlBar();
void RepaintControlBar();
// Labels the channel cells with the track names a scan of the song finds.
void SetChannelLabels(const std::string& songPath);
// Shows the channel selection; -1 (all bits) = all channels.
void SetHighlight(uint16_t mask);
// True when the mouse cursor is over the bar's rows.
bool CursorOverControlBar();
// Stops the bar's repeat timer and lets its window go.
void CloseControlBar();

}  // namespace sv
