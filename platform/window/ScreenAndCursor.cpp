// Screen metrics and the mouse cursor.
#include <optional>

#include "platform/window/GuiServices.h"
#include "platform/window/Window.h"
#include "platform/window/WindowTable.h"

namespace sv {
namespace {

constexpr Point kHeadlessScreen{640, 480};

// Set by tests; it wins over both the GUI's size and the headless 640 x 480.
std::optional<Point> screenOverride;  // user-interface thread only
// Returned only when no GUI runs; SetCursorPos updates it in both cases.
Point headlessCursor;

}  // namespace

int GetSystemMetrics(int index) {
    Point size = kHeadlessScreen;
    if (screenOverride) {
        size = *screenOverride;
    } else if (detail::GuiServices* gui = detail::Gui()) {
        size = gui->ScreenSize();
    }
    // Any other index gives 0; with an override of 800 x 600, SM_CYSCREEN returns 600.
    switch (index) {
        case SM_CXSCREEN:
            return size.x;
        case SM_CYSCREEN:
            return size.y;
        default:
            return 0;
    }
}

// A zero or negative width or height clears the override, so the GUI's size or 640 x 480 applies
// again.
void SetScreenSizeForTesting(int width, int height) {
    if (width <= 0 || height <= 0) {
        screenOverride.reset();
    } else {
        screenOverride = Point{width, height};
    }
}

Point GetCursorPos() {
    if (detail::GuiServices* gui = detail::Gui()) {
        return gui->CursorPos();
    }
    return headlessCursor;
}

// Returns true in every case; the GUI's handling of the move is not checked.
bool SetCursorPos(int x, int y) {
    headlessCursor = Point{x, y};
    if (detail::GuiServices* gui = detail::Gui()) {
        gui->SetCursorPos(Point{x, y});
    }
    return true;
}

Point ClientToScreen(WindowHandle window, Point client) {
    const detail::WindowRecord* record = detail::FindWindow(window);
    // An unknown window returns the point unchanged. With the rectangle at (100, 50) and scale 2,
    // client (10, 3) maps to (120, 56).
    if (record == nullptr) {
        return client;
    }
    // Our windows have no frame: the client area starts at the window's corner.
    return Point{record->rect.left + client.x * record->scale,
                 record->rect.top + client.y * record->scale};
}

}  // namespace sv
