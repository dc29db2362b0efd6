#include "imagelib/ParamDialog.h"

#include <array>
#include <cstdio>

#include "imagelib/ChannelParams.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageExports.h"
#include "imagelib/ImageLibrary.h"
#include "platform/files/Profile.h"
#include "platform/window/Window.h"

namespace sv {

namespace {

constexpr int kRows = 16;

struct ParamDialogState {
    std::array<ParamDescriptor, kMaxParams> params;
    int16_t count = 0;
    uint16_t channelMask = 0;
    std::array<std::string, kRows> channelNames;
    int16_t readFromFile = 0;
    int16_t selected = 0;
    // The scroll bars of the shown rows (0 for hidden rows): scroll messages name their bar.
    std::array<WindowHandle, kRows> scrollBars{};
};

ParamDialogState& State() {
    static ParamDialogState state;
    return state;
}

DialogTemplate BuildTemplate(int buttons) {
    DialogTemplate t;
    t.name = "PARAMS" + std::to_string(buttons) + "_CFG";
    t.caption = std::to_string(buttons) + " Param Configuration";
    t.width = 267;
    t.height = 185;
    for (int k = 0; k < kRows; ++k) {
        const int x = 6 + (k / 8) * 86;
        const int y = 6 + (k % 8) * 21;
        t.controls.push_back({kRowLabelId + k, ControlKind::Static,
                              "MIDI Channel " + std::to_string(k + 1), x, y, 80, 8, CS_CENTER});
        t.controls.push_back({kRowScrollBarId + k, ControlKind::HScrollBar, "", x, y + 9, 54, 9});
        t.controls.push_back({kRowEditId + k, ControlKind::Edit, "", x + 56, y + 8, 24, 12});
    }
    t.controls.push_back({-1, ControlKind::GroupBox, "", 176, 6, 85, 12 + 14 * buttons});
    for (int p = 0; p < buttons; ++p) {
        t.controls.push_back({kFirstParamButtonId + p, ControlKind::RadioButton,
                              "Param " + std::to_string(p + 1), 179, 13 + 14 * p, 80, 12,
                              p == 0 ? CS_GROUP : 0u});
    }
    t.controls.push_back(
        {kDefaultValuesId, ControlKind::PushButton, "Default Values", 182, 84, 75, 14});
    t.controls.push_back({kHelpButtonId, ControlKind::PushButton, "&Help", 182, 112, 75, 14});
    t.controls.push_back({IDOK, ControlKind::PushButton, "&Ok", 182, 136, 75, 14, CS_DEFAULT});
    t.controls.push_back({IDCANCEL, ControlKind::PushButton, "&Cancel", 182, 160, 75, 14});
    return t;
}

bool RowShown(int k) {
    return (State().channelMask >> k & 1) != 0;
}

int16_t Clamp(int value, const ParamDescriptor& param) {
    if (value < param.minimum) {
        value = param.minimum;
    }
    if (value > param.maximum) {
        value = param.maximum;
    }
    return static_cast<int16_t>(value);
}

// Shows the selected parameter in a channel row: value, edit limit, scroll range and thumb.
// Setting the text notifies the edit box's handler, which clamps the stored value first.
void ShowRowValue(WindowHandle dialog, int k) {
    const ParamDescriptor& param = State().params[State().selected];
    SetDlgItemInt(dialog, kRowEditId + k, param.values[k]);
    LimitDlgItemText(dialog, kRowEditId + k, 4);
    const WindowHandle bar = GetDlgItem(dialog, kRowScrollBarId + k);
    SetScrollRange(bar, param.minimum, param.maximum);
    SetScrollPos(bar, param.values[k]);
}

void ShowSelectedParameter(WindowHandle dialog) {
    for (int k = 0; k < kRows; ++k) {
        if (RowShown(k)) {
            ShowRowValue(dialog, k);
        }
    }
}

void ShowRowLabel(WindowHandle dialog, int k) {
    char label[64];
    std::snprintf(label, sizeof label, "%02d - %-14.14s", k + 1, State().channelNames[k].c_str());
    SetDlgItemText(dialog, kRowLabelId + k, label);
}

void HideRow(WindowHandle dialog, int k) {
    ShowWindow(GetDlgItem(dialog, kRowLabelId + k), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, kRowScrollBarId + k), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, kRowEditId + k), SW_HIDE);
}

