// The keyboard focus and the active window.
#include "platform/window/Focus.h"

#include "platform/window/Window.h"
#include "platform/window/WindowTable.h"

namespace sv {
namespace detail {
namespace {

WindowHandle focusWindow = 0;  // user-interface thread only

}  // namespace

void ChangeFocus(WindowHandle window) {
    if (!IsWindow(window)) {
        window = 0;
    }
    if (window == focusWindow) {
        return;
    }
    const WindowHandle previous = focusWindow;
    focusWindow = window;
    if (IsWindow(previous)) {
        SendMessage(previous, WM_KILLFOCUS, window, 0);
    }
    // The old window's handler may have moved the focus on; only a window that still has
    // it is told.
    if (window != 0 && focusWindow == window) {
        SendMessage(window, WM_SETFOCUS, previous, 0);
    }
}

void ForgetFocus(WindowHandle window) {
    if (focusWindow == window) {
        focusWindow = 0;
    }
}

}  // namespace detail

bool SetActiveWindow(WindowHandle window) {
    detail::WindowRecord* record = detail::FindWindow(window);
    if (record == nullptr || record->kind == detail::WindowKind::Control) {
        return false;
    }
    if (record->backend != nullptr) {
        record->backend->Activate();
    }
    detail::ChangeFocus(window);
    return true;
}

bool SetFocus(WindowHandle window) {
    if (window == 0) {
        detail::ChangeFocus(0);
        return true;
    }
    detail::WindowRecord* record = detail::FindWindow(window);
    if (record == nullptr) {
        return false;
    }
    if (record->backend != nullptr) {
        record->backend->Activate();
    }
    // A control's focus is the toolkit's business inside its dialog; the dialog keeps the
    // window focus.
    if (record->kind != detail::WindowKind::Control) {
        detail::ChangeFocus(window);
    }
    return true;
}

WindowHandle GetFocus() {
    return detail::focusWindow;
}

}  // namespace sv
