// Painting the desktop way: invalidation, WM_PAINT after the posted messages, the background
// erased from inside BeginPaint, and device contexts on a window's framebuffer.
#include "platform/window/WindowPaint.h"

#include <algorithm>

#include "platform/window/Window.h"
#include "platform/window/WindowTable.h"

namespace sv {
namespace detail {
namespace {

// Only top-level windows with a framebuffer are painted here. BeginPaint and GetDC return 0 for
// the others, and InvalidateWindow accepts them without marking anything.
bool Paints(const WindowRecord& record) {
    return record.kind == WindowKind::TopLevel && record.framebuffer != nullptr;
}

// Each opened DC is recorded in liveDcs, so EndPaint or ReleaseDC can close it, ReleaseWindowDcs
// can sweep it, and NoteDrawingOnOpenDcs treats the window as changed meanwhile. A failed create
// (0) is not recorded.
DcHandle OpenDc(WindowRecord& record) {
    const DcHandle dc = CreateSurfaceDC(record.framebuffer.get(), true);
    if (dc != 0) {
        record.liveDcs.push_back(dc);
    }
    return dc;
}

// A DC not recorded for this window returns false and is not deleted; a recorded one is deleted
// and the window is marked for presenting.
bool CloseDc(WindowRecord& record, DcHandle dc) {
    auto found = std::find(record.liveDcs.begin(), record.liveDcs.end(), dc);
    if (found == record.liveDcs.end()) {
        return false;
    }
    record.liveDcs.erase(found);
    DeleteDC(dc);
    NoteFramebufferChanged(record);
    return true;
}

}  // namespace

// At most one WM_PAINT goes out per invalidation: paintHandedOut stays set until BeginPaint
// validates or a new invalidation clears it. The first eligible window in AllWindows order wins.
bool TakePendingPaint(Message* message) {
    for (WindowHandle handle : AllWindows()) {
        WindowRecord* record = FindWindow(handle);
        if (Paints(*record) && record->invalid && !record->paintHandedOut && record->visible &&
            !record->minimised) {
            record->paintHandedOut = true;
            *message = Message{handle, WM_PAINT, 0, 0};
            return true;
        }
    }
    return false;
}

// Deletes the DCs without telling the backend, unlike CloseDc.
void ReleaseWindowDcs(WindowRecord& record) {
    for (DcHandle dc : record.liveDcs) {
        DeleteDC(dc);
    }
    record.liveDcs.clear();
}

// Drawing through a DC leaves no mark of its own, so any window with an open DC is reported as
// changed each time this runs.
void NoteDrawingOnOpenDcs() {
    for (WindowHandle handle : AllWindows()) {
        WindowRecord* record = FindWindow(handle);
        if (!record->liveDcs.empty()) {
            NoteFramebufferChanged(*record);
        }
    }
}

void NoteFramebufferChanged(WindowRecord& record) {
    if (record.backend != nullptr) {
        record.backend->FramebufferChanged();
    }
}

}  // namespace detail

using detail::FindWindow;
using detail::WindowRecord;

bool InvalidateWindow(WindowHandle window, bool erase) {
    WindowRecord* record = FindWindow(window);
    if (record == nullptr) {
        return false;
    }
    if (!detail::Paints(*record)) {
        return true;  // dialogs and controls are drawn by the toolkit
    }
    record->invalid = true;
    // Erase requests add up until BeginPaint: one erasing invalidation among non-erasing ones
    // still erases.
    record->erase = record->erase || erase;
    // Cleared so that a window invalidated again, after its WM_PAINT went out but before it
    // painted, gets another WM_PAINT.
    record->paintHandedOut = false;
    return true;
}

DcHandle BeginPaint(WindowHandle window) {
    WindowRecord* record = FindWindow(window);
    if (record == nullptr || !detail::Paints(*record)) {
        return 0;
    }
    // Validate before erasing: a handler that paints from inside WM_ERASEBKGND (and calls
    // BeginPaint again) gets no second erase.
    const bool erase = record->erase;
    record->invalid = false;
    record->erase = false;
    record->paintHandedOut = false;
    const DcHandle dc = detail::OpenDc(*record);
    // WM_ERASEBKGND gets the paint's own DC in wParam, so the erase and the paint draw on the one
    // DC that EndPaint closes.
    if (dc != 0 && erase) {
        SendMessage(window, WM_ERASEBKGND, dc, 0);
    }
    return dc;
}

void EndPaint(WindowHandle window, DcHandle dc) {
    if (WindowRecord* record = FindWindow(window)) {
        detail::CloseDc(*record, dc);
    }
}

// Unlike BeginPaint, this neither validates the window nor erases it.
DcHandle GetDC(WindowHandle window) {
    WindowRecord* record = FindWindow(window);
    if (record == nullptr || !detail::Paints(*record)) {
        return 0;
    }
    return detail::OpenDc(*record);
}

// 1 when the DC was open on this window, otherwise 0.
int ReleaseDC(WindowHandle window, DcHandle dc) {
    WindowRecord* record = FindWindow(window);
    return record != nullptr && detail::CloseDc(*record, dc) ? 1 : 0;
}

}  // namespace sv