intptr_t InitDialog(WindowHandle dialog) {
    ParamDialogState& state = State();
    state.selected = 0;
    SetWindowTitle(dialog, std::string(state.params[0].section) + " Configuration");
    for (int p = 0; p < state.count; ++p) {
        ParamDescriptor& param = state.params[p];
        SetDlgItemText(dialog, kFirstParamButtonId + p, param.label);
        const ParamRange range = ParseParamRange(param.rangeText);
        param.minimum = range.minimum;
        param.maximum = range.maximum;
        if (state.readFromFile != 0) {
            LoadChannelParams(param, param.values);
        }
    }
    CheckRadioButton(dialog, kFirstParamButtonId, kFirstParamButtonId + state.count - 1,
                     kFirstParamButtonId);
    for (int k = 0; k < kRows; ++k) {
        if (RowShown(k)) {
            state.scrollBars[k] = GetDlgItem(dialog, kRowScrollBarId + k);
            ShowRowLabel(dialog, k);
            ShowRowValue(dialog, k);
        } else {
            state.scrollBars[k] = 0;
            HideRow(dialog, k);
        }
    }
    return 1;
}

// Any notification of a channel's edit box, including the one caused by setting its text:
// the typed number (0 when it is not one), clamped, becomes the stored value. The text is
// left as typed, so the user can go on editing it.
void EditChanged(WindowHandle dialog, int k) {
    ParamDescriptor& param = State().params[State().selected];
    bool isNumber = false;
    int typed = GetDlgItemInt(dialog, kRowEditId + k, &isNumber);
    if (!isNumber) {
        typed = 0;
    }
    const int16_t value = Clamp(typed, param);
    if (value != param.values[k]) {
        param.values[k] = value;
        SetScrollPos(GetDlgItem(dialog, kRowScrollBarId + k), value);
    }
}

void Scrolled(WindowHandle dialog, uintptr_t wParam, WindowHandle bar) {
    ParamDialogState& state = State();
    int k = 0;
    while (k < kRows && (state.scrollBars[k] == 0 || state.scrollBars[k] != bar)) {
        ++k;
    }
    if (k == kRows) {
        return;
    }
    ParamDescriptor& param = state.params[state.selected];
    const uint32_t code = static_cast<uint32_t>(wParam & 0xFFFF);
    const int thumb = static_cast<int16_t>(static_cast<uint16_t>(wParam >> 16));
    int value = param.values[k];
    switch (code) {
        case SB_LINELEFT:
            value -= param.lineStep;
            break;
        case SB_LINERIGHT:
            value += param.lineStep;
            break;
        case SB_PAGELEFT:
            value -= param.pageStep;
            break;
        case SB_PAGERIGHT:
            value += param.pageStep;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            value = thumb;
            break;
        default:
            break;
    }
    const int16_t clamped = Clamp(value, param);
    if (clamped != param.values[k]) {
        param.values[k] = clamped;
        SetScrollPos(bar, clamped);
        SetDlgItemInt(dialog, kRowEditId + k, clamped);
    }
}

void SelectParameter(WindowHandle dialog, int p) {
    ParamDialogState& state = State();
    state.selected = static_cast<int16_t>(p);
    CheckRadioButton(dialog, kFirstParamButtonId, kFirstParamButtonId + state.count - 1,
                     kFirstParamButtonId + p);
    ShowSelectedParameter(dialog);
}

