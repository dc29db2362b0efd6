// The process-wide window table (internal to libsv_platform.so).
//
// Every window, dialog and dialog control is a record here, found by its 16-bit handle. The
// table is plain C++: what a window looks like on screen is left to its backend (the GUI's
// presenter widget, a dialog, a dialog control), which headless windows do without.
//
// Only the user-interface thread changes the table; other threads may only ask whether a
// handle is alive (IsLiveHandle), which PostMessage does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "platform/draw/Gdi.h"
#include "platform/window/Window.h"

namespace sv::detail {

// The on-screen side of a window. The table calls it on the user-interface thread.
class WindowBackend {
  public:
    virtual ~WindowBackend() = default;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetMinimised() {}
    virtual void SetGeometry(const Rect& rect) {}
    virtual void SetTitle(const std::string& title) {}
    virtual void SetEnabled(bool enabled) {}
    // Raise the window and give it the keyboard.
    virtual void Activate() {}
    // The window's framebuffer changed and should be shown again.
    virtual void FramebufferChanged() {}
    // The record is going away; the backend must not use the handle again. A presenter
    // deletes itself here; dialog parts are deleted by their dialog.
    virtual void Detach() {}
};

enum class WindowKind { TopLevel, Dialog, Control };

struct WindowRecord {
    WindowHandle handle = 0;
    WindowKind kind = WindowKind::TopLevel;
    std::string className;
    std::string title;
    WindowProc proc = nullptr;
    // The owner of a top-level window or dialog; the dialog of a control.
    WindowHandle owner = 0;
    Rect rect{0, 0, 640, 480};
    bool visible = false;
    bool minimised = false;
    bool enabled = true;
    bool destroying = false;
    int controlId = -1;
    // Top-level windows only: the pixels and the paint state. The framebuffer is the window's
    // size divided by `scale` (rounded up); the presenter enlarges it back.
    int scale = 1;
    std::unique_ptr<Framebuffer> framebuffer;
    bool invalid = false;
    bool erase = false;
    bool paintHandedOut = false;  // WM_PAINT given out for the current invalidation
    std::vector<DcHandle> liveDcs;
    WindowBackend* backend = nullptr;
};

// Registers a record and gives it a handle (0 when all 65535 are taken).
SV_PLATFORM_API WindowHandle AddWindow(std::unique_ptr<WindowRecord> record);
// Removes a record without any message (DestroyWindow does the messages).
SV_PLATFORM_API void RemoveWindow(WindowHandle handle);
SV_PLATFORM_API WindowRecord* FindWindow(WindowHandle handle);
// Any thread.
bool IsLiveHandle(WindowHandle handle);
// Handles of all records, oldest first.
SV_PLATFORM_API std::vector<WindowHandle> AllWindows();

// A window procedure's class lookup.
WindowProc FindClassProc(const std::string& className);

// Presenter factory for top-level windows; set by the GUI while it runs.
using BackendFactory = WindowBackend* (*)(WindowHandle handle);
SV_PLATFORM_API void SetTopLevelBackendFactory(BackendFactory factory);
BackendFactory TopLevelBackendFactory();

}  // namespace sv::detail
