#include "app/ControlBarCells.h"

#include "app/ChannelLabel.h"

namespace sv {
namespace {

constexpr std::array<const char*, 16> kCaptions = {
    " = (all)",    " F2(mix)",    " F3(slow)",   " F4(fast)", " F5(small)", " F6(large)",
    " F7(shrink)", " F8(expand)", " F1(menu)",   " p (play)", " s (stop)",  " r (rewind)",
    " m (mute)",   " n (next)",   " c (colors)", " q (quit)"};

// The keys of the last row after " F1(menu)".
constexpr std::array<char, 7> kButtonCharacters = {'p', 's', 'r', 'm', 'n', 'c', 'q'};

// Channel cells post the digit the keyboard uses for that channel. Channels 11..16 have no
// key of their own: they post "1".."6" with lParam -1, which the character handler reads as
// the channel ten higher (the keyboard says the same with Space held).
CellCommand ChannelCommand(int channel) {
    if (channel < 9) {
        return {WM_CHAR, static_cast<uintptr_t>('1' + channel), 1};
    }
    if (channel == 9) {
        return {WM_CHAR, '0', 1};
    }
    return {WM_CHAR, static_cast<uintptr_t>('1' + channel - 10), -1};
}

}  // namespace

std::optional<int> CellAt(int x, int y) {
    if (x < 0 || y < 0) {
        return std::nullopt;
    }
    const int column = x / kCellWidth;
    const int row = y / kRowPitch;
    if (column >= kBarColumns || row >= kBarRows) {
        return std::nullopt;
    }
    return row * kBarColumns + column;
}

std::string CellCaption(int cell) {
    if (cell < kAllChannelsCell || cell >= kBarCells) {
        return std::string();
    }
    return kCaptions[static_cast<size_t>(cell - kAllChannelsCell)];
}

CellCommand CommandFor(int cell) {
    if (cell < kAllChannelsCell) {
        return ChannelCommand(cell);
    }
    if (cell == kAllChannelsCell) {
        return {WM_CHAR, '=', 1};
    }
    if (cell < kMenuCell) {  // F2..F8
        return {WM_KEYDOWN, static_cast<uintptr_t>(VK_F1 + cell - kAllChannelsCell), 1};
    }
    if (cell == kMenuCell) {
        return {WM_KEYDOWN, VK_F1, 1};
    }
    return {WM_CHAR, static_cast<uintptr_t>(kButtonCharacters[static_cast<size_t>(cell - 25)]), 1};
}

std::string ChannelCellText(const std::string& utf8Name) {
    // Appended, not `" " + name`: GCC 12 at -O3 reports a false overlap for that form.
    std::string text(1, ' ');
    text.append(FitToCharacters(utf8Name, 10));
    return text;
}

}  // namespace sv
