// Windows and messages.
//
// A window is a record in a process-wide table: class, title, window procedure, geometry,
// visibility, a framebuffer for its pixels, pending paint/erase flags and its window timers.
// The table, the message queue and the paint rules are plain C++ and work without a display
// (tests, the offline renderer). When the GUI is started (StartGui), top-level windows get a
// Qt widget that presents their framebuffer and feeds keyboard, focus and mouse input back as
// messages.
//
// Messages are delivered the desktop way:
//  - PostMessage queues (thread-safe); the main loop (MainLoop.h) or a modal dialog's loop
//    takes them out and calls the window procedure.
//  - SendMessage calls the window procedure at once.
//  - InvalidateWindow marks the window for painting; WM_PAINT is delivered when no posted
//    message is waiting, and BeginPaint first sends WM_ERASEBKGND (wParam = the device
//    context) when the invalidation asked for erasing.
//  - Window timers post WM_TIMER (wParam = timer id) on the user-interface thread.
//  - DefWindowProc answers WM_CLOSE by destroying the window (which sends WM_DESTROY).
//
// Everything but PostMessage is called from the user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Export.h"
#include "platform/Types.h"
#include "platform/draw/Gdi.h"

namespace sv {

using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam);

// Registers a window class. Returns false when the name is empty or already registered.
SV_PLATFORM_API bool RegisterWindowClass(const std::string& className, WindowProc proc);

// Creates a window of a registered class with the given title. It starts hidden at (0, 0)
// with the size 640 x 480 and a black framebuffer of that size; WM_CREATE is sent before the
// call returns. Returns 0 when the class is unknown. `owner` (0 = none) keeps an owned window
// above its owner and destroys it with it.
SV_PLATFORM_API WindowHandle CreateAppWindow(const std::string& className, const std::string& title,
                                             WindowHandle owner = 0);
// Destroys the owned windows first, then sends WM_DESTROY (a dialog's controls still exist
// then), destroys its controls, kills its timers, drops its posted messages and frees the
// handle. False for an unknown window or one already being destroyed.
SV_PLATFORM_API bool DestroyWindow(WindowHandle window);
SV_PLATFORM_API bool IsWindow(WindowHandle window);

SV_PLATFORM_API intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam,
                                       intptr_t lParam);
SV_PLATFORM_API intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam);
// Thread-safe. Wakes the main loop. False for an unknown window or a full queue (10000
// messages waiting).
SV_PLATFORM_API bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam);
// Makes the main loop return `exitCode` once the messages before it are handled.
SV_PLATFORM_API void PostQuitMessage(int exitCode);

// Takes the next message without waiting: posted messages first, then due window timers,
// then pending paints. WM_QUIT comes out as a message with id WM_QUIT and the exit code in
// wParam. False when nothing is waiting. WM_PAINT comes for visible, not minimised windows,
// once per invalidation (BeginPaint validates; so does DefWindowProc's WM_PAINT).
SV_PLATFORM_API bool PeekMessage(Message* message);
SV_PLATFORM_API intptr_t DispatchMessage(const Message& message);

// A top-level window whose title is exactly `title`, or 0.
SV_PLATFORM_API WindowHandle FindWindowByTitle(const std::string& title);
SV_PLATFORM_API std::string GetWindowTitle(WindowHandle window);
SV_PLATFORM_API bool SetWindowTitle(WindowHandle window, const std::string& title);

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOW = 5;
SV_PLATFORM_API bool ShowWindow(WindowHandle window, int command);
SV_PLATFORM_API bool IsWindowVisible(WindowHandle window);
// Raises the window above the others (its owned windows stay above it) and gives it the
// keyboard. The focus functions send WM_KILLFOCUS / WM_SETFOCUS (wParam = the other window)
// when the focus really moves; the GUI does the same when the user activates a window.
SV_PLATFORM_API bool SetActiveWindow(WindowHandle window);
SV_PLATFORM_API bool SetFocus(WindowHandle window);
SV_PLATFORM_API WindowHandle GetFocus();