void ResetToDefaults(WindowHandle dialog) {
    ParamDialogState& state = State();
    for (int p = 0; p < state.count; ++p) {
        state.params[p].values.fill(ParseParamRange(state.params[p].rangeText).defaultValue);
    }
    ShowSelectedParameter(dialog);
}

void SaveValues() {
    const ParamDialogState& state = State();
    const std::string iniPath = ImageIniPath("image.ini");
    for (int p = 0; p < state.count; ++p) {
        const ParamDescriptor& param = state.params[p];
        for (int channel = 1; channel <= kRows; ++channel) {
            WriteProfileString(iniPath, param.section, param.key + std::to_string(channel),
                               std::to_string(param.values[channel - 1]));
        }
    }
}

void CloseHelp(WindowHandle dialog) {
    WinHelp(dialog, ImageIniPath("SONOVIS.HLP"), HELP_QUIT, 0);
}

intptr_t Command(WindowHandle dialog, int id) {
    const ParamDialogState& state = State();
    if (id >= kRowEditId && id < kRowEditId + kRows) {
        EditChanged(dialog, id - kRowEditId);
        return 0;
    }
    if (id >= kFirstParamButtonId && id < kFirstParamButtonId + state.count) {
        SelectParameter(dialog, id - kFirstParamButtonId);
        return 0;
    }
    switch (id) {
        case kDefaultValuesId:
            ResetToDefaults(dialog);
            return 1;
        case IDOK:
            SaveValues();
            CloseHelp(dialog);
            EndDialog(dialog, 0);
            return 1;
        case IDCANCEL:
            CloseHelp(dialog);
            EndDialog(dialog, 0);
            return 1;
        case kHelpButtonId:
            WinHelp(dialog, ImageIniPath("SONOVIS.HLP"), HELP_CONTEXT, kParamHelpContext);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

const DialogTemplate* ParamsDialogTemplate(const std::string& name) {
    static const std::array<DialogTemplate, kMaxParams> templates = {
        BuildTemplate(1), BuildTemplate(2), BuildTemplate(3)};
    for (const DialogTemplate& t : templates) {
        if (t.name == name) {
            return &t;
        }
    }
    return nullptr;
}

void ConfigureGenerator(WindowHandle owner, int16_t number, uint16_t channelMask,
                        const char* const* channelNames) {
    const GeneratorInfo* generator = FindGenerator(number);
    const DialogTemplate* dialogTemplate =
        generator != nullptr ? ParamsDialogTemplate(generator->dialogTemplate) : nullptr;
    if (dialogTemplate == nullptr) {
        return;
    }
    ParamDialogState& state = State();
    state.channelMask = channelMask;
    for (int k = 0; k < kRows; ++k) {
        const char* name = channelNames != nullptr ? channelNames[k] : nullptr;
        state.channelNames[k] = name != nullptr ? name : "";
    }
    state.count = generator->paramCount;
    state.readFromFile = generator->settings->initialised == 0 ? 1 : 0;
    for (int p = 0; p < state.count; ++p) {
        state.params[p] = DescribeParam(*generator, p);
        // From the first Init on, the dialog starts from what the generator runs with,
        // including changes made by keys.
        if (state.readFromFile == 0) {
            state.params[p].values = generator->settings->values[p];
        }
    }
    RunDialog(*dialogTemplate, owner, SBCFGDIALOG);
}

}  // namespace sv

SV_EXPORT intptr_t SBCFGDIALOG(sv::WindowHandle dialog, uint32_t message, uintptr_t wParam,
                               intptr_t lParam) {
    switch (message) {
        case sv::WM_INITDIALOG:
            return sv::InitDialog(dialog);
        case sv::WM_COMMAND:
            return sv::Command(dialog, static_cast<int>(wParam));
        case sv::WM_HSCROLL:
            sv::Scrolled(dialog, wParam, static_cast<sv::WindowHandle>(lParam));
            return 0;
        case sv::WM_DESTROY:
            sv::EndDialog(dialog, 0);
            return 0;
        default:
            return 0;
    }
}
