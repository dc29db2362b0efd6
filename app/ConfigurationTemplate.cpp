// The layout of the configuration dialog: the device, song and song-information boxes on the
// left, the generator and channel boxes on the right, the other buttons along the bottom.
#include <array>
#include <string>
#include <vector>

#include "app/ConfigurationDialog.h"

namespace sv {
namespace {

constexpr int kWidth = 370;
constexpr int kHeight = 300;
constexpr int kButtonsY = 278;  // the row of buttons along the bottom
constexpr int kLeftX = 12;      // the left column's controls
constexpr int kLeftWidth = 146;
constexpr int kRightX = 176;  // the right column's controls
constexpr int kRightWidth = 182;
constexpr int kBoxSpacing = 22;  // from one channel box to the next; room for "16"

struct Frame {
    int x, y, width, height;
};
// Devices, songs, the current song; generators, channels. The MIDI input row below them
// goes without a frame.
constexpr std::array kFrames = {Frame{6, 6, 158, 60}, Frame{6, 70, 158, 48},
                                Frame{6, 122, 158, 102}, Frame{170, 6, 194, 112},
                                Frame{170, 122, 194, 102}};

// The shaded frames are decoration only: they carry no id the procedure could mistake for a
// control's.
void AddFrames(std::vector<DialogControl>& controls) {
    for (const Frame& frame : kFrames) {
        controls.push_back(
            {-1, ControlKind::GroupBox, "", frame.x, frame.y, frame.width, frame.height, 0});
    }
}

void AddChannelBoxes(std::vector<DialogControl>& controls) {
    for (int k = 0; k < 16; ++k) {
        const int column = k % 8;
        const int row = k / 8;
        controls.push_back({kFirstChannelBoxId + k, ControlKind::CheckBox, std::to_string(k + 1),
                            kRightX + column * kBoxSpacing, 150 + row * 14, kBoxSpacing, 12, 0});
    }
}

void AddHeading(std::vector<DialogControl>& controls, const char* text, int x, int y, int width) {
    controls.push_back({-1, ControlKind::Static, text, x, y, width, 9, CS_CENTER});
}

DialogTemplate BuildTemplate() {
    DialogTemplate t{"CFGDLG", "SONOVIS Configuration", kWidth, kHeight, {}};
    std::vector<DialogControl>& c = t.controls;
    AddFrames(c);
    // The order is the keyboard's: a heading's mnemonic moves to the control after it.
    AddHeading(c, "MIDI Output &Device to Use:", kLeftX, 10, kLeftWidth);
    c.push_back({kDeviceListId, ControlKind::ListBox, "", kLeftX, 21, kLeftWidth, 40, CS_VSCROLL});
    AddHeading(c, "Files Selected / Current File:", kLeftX, 74, kLeftWidth);
    c.push_back({kSongComboId, ControlKind::ComboBox, "", kLeftX, 85, kLeftWidth, 100, 0});
    AddHeading(c, "Active Channels in Current File:", kLeftX, 126, kLeftWidth);
    c.push_back(
        {kChannelListId, ControlKind::ListBox, "", kLeftX, 137, kLeftWidth, 56, CS_VSCROLL});
    AddHeading(c, "Current Song Length && Total Time:", kLeftX, 197, kLeftWidth);
    c.push_back({kSongLengthId, ControlKind::Static, "00:00:00", kLeftX, 209, 70, 9, CS_CENTER});
    c.push_back(
        {kTotalTimeId, ControlKind::Static, "00:00:00", kLeftX + 76, 209, 70, 9, CS_CENTER});
    AddHeading(c, "Graphic &Image Generators:", kRightX, 10, kRightWidth);
    c.push_back(
        {kGeneratorListId, ControlKind::ListBox, "", kRightX, 21, kRightWidth, 76, CS_VSCROLL});
    AddHeading(c, "Enabled MIDI Channels:", kRightX, 126, kRightWidth);
    AddHeading(c, "(Enabled for Graphics)", kRightX, 135, kRightWidth);
    AddChannelBoxes(c);
    c.push_back(
        {kControlBarBoxId, ControlKind::CheckBox, "Use Control Bar", kRightX, 192, 90, 12, 0});
    AddHeading(c, "MIDI Input (Play Into the Show):", kLeftX, 232, 250);
    c.push_back({kInputListId, ControlKind::ListBox, "", kLeftX, 243, 250, 27, CS_VSCROLL});
    c.push_back({kLiveOnlyBoxId, ControlKind::CheckBox, "Li&ve Input Only", 270, 250, 88, 12, 0});
    c.push_back({kSelectFilesId, ControlKind::PushButton, "Select &File(s)", 53, 101, 64, 13, 0});
    c.push_back({kConfigureButtonId, ControlKind::PushButton, "Confi&gure", 239, 101, 56, 13, 0});
    c.push_back(
        {kColoursButtonId, ControlKind::PushButton, "Select Co&lors", 6, kButtonsY, 62, 14, 0});
    c.push_back({kAboutButtonId, ControlKind::PushButton, "&About", 72, kButtonsY, 44, 14, 0});
    c.push_back({kKeyCommandsButtonId, ControlKind::PushButton, "&Keyboard Commands", 120,
                 kButtonsY, 84, 14, 0});
    c.push_back({IDOK, ControlKind::PushButton, "&OK", 226, kButtonsY, 44, 14, CS_DEFAULT});
    c.push_back({kConfigHelpButtonId, ControlKind::PushButton, "&Help", 274, kButtonsY, 44, 14, 0});
    c.push_back({IDCANCEL, ControlKind::PushButton, "&Cancel", 322, kButtonsY, 42, 14, 0});
    return t;
}

}  // namespace

const DialogTemplate& ConfigurationDialogTemplate() {
    static const DialogTemplate dialog = BuildTemplate();
    return dialog;
}

}  // namespace sv
