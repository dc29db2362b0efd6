// The control bar's layout and its cells' commands: where each of the 4 x 8 cells lies, what
// it says and which message a click on it posts to the main window. Plain data and arithmetic,
// no window: the bar's window (ControlBar.cpp) draws and hit-tests with these.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Types.h"

namespace sv {

inline constexpr int kBarWidth = 640;
inline constexpr int kBarHeight = 51;
inline constexpr int kBarColumns = 8;
inline constexpr int kBarRows = 4;
inline constexpr int kBarCells = kBarColumns * kBarRows;
// Eleven ninetieths of the width, in integer steps: 77. Eight columns span 616 pixels; the
// strip to their right belongs to no cell.
inline constexpr int kCellWidth = kBarWidth / 90 * 11;
// The grid and the hit-test use 13-pixel rows; the texts start every 12 pixels, so a bold
// 14-pixel font still fits four rows into 51 pixels.
inline constexpr int kRowPitch = 13;
inline constexpr int kTextRowPitch = 12;
// The cell that selects all channels, and where the function buttons start after it.
inline constexpr int kAllChannelsCell = 16;
inline constexpr int kMenuCell = 24;  // " F1(menu)": releases itself before it posts

// The cell (row * 8 + column) under (x, y) in the bar's window, or nothing for the strip
// right of the last column and for points outside the four rows.
std::optional<int> CellAt(int x, int y);

// The fixed caption of a function cell 16..31 (the channel cells 0..15 carry labels instead;
// they give the empty text).
std::string CellCaption(int cell);

// The message a click on `cell` (0..31) posts to the main window: a character or a key-down, with
// the lParam the main window's handlers read (never 0, so it counts as a real keystroke).
struct CellCommand {
    uint32_t message = WM_CHAR;
    uintptr_t wParam = 0;
    intptr_t lParam = 1;
};
CellCommand CommandFor(int cell);

// A channel cell's text: a blank, then the UTF-8 track name cut or padded with blanks to exactly
// ten characters (characters, not bytes, so a name is never cut inside one).
std::string ChannelCellText(const std::string& utf8Name);

}  // namespace sv
