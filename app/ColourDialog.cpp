/*
 * Runs the colour dialog on one static state record, which RunColourDialog resets and fills before
 * each run. At WM_INITDIALOG the channel buttons are labelled or disabled, the swatch list is
 * filled from ColorPalette, and the stored settings are read. Clicking a channel makes it current
 * and shows its colour, and picking a swatch stores that index in the in-memory settings. Only OK
 * writes them, together with the random checkbox, so Cancel drops every edit.
 */
#include "app/ColourDialog.h"

#include "app/ChannelLabel.h"
#include "app/ColourSettings.h"
#include "app/Program.h"
#include "platform/window/Window.h"

namespace sv {
namespace {

constexpr int kFirstButton = kColourChannelButtonId;
constexpr int kLastButton = kColourChannelButtonId + kChannels - 1;
// Both column group boxes share this one id.
constexpr int kColumnFrameId = 103;

struct ColourDialogState {
    uint16_t activeChannels = 0;
    const std::array<std::string, kChannels>* channelNames = nullptr;
    ColourSettings settings;
    int currentChannel = -1;  // 0..15; -1 while no channel has notes
};

ColourDialogState& State() {
    static ColourDialogState state;
    return state;
}

bool IsActive(int channel) {
    // Bit k stands for channel k. For example, a mask of 0x0005 makes channels 0 and 2 active.
    return (State().activeChannels >> channel & 1) != 0;
}

// Shows the current channel's colour; an index outside the palette shows none.
void ShowCurrentColour(WindowHandle dialog) {
    const ColourDialogState& state = State();
    const int index =
        state.currentChannel < 0 ? -1 : state.settings.channelIndex[state.currentChannel];
    ListSetCurSel(dialog, kColourSwatchesId, index >= 0 && index < kPaletteColours ? index : -1);
}

void LabelChannels(WindowHandle dialog) {
    ColourDialogState& state = State();
    // The first active channel becomes current. With no active channel it stays -1 and no radio
    // button is checked. Disabled buttons keep their template text "Channel N".
    state.currentChannel = -1;
    for (int k = 0; k < kChannels; ++k) {
        if (IsActive(k)) {
            // channelNames is only set inside RunColourDialog, so this procedure depends on being
            // run through it.
            SetDlgItemText(dialog, kFirstButton + k, ChannelLabel(k + 1, (*state.channelNames)[k]));
            if (state.currentChannel < 0) {
                state.currentChannel = k;
            }
        } else {
            EnableWindow(GetDlgItem(dialog, kFirstButton + k), false);
        }
    }
    if (state.currentChannel >= 0) {
        CheckRadioButton(dialog, kFirstButton, kLastButton, kFirstButton + state.currentChannel);
    }
}

void FillSwatches(WindowHandle dialog) {
    ListReset(dialog, kColourSwatchesId);
    for (const Colour colour : ColorPalette) {
        // Items carry no text: each holds its colour as item data. They are added in palette order
        // because ColourPicked stores the selected item's index as the palette index.
        const int item = ListAddString(dialog, kColourSwatchesId, "");
        ListSetItemData(dialog, kColourSwatchesId, item, colour);
    }
}

intptr_t InitDialog(WindowHandle dialog) {
    ColourDialogState& state = State();
    LabelChannels(dialog);
    FillSwatches(dialog);
    // The settings are read after the list is filled, and only then shown, because
    // ShowCurrentColour needs both the swatches and the indexes.
    state.settings = ReadColourSettings();
    CheckDlgButton(dialog, kColourRandomId, state.settings.random != 0);
    ShowCurrentColour(dialog);
    return 1;
}

void ChooseChannel(WindowHandle dialog, int channel) {
    State().currentChannel = channel;
    CheckRadioButton(dialog, kFirstButton, kLastButton, kFirstButton + channel);
    ShowCurrentColour(dialog);
}

void ColourPicked(WindowHandle dialog) {
    ColourDialogState& state = State();
    // With no channel to colour (a song without notes) the pick is not kept.
    if (state.currentChannel >= 0) {
        state.settings.channelIndex[state.currentChannel] =
            ListGetCurSel(dialog, kColourSwatchesId);
    }
}

void Save(WindowHandle dialog) {
    ColourDialogState& state = State();
    // The random flag is taken from the checkbox only here, at save time.
    state.settings.random = IsDlgButtonChecked(dialog, kColourRandomId) ? 1 : 0;
    // A failed write is reported, yet the caller still ends the dialog with 1.
    if (!WriteColourSettings(state.settings)) {
        DialogMessageBox(dialog,
                         "The colours could not be saved in " + ImageIniFile() +
                             ".  Make sure that the install directory and this file can be "
                             "written, then choose the colours again.",
                         "Error", MB_OK);
    }
}

intptr_t Command(WindowHandle dialog, int id, uint32_t notification) {
    // The button id gives the channel by subtraction. For example, id 133 is channel index 3,
    // which is labelled channel 4.
    if (id >= kFirstButton && id <= kLastButton) {
        ChooseChannel(dialog, id - kFirstButton);
        return 1;
    }
    switch (id) {
        case kColourSwatchesId:
            // The list's other notifications are left unhandled, so only a changed selection
            // updates the settings.
            if (notification != CBN_SELCHANGE) {
                return 0;
            }
            ColourPicked(dialog);
            return 1;
        case IDOK:
            Save(dialog);
            EndDialog(dialog, 1);
            return 1;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return 1;
        case kColourHelpId:
            WinHelp(dialog, InstallFilePath("SONOVIS.HLP"), HELP_CONTEXT, kColourHelpContext);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

const DialogTemplate& ColourDialogTemplate() {
    // The template is built once, on the first call, and the same object is returned afterwards.
    static const DialogTemplate dialog = [] {
        DialogTemplate t{"COLOR_CFG", "Color Configuration", 232, 206, {}};
        t.controls.push_back(
            {-1, ControlKind::Static, "&MIDI Channels / Instruments:", 8, 6, 216, 9, CS_CENTER});
        t.controls.push_back({kColumnFrameId, ControlKind::GroupBox, "", 8, 17, 106, 108, 0});
        t.controls.push_back({kColumnFrameId, ControlKind::GroupBox, "", 118, 17, 106, 108, 0});
        for (int k = 0; k < kChannels; ++k) {
            // Channels 0..7 go in the left column and 8..15 in the right, each 12 units lower than
            // the last. For example, k = 9 gives x 122, y 22 + 1*12 = 34.
            const int x = k < 8 ? 12 : 122;
            const int y = 22 + (k % 8) * 12;
            t.controls.push_back({kFirstButton + k, ControlKind::RadioButton,
                                  "Channel " + std::to_string(k + 1), x, y, 98, 10,
                                  k == 0 ? CS_GROUP : 0u});
        }
        t.controls.push_back(
            {-1, ControlKind::Static, "Co&lor Selection:", 8, 132, 106, 9, CS_CENTER});
        t.controls.push_back(
            {kColourSwatchesId, ControlKind::ComboBox, "", 8, 143, 106, 120, CS_COLOURITEMS});
        t.controls.push_back(
            {kColourRandomId, ControlKind::CheckBox, "Use Colors Randomly", 122, 145, 102, 10, 0});
        t.controls.push_back({IDOK, ControlKind::PushButton, "&Ok", 20, 182, 50, 14, CS_DEFAULT});
        t.controls.push_back({kColourHelpId, ControlKind::PushButton, "&Help", 91, 182, 50, 14, 0});
        t.controls.push_back({IDCANCEL, ControlKind::PushButton, "&Cancel", 162, 182, 50, 14, 0});
        return t;
    }();
    return dialog;
}

intptr_t COLORCFGDIALOG(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return InitDialog(dialog);
        case WM_COMMAND:
            return Command(dialog, static_cast<int>(wParam), static_cast<uint32_t>(lParam));
        case WM_DESTROY:
            EndDialog(dialog, 0);
            return 1;
        default:
            return 0;
    }
}

intptr_t RunColourDialog(WindowHandle owner, uint16_t activeChannels,
                         const std::array<std::string, 16>& channelNames) {
    ColourDialogState& state = State();
    // The record is reset so that no channel, settings or selection from an earlier opening
    // carries over.
    state = ColourDialogState{};
    state.activeChannels = activeChannels;
    state.channelNames = &channelNames;
    const intptr_t result = RunDialog(ColourDialogTemplate(), owner, COLORCFGDIALOG);
    // The names belong to the caller and stay valid only during this call, so the pointer is
    // cleared.
    state.channelNames = nullptr;
    return result == 1 ? 1 : 0;
}

}  // namespace sv
