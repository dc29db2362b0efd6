// The window table, window classes, creation and destruction, titles and geometry.
#include "platform/window/WindowTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>

#include "platform/window/Dialogs.h"
#include "platform/window/Focus.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowPaint.h"
#include "platform/window/WindowTimers.h"

namespace sv {
namespace detail {
namespace {

// Handles index these arrays directly, so 16-bit handles need 65536 slots. Slot 0 stays empty so
// that 0 can mean "no window" in every lookup.
constexpr size_t kHandleCount = 65536;  // handle 0 is never used

// A slot's `records` entry and its `alive` flag are set and cleared together. `alive` is the half
// that other threads may read, because they must not touch `records`.
struct Table {
    // Indexed by handle. An empty pointer marks a free slot, which is what AddWindow looks for.
    std::array<std::unique_ptr<WindowRecord>, kHandleCount> records;
    // Read by other threads (PostMessage); written under `aliveMutex` by the UI thread.
    std::array<std::atomic<bool>, kHandleCount> alive{};
    // Taken only around writes to `alive`. Readers such as IsLiveHandle load the atomic without
    // it.
    std::mutex aliveMutex;
    // Handles are handed out round-robin so that a freed handle is reused as late as
    // possible: a stale handle then rarely names a new window.
    uint32_t nextHandle = 1;
    // Kept in step with `records`: AddWindow appends and RemoveWindow erases. AllWindows therefore
    // yields the oldest window first.
    std::vector<WindowHandle> liveInCreationOrder;
    // Keyed by class name. RegisterWindowClass never replaces an entry, and no function here
    // removes one.
    std::map<std::string, WindowProc> classes;
    // Null while no GUI has set a factory. CreateAppWindow then leaves new windows without a
    // backend (headless).
    BackendFactory backendFactory = nullptr;
};

// Every function reaches the table through this call. The table is built on the first call.
Table& TheTable() {
    static Table* table = new Table();  // never destroyed: plug-ins may outlive statics
    return *table;
}

}  // namespace

// Tries at most 65535 slots, starting at nextHandle and wrapping from 65535 back to 1. For
// example, nextHandle 65535 yields candidate 65535 and sets nextHandle to 1. nextHandle also
// advances past occupied slots, so the next search starts after the last slot tried.
WindowHandle AddWindow(std::unique_ptr<WindowRecord> record) {
    Table& table = TheTable();
    for (size_t tried = 1; tried < kHandleCount; ++tried) {
        const uint32_t candidate = table.nextHandle;
        table.nextHandle = candidate + 1 < kHandleCount ? candidate + 1 : 1;
        if (table.records[candidate] == nullptr) {
            record->handle = static_cast<WindowHandle>(candidate);
            table.records[candidate] = std::move(record);
            table.liveInCreationOrder.push_back(static_cast<WindowHandle>(candidate));
            // The record is stored before the handle is marked alive, under the same lock
            // RemoveWindow uses to clear the flag.
            std::lock_guard lock(table.aliveMutex);
            table.alive[candidate].store(true);
            return static_cast<WindowHandle>(candidate);
        }
    }
    // Reached only when every slot from 1 to 65535 holds a record.
    return 0;
}

// Handle 0 and free slots are ignored, so removing the same handle twice does nothing the second
// time. The alive flag is cleared before the record is deleted.
void RemoveWindow(WindowHandle handle) {
    Table& table = TheTable();
    if (handle == 0 || table.records[handle] == nullptr) {
        return;
    }
    {
        std::lock_guard lock(table.aliveMutex);
        table.alive[handle].store(false);
    }
    auto& live = table.liveInCreationOrder;
    live.erase(std::remove(live.begin(), live.end(), handle), live.end());
    // Deletes the record. Any WindowRecord pointer taken earlier from FindWindow must not be used
    // after this.
    table.records[handle].reset();
}

// Returns null for 0 and for a freed slot. A non-null result is valid only until that window is
// removed.
WindowRecord* FindWindow(WindowHandle handle) {
    return handle == 0 ? nullptr : TheTable().records[handle].get();
}

// Reads only the atomic flag, never `records`, which is why threads other than the UI thread may
// call it.
bool IsLiveHandle(WindowHandle handle) {
    return handle != 0 && TheTable().alive[handle].load();
}

// Returns a copy. Callers such as DestroyDependents can therefore destroy windows while walking
// the list.
std::vector<WindowHandle> AllWindows() {
    return TheTable().liveInCreationOrder;
}

WindowProc FindClassProc(const std::string& className) {
    const auto& classes = TheTable().classes;
    auto found = classes.find(className);
    return found == classes.end() ? nullptr : found->second;
}

void SetTopLevelBackendFactory(BackendFactory factory) {
    TheTable().backendFactory = factory;
}

BackendFactory TopLevelBackendFactory() {
    return TheTable().backendFactory;
}

}  // namespace detail

using detail::FindWindow;
using detail::WindowKind;
using detail::WindowRecord;

// Refuses an empty name, a null procedure or a name already registered, returning false.
bool RegisterWindowClass(const std::string& className, WindowProc proc) {
    auto& classes = detail::TheTable().classes;
    if (className.empty() || proc == nullptr || classes.count(className) != 0) {
        return false;
    }
    classes[className] = proc;
    return true;
}

// Steps run in this order: class lookup, a record with the default 640x480 rect, a handle, a
// backend, then WM_CREATE. An owner handle that names no window is stored as 0.
WindowHandle CreateAppWindow(const std::string& className, const std::string& title,
                             WindowHandle owner) {
    WindowProc proc = detail::FindClassProc(className);
    if (proc == nullptr) {
        return 0;
    }
    auto record = std::make_unique<WindowRecord>();
    record->kind = WindowKind::TopLevel;
    record->className = className;
    record->title = title;
    record->proc = proc;
    record->owner = FindWindow(owner) != nullptr ? owner : 0;
    // With the default rect at (0,0) and scale 1, right and bottom equal the client size, so this
    // matches what ClientSizeOf would give.
    record->framebuffer = std::make_unique<Framebuffer>(record->rect.right, record->rect.bottom);
    const WindowHandle handle = detail::AddWindow(std::move(record));
    if (handle == 0) {
        return 0;
    }
    // The backend is attached before WM_CREATE, so calls the procedure makes while creating
    // already reach the presenter.
    if (detail::BackendFactory factory = detail::TopLevelBackendFactory()) {
        FindWindow(handle)->backend = factory(handle);
    }
    // A procedure refuses its creation by answering WM_CREATE with -1.
    if (SendMessage(handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return 0;
    }
    // A WM_CREATE handler may destroy the window without answering -1. The caller then gets 0 in
    // that case too.
    return IsWindow(handle) ? handle : 0;
}

namespace {

// Destroys the windows that `window` owns (kind != Control) or whose parent it is
// (kind == Control).
void DestroyDependents(WindowHandle window, bool controls) {
    // Walks a snapshot, so each handle is looked up again. An earlier DestroyWindow in this loop
    // may have removed it, or it may have been owned by one of those windows.
    for (WindowHandle other : detail::AllWindows()) {
        const WindowRecord* candidate = FindWindow(other);
        if (candidate != nullptr && candidate->owner == window &&
            (candidate->kind == WindowKind::Control) == controls) {
            DestroyWindow(other);
        }
    }
}

}  // namespace

// The desktop's order: owned windows go first; the window then gets WM_DESTROY while its
// controls still exist, and the controls go last.
bool DestroyWindow(WindowHandle window) {
    // The `destroying` flag stops re-entry. A WM_DESTROY handler or dependent that destroys this
    // window again gets false, and the teardown below runs once.
    WindowRecord* record = FindWindow(window);
    if (record == nullptr || record->destroying) {
        return false;
    }
    record->destroying = true;
    DestroyDependents(window, false);
    // Looked up again, because destroying the owned windows ran their procedures, and those may
    // have removed this record.
    if (WindowRecord* current = FindWindow(window); current != nullptr && current->proc) {
        current->proc(window, WM_DESTROY, 0, 0);
    }
    DestroyDependents(window, true);
    // The record pointer is refreshed once more after the controls' procedures have run.
    record = FindWindow(window);
    if (record == nullptr) {
        return true;
    }
    // The timers, queued messages, device contexts and focus are cleared while the record still
    // exists. The record itself is removed last.
    detail::KillWindowTimers(window);
    detail::PurgeMessages(window);
    detail::ReleaseWindowDcs(*record);
    detail::ForgetFocus(window);
    if (record->backend != nullptr) {
        detail::WindowBackend* backend = record->backend;
        // The pointer is cleared before Detach, because a presenter deletes itself there and must
        // not stay reachable through the record.
        record->backend = nullptr;
        backend->Detach();
    }
    detail::RemoveWindow(window);
    return true;
}

bool IsWindow(WindowHandle window) {
    return FindWindow(window) != nullptr;
}

// WM_CLOSE destroys the window. WM_PAINT validates it. Every message, including these, answers 0.
intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_PAINT: {
            // Validates the window, so an unpainted window is not asked again and again.
            DcHandle dc = BeginPaint(window);
            EndPaint(window, dc);
            return 0;
        }
        case WM_ERASEBKGND:
            return 0;
        default:
            return 0;
    }
}

