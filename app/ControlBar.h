// The control bar: a small window of labelled cells at the bottom of the screen that shows
// the channels' track names and posts key commands on a click.
#pragma once

#include <cstdint>
#include <string>

namespace sv {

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