// Moves and sizes the window (screen coordinates); when the size changes, its framebuffer is
// resized to the new client size (and becomes black) and WM_SIZE (lParam = client width |
// client height << 16) is sent. With `repaint` the whole window is invalidated with erasing.
SV_PLATFORM_API bool MoveWindow(WindowHandle window, int x, int y, int width, int height,
                                bool repaint);
// Screen rectangle of the window.
SV_PLATFORM_API Rect GetWindowRect(WindowHandle window);

// Pixel scale of a top-level window: each pixel of its framebuffer is shown as a square of
// scale x scale screen pixels, without smoothing. The window's rectangle and geometry stay in
// screen pixels; everything "client" (the framebuffer and the device contexts on it, WM_SIZE,
// mouse positions, ClientToScreen) is in framebuffer pixels. A window of W x H screen pixels
// has a client area of ceil(W / scale) x ceil(H / scale): the enlarged picture covers the
// whole window, its last row and column cut at the edge when the size is not a multiple.
// Setting a new scale resizes the framebuffer (black), sends WM_SIZE and invalidates the
// window with erasing. False for an unknown window or a scale below 1. Every window starts
// at scale 1.
SV_PLATFORM_API bool SetWindowScale(WindowHandle window, int scale);
// 1 for an unknown window.
SV_PLATFORM_API int GetWindowScale(WindowHandle window);
// The client size (framebuffer pixels) of the window at its current size; 0 x 0 when unknown.
SV_PLATFORM_API Point GetClientSize(WindowHandle window);
// The client size the window would have at `width` x `height` screen pixels with its scale.
SV_PLATFORM_API Point ClientSizeAt(WindowHandle window, int width, int height);

// Screen size (the primary screen; 640 x 480 without a display). A size set for a test wins
// over the real one; a size of 0 x 0 clears it.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
SV_PLATFORM_API int GetSystemMetrics(int index);
SV_PLATFORM_API void SetScreenSizeForTesting(int width, int height);

// Mouse cursor, screen coordinates.
SV_PLATFORM_API Point GetCursorPos();
SV_PLATFORM_API bool SetCursorPos(int x, int y);
// The screen point of a client point: the window's corner plus the point times its scale.
SV_PLATFORM_API Point ClientToScreen(WindowHandle window, Point client);

// Painting.
SV_PLATFORM_API bool InvalidateWindow(WindowHandle window, bool erase);
SV_PLATFORM_API DcHandle BeginPaint(WindowHandle window);
SV_PLATFORM_API void EndPaint(WindowHandle window, DcHandle dc);
// A device context on the window's framebuffer with default attributes; release it with
// ReleaseDC. Drawing on it marks the window for presenting.
SV_PLATFORM_API DcHandle GetDC(WindowHandle window);
SV_PLATFORM_API int ReleaseDC(WindowHandle window, DcHandle dc);
// The window's pixels (nullptr for an unknown window).
SV_PLATFORM_API Framebuffer* WindowFramebuffer(WindowHandle window);

// Window timers: WM_TIMER with wParam = id every `elapseMs` (at least 1) until killed. Setting
// an existing id restarts it. Returns the id, or 0 on failure (unknown window, id 0). Like
// the desktop's, a timer does not pile up ticks: a late one fires once.
SV_PLATFORM_API uint32_t SetTimer(WindowHandle window, uint32_t id, uint32_t elapseMs);
SV_PLATFORM_API bool KillTimer(WindowHandle window, uint32_t id);
// Window timers run on the timer service's clock (Timer.h): on the virtual clock they fall due
// in virtual time. When the earliest one falls due, in nanoseconds on that clock; -1 = none.
SV_PLATFORM_API int64_t NextWindowTimerDueNanos();

}  // namespace sv
