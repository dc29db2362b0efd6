#include "app/ControlBar.h"

#include <array>
#include <iostream>
#include <optional>

#include "app/ChannelLabel.h"
#include "app/ControlBarCells.h"
#include "app/SongScan.h"
#include "platform/window/Window.h"

namespace sv {
namespace {

constexpr const char* kBarClass = "SONOVIS CWCLASS";
constexpr const char* kBarTitle = "SONOVIS Control Window";
constexpr uint32_t kRepeatTimerId = 2;
constexpr uint32_t kFirstRepeatMs = 1000;
constexpr uint32_t kRepeatMs = 100;
constexpr uint16_t kAllChannelsMask = 0xFFFF;
constexpr int kChannels = 16;

constexpr Colour kNormalText = Rgb(255, 255, 255);
constexpr Colour kSelectedText = Rgb(0, 255, 0);
constexpr Colour kPressedText = Rgb(0, 0, 0);
constexpr Colour kBackground = Rgb(128, 128, 128);

const FontDescription kBarFont{14, FW_BOLD, false, "Courier New"};

struct ControlBarState {
    WindowHandle owner = 0;
    WindowHandle bar = 0;
    std::array<std::string, kChannels> labels;  // UTF-8 track names; empty: no notes
    int screenWidth = 0;
    int screenHeight = 0;
    uint16_t highlightMask = kAllChannelsMask;
    int lastX = 0;  // the last press, which the repeat ticks press again
    int lastY = 0;
    bool repeatArmed = false;  // from a press until the first repeat, which speeds the timer up
    std::array<Colour, kBarCells> cellColours = WhiteCells();
    int pressedCell = 0;
    uint32_t repeatTimer = 0;  // the repeat timer's id once one ran; 0 = none yet
    GdiHandle font = 0;

    static std::array<Colour, kBarCells> WhiteCells() {
        std::array<Colour, kBarCells> colours;
        colours.fill(kNormalText);
        return colours;
    }
};

ControlBarState& Bar() {
    static ControlBarState bar;
    return bar;
}

// The recorded handle may outlive its window (the window goes with its owner, and handles
// are reused): only a live window with the bar's title is the bar.
bool BarExists() {
    const WindowHandle bar = Bar().bar;
    return bar != 0 && IsWindow(bar) && GetWindowTitle(bar) == kBarTitle;
}

void DrawGrid(DcHandle dc) {
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, GetStockObject(WHITE_PEN));
    Rectangle(dc, 0, 0, kBarWidth, kBarHeight);
    for (int column = 1; column < kBarColumns; ++column) {
        MoveTo(dc, column * kCellWidth, 0);
        LineTo(dc, column * kCellWidth, kBarHeight);
    }
    for (int row = 1; row < kBarRows; ++row) {
        MoveTo(dc, 0, row * kRowPitch);
        LineTo(dc, kBarWidth, row * kRowPitch);
    }
}

void DrawCellText(DcHandle dc, int cell, const std::string& text) {
    const int column = cell % kBarColumns;
    const int row = cell / kBarColumns;
    SetTextColor(dc, Bar().cellColours[static_cast<size_t>(cell)]);
    TextOut(dc, column * kCellWidth, row * kTextRowPitch, text);
}

void DrawGridAndTexts(DcHandle dc) {
    SelectObject(dc, Bar().font);
    SetBkColor(dc, kBackground);
    SetBkMode(dc, TRANSPARENT);
    DrawGrid(dc);
    for (int channel = 0; channel < kChannels; ++channel) {
        DrawCellText(dc, channel, ControlBarCellText(channel));
    }
    for (int cell = kAllChannelsCell; cell < kBarCells; ++cell) {
        DrawCellText(dc, cell, CellCaption(cell));
    }
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
}

void PaintBar(WindowHandle window, bool background) {
    // From inside the erase message this is a second paint context (the first one's erase is
    // already done, so it asks for none).
    const DcHandle dc = BeginPaint(window);
    if (background) {
        const GdiHandle grey = CreateSolidBrush(kBackground);
        FillRect(dc, Rect{0, 0, kBarWidth, kBarHeight}, grey);
        DeleteObject(grey);
    }
    DrawGridAndTexts(dc);
    EndPaint(window, dc);
}

void SetCellColour(int cell, Colour colour) {
    Bar().cellColours[static_cast<size_t>(cell)] = colour;
}

intptr_t ControlBarProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_CREATE:
            Bar().font = CreateFont(kBarFont);
            return 0;
        case WM_DESTROY:
            // Also sent by CloseControlBar before the window itself goes: delete once.
            DeleteObject(Bar().font);
            Bar().font = 0;
            return 0;
        case WM_PAINT:
            PaintBar(window, false);
            return 0;
        case WM_ERASEBKGND:
            PaintBar(window, true);
            return 0;
        case WM_TIMER:
            PressControlBarCell(-1, -1);
            return 0;
        case WM_LBUTTONDOWN:
            PressControlBarCell(static_cast<int>(lParam & 0xFFFF),
                                static_cast<int>((lParam >> 16) & 0xFFFF));
            return 0;
        case WM_LBUTTONUP:
            ReleaseControlBarCell();
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

// Starts the repeat for a new press, or on its first tick switches it to the fast pace.
void RunRepeatTimer(bool tick) {
    ControlBarState& bar = Bar();
    if (!tick) {
        bar.repeatTimer = SetTimer(bar.bar, kRepeatTimerId, kFirstRepeatMs);
        bar.repeatArmed = true;
    } else if (bar.repeatArmed) {
        KillTimer(bar.bar, kRepeatTimerId);
        bar.repeatTimer = SetTimer(bar.bar, kRepeatTimerId, kRepeatMs);
        bar.repeatArmed = false;
    }
}

}  // namespace