// Controls are skipped. With duplicate titles the oldest matching window wins, and 0 means no
// match.
WindowHandle FindWindowByTitle(const std::string& title) {
    for (WindowHandle handle : detail::AllWindows()) {
        const WindowRecord* record = FindWindow(handle);
        if (record->kind != WindowKind::Control && record->title == title) {
            return handle;
        }
    }
    return 0;
}

std::string GetWindowTitle(WindowHandle window) {
    const WindowRecord* record = FindWindow(window);
    return record == nullptr ? std::string() : record->title;
}

// The stored title changes even for headless windows. The backend is told only after the record
// holds the new title.
bool SetWindowTitle(WindowHandle window, const std::string& title) {
    WindowRecord* record = FindWindow(window);
    if (record == nullptr) {
        return false;
    }
    record->title = title;
    if (record->backend != nullptr) {
        record->backend->SetTitle(title);
    }
    return true;
}

// Returns whether the window was visible before the call, for hiding and showing alike. SW_HIDE
// also clears `minimised` and gives focus to the owner, which is 0 when there is none.
bool ShowWindow(WindowHandle window, int command) {
    WindowRecord* record = FindWindow(window);
    if (record == nullptr) {
        return false;
    }
    const bool wasVisible = record->visible;
    if (command == SW_HIDE) {
        record->visible = false;
        record->minimised = false;
        if (record->backend != nullptr) {
            record->backend->SetVisible(false);
        }
        if (GetFocus() == window) {
            detail::ChangeFocus(record->owner);
        }
        return wasVisible;
    }
    // A minimised window counts as not showing, so restoring it from minimised also repaints it.
    const bool wasShowing = record->visible && !record->minimised;
    record->visible = true;
    // Any command other than SW_HIDE and SW_MINIMIZE shows the window normally.
    record->minimised = command == SW_MINIMIZE;
    if (record->backend != nullptr) {
        if (record->minimised) {
            record->backend->SetMinimised();
        } else {
            // Geometry goes to the backend before visibility, so the presenter appears at the
            // record's rect.
            record->backend->SetGeometry(record->rect);
            record->backend->SetVisible(true);
        }
    }
    if (record->minimised) {
        // Minimising the focused window leaves no window focused.
        if (GetFocus() == window) {
            detail::ChangeFocus(0);
        }
    } else if (!wasShowing && record->kind == WindowKind::TopLevel) {
        // A window that comes into view is painted afresh, background first.
        InvalidateWindow(window, true);
    }
    return wasVisible;
}

