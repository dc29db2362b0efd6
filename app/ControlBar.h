// The control bar: a small grey window of 4 x 8 labelled cells at the bottom of the screen,
// owned by the main window. The first two rows show the channels' track names and the
// selection; the last two are buttons. A click posts to the main window exactly the
// character or key-down message of the matching key command; holding the button repeats it.
//
// One bar per process, used from the user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Types.h"
#include "platform/draw/Gdi.h"

namespace sv {

// Creates the bar's window, hidden, owned by `owner`, centred one pixel above the bottom edge
// of the screen as it is now. Called once the generators are found. A bar made earlier for
// another owner is destroyed first.
void CreateControlBar(WindowHandle owner);
// Shows the bar above the owner and hands the keyboard back to the owner.
void ShowControlBar();
void HideControlBar();
// Redraws the whole bar, background first.
void RepaintControlBar();
// Labels the channel cells with the track names a scan of the song finds; a channel the song
// plays no notes on gets the empty label.
void SetChannelLabels(const std::string& songPath);
// Shows the channel selection; -1 (all bits) = all channels.
void SetHighlight(uint16_t mask);
// True when the mouse cursor is over the bar's rows (at or below its top edge; across the
// whole screen width). False before the bar exists.
bool CursorOverControlBar();
// Stops the bar's repeat timer and frees its font; its window goes away with its owner.
void CloseControlBar();

// --- the pieces below the window procedure, for tests ----------------------------------

// The bar's window, 0 before CreateControlBar.
WindowHandle ControlBarWindow();
// A left-button press at (x, y) in the bar's window (WM_LBUTTONDOWN): posts the cell's
// command to the owner, darkens a pressed function cell and arms the repeat (after 1,000 ms,
// then every 100 ms). The bar's repeat timer ticks call it with (-1, -1): the last press again.
void PressControlBarCell(int x, int y);
// The button's release (WM_LBUTTONUP): stops the repeat and lightens the pressed cell again.
// The window system grabs the mouse for the window a press went to, so the bar also sees a
// release away from it and a held button never repeats on after it is let go.
void ReleaseControlBarCell();
// The colour a cell's text is drawn in (cell 0..31).
Colour ControlBarCellColour(int cell);
// The exact text drawn in channel 0..15's cell: " " and the label cut or padded to 10.
std::string ControlBarCellText(int channel);

}  // namespace sv