void CreateControlBar(WindowHandle owner) {
    if (BarExists()) {
        DestroyWindow(Bar().bar);
    }
    RegisterWindowClass(kBarClass, ControlBarProc);  // false from the second bar on: no matter
    ControlBarState& bar = Bar();
    bar = ControlBarState{};
    bar.owner = owner;
    bar.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    bar.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    bar.bar = CreateAppWindow(kBarClass, kBarTitle, owner);
    if (bar.bar == 0) {
        std::cerr << "sonovis: the control bar's window could not be created; the show runs "
                     "without it (the keyboard commands still work)\n";
        return;
    }
    MoveWindow(bar.bar, (bar.screenWidth - kBarWidth) / 2, bar.screenHeight - kBarHeight - 1,
               kBarWidth, kBarHeight, false);
}

void ShowControlBar() {
    if (!BarExists()) {
        return;
    }
    ShowWindow(Bar().bar, SW_SHOW);
    // The bar never keeps the keyboard: the show's commands go to the main window.
    SetActiveWindow(Bar().owner);
}

void HideControlBar() {
    if (BarExists()) {
        ShowWindow(Bar().bar, SW_HIDE);
    }
}

void RepaintControlBar() {
    if (BarExists()) {
        InvalidateWindow(Bar().bar, true);
    }
}

void SetChannelLabels(const std::string& songPath) {
    ScanResult scan;
    Scan(songPath, scan);  // a file that cannot be read marks every channel unused
    for (int k = 0; k < kChannels; ++k) {
        const TrackNameRecord& record = scan.records[static_cast<size_t>(k)];
        Bar().labels[static_cast<size_t>(k)] =
            record.channel == -1 ? std::string() : TrackNameText(record.name);
    }
}

void SetHighlight(uint16_t mask) {
    ControlBarState& bar = Bar();
    bar.highlightMask = mask;
    const bool all = mask == kAllChannelsMask;
    SetCellColour(kAllChannelsCell, all ? kSelectedText : kNormalText);
    for (int k = 0; k < kChannels; ++k) {
        const bool selected = !all && (mask >> k & 1) != 0;
        SetCellColour(k, selected ? kSelectedText : kNormalText);
    }
    RepaintControlBar();
}

bool CursorOverControlBar() {
    if (Bar().bar == 0) {
        return false;
    }
    return GetCursorPos().y >= Bar().screenHeight - kBarHeight;
}

void CloseControlBar() {
    ControlBarState& bar = Bar();
    if (bar.repeatTimer != 0) {
        KillTimer(bar.bar, bar.repeatTimer);
    }
    if (BarExists()) {
        SendMessage(bar.bar, WM_DESTROY, 0, 0);
    }
}

WindowHandle ControlBarWindow() {
    return BarExists() ? Bar().bar : 0;
}

void PressControlBarCell(int x, int y) {
    ControlBarState& bar = Bar();
    const bool tick = x == -1 && y == -1;
    if (tick) {
        x = bar.lastX;
        y = bar.lastY;
    } else {
        bar.lastX = x;
        bar.lastY = y;
    }
    // The timer runs even for the strip that is no cell: its ticks then do nothing.
    RunRepeatTimer(tick);
    SetActiveWindow(bar.owner);
    const std::optional<int> cell = CellAt(x, y);
    if (!cell) {
        return;
    }
    bar.pressedCell = *cell;
    if (*cell > kAllChannelsCell) {
        SetCellColour(*cell, kPressedText);
        RepaintControlBar();
    }
    if (*cell == kMenuCell) {
        // The configuration dialog opens on this key: holding the button must not bring it
        // back again and again, and the cell must not stay dark behind the dialog.
        ReleaseControlBarCell();
    }
    const CellCommand command = CommandFor(*cell);
    PostMessage(bar.owner, command.message, command.wParam, command.lParam);
}

void ReleaseControlBarCell() {
    ControlBarState& bar = Bar();
    if (bar.repeatTimer != 0) {
        KillTimer(bar.bar, bar.repeatTimer);
    }
    if (bar.pressedCell > kAllChannelsCell) {
        SetCellColour(bar.pressedCell, kNormalText);
        RepaintControlBar();
    }
}

Colour ControlBarCellColour(int cell) {
    return Bar().cellColours[static_cast<size_t>(cell)];
}

std::string ControlBarCellText(int channel) {
    return ChannelCellText(Bar().labels[static_cast<size_t>(channel)]);
}

}  // namespace sv