bool IsWindowVisible(WindowHandle window) {
    const WindowRecord* record = FindWindow(window);
    return record != nullptr && record->visible;
}

// Returns true whenever the window exists; the previous enabled state is not reported.
bool EnableWindow(WindowHandle window, bool enable) {
    WindowRecord* record = FindWindow(window);
    if (record == nullptr) {
        return false;
    }
    record->enabled = enable;
    if (record->backend != nullptr) {
        record->backend->SetEnabled(enable);
    }
    return true;
}

namespace {

// Rounded up, so that the enlarged picture reaches the window's right and bottom edges.
Point ScaledDown(int width, int height, int scale) {
    // Negative sizes count as 0. Worked example: width 641 at scale 2 gives (641 + 1) / 2 = 321
    // columns.
    return Point{(std::max(width, 0) + scale - 1) / scale,
                 (std::max(height, 0) + scale - 1) / scale};
}

Point ClientSizeOf(const WindowRecord& record) {
    return ScaledDown(record.rect.right - record.rect.left, record.rect.bottom - record.rect.top,
                      record.scale);
}

// Gives the framebuffer the window's client size (black).
void ResizeFramebuffer(WindowRecord& record) {
    if (record.framebuffer != nullptr) {
        const Point client = ClientSizeOf(record);
        record.framebuffer->Resize(client.x, client.y);
    }
}

// lParam carries the client height in the high 16 bits and the width in the low 16. For example,
// 320x240 gives (240 << 16) | 320 = 0x00F00140. Larger sizes keep only their low 16 bits.
void SendSize(WindowHandle window, const WindowRecord& record) {
    const Point client = ClientSizeOf(record);
    SendMessage(window, WM_SIZE, 0,
                static_cast<intptr_t>((static_cast<uint32_t>(client.y & 0xFFFF) << 16) |
                                      static_cast<uint32_t>(client.x & 0xFFFF)));
}

}  // namespace

// Negative sizes become 0. The framebuffer is resized and WM_SIZE sent only when the size changes,
// so a pure move skips both.
bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) {
    WindowRecord* record = FindWindow(window);
    if (record == nullptr) {
        return false;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    const bool resized = width != record->rect.right - record->rect.left ||
                         height != record->rect.bottom - record->rect.top;
    record->rect = Rect{x, y, x + width, y + height};
    if (resized) {
        // Resized before WM_SIZE, so the handler already sees a framebuffer of the new client
        // size.
        ResizeFramebuffer(*record);
    }
    if (record->backend != nullptr) {
        record->backend->SetGeometry(record->rect);
    }
    if (resized) {
        SendSize(window, *record);
    }
    // The WM_SIZE handler may have destroyed the window. The call still returns true, but nothing
    // more is done.
    record = FindWindow(window);
    if (record == nullptr) {
        return true;
    }
    if (repaint) {
        InvalidateWindow(window, true);
    }
    // The presenter is told even after a pure move, since the framebuffer needs showing at the new
    // geometry.
    if (record->framebuffer != nullptr) {
        detail::NoteFramebufferChanged(*record);
    }
    return true;
}

Rect GetWindowRect(WindowHandle window) {
    const WindowRecord* record = FindWindow(window);
    return record == nullptr ? Rect{} : record->rect;
}

// Scales below 1 are refused. An unchanged scale returns true without sending any message.
bool SetWindowScale(WindowHandle window, int scale) {
    WindowRecord* record = FindWindow(window);
    if (record == nullptr || scale < 1) {
        return false;
    }
    if (scale == record->scale) {
        return true;
    }
    record->scale = scale;
    // Example: a 640x480 window at scale 2 gets a 320x240 framebuffer, and WM_SIZE reports
    // 320x240.
    ResizeFramebuffer(*record);
    SendSize(window, *record);
    record = FindWindow(window);  // the procedure may have destroyed the window
    if (record == nullptr) {
        return true;
    }
    InvalidateWindow(window, true);
    if (record->framebuffer != nullptr) {
        detail::NoteFramebufferChanged(*record);
    }
    return true;
}

// Unknown windows report scale 1, so ClientSizeAt on them returns the size rounded as if unscaled.
int GetWindowScale(WindowHandle window) {
    const WindowRecord* record = FindWindow(window);
    return record == nullptr ? 1 : record->scale;
}

Point GetClientSize(WindowHandle window) {
    const WindowRecord* record = FindWindow(window);
    return record == nullptr ? Point{0, 0} : ClientSizeOf(*record);
}

// Gives the client size the window would have at width x height, without changing the window.
Point ClientSizeAt(WindowHandle window, int width, int height) {
    return ScaledDown(width, height, GetWindowScale(window));
}

// Null for unknown windows. The framebuffer is owned by the record and goes away with it.
Framebuffer* WindowFramebuffer(WindowHandle window) {
    WindowRecord* record = FindWindow(window);
    return record == nullptr ? nullptr : record->framebuffer.get();
}

}  // namespace sv
