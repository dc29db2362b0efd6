// What the window core asks of the graphical side while it runs (internal).
//
// The core (window table, queue, timers, the loops) is plain C++; when StartGui has run, it
// reaches the toolkit only through this interface. Without a GUI, Gui() is nullptr and the
// core works headless.
#pragma once

#include <chrono>
#include <optional>
#include "platform/Export.h"

#include "platform/Types.h"

namespace sv::detail {

using SteadyTime = std::chrono::steady_clock::time_point;

class GuiServices {
  public:
    virtual ~GuiServices() = default;
    // Size of the primary screen.
    virtual Point ScreenSize() = 0;
    virtual Point CursorPos() = 0;
    virtual void SetCursorPos(Point position) = 0;
    // Handles the toolkit's waiting events without blocking.
    virtual void ProcessEvents() = 0;
    // Blocks until a toolkit event, a Wake() or the deadline (none = no deadline).
    virtual void WaitForEvents(std::optional<SteadyTime> deadline) = 0;
    // Any thread: makes WaitForEvents return.
    virtual void Wake() = 0;
    // Asks the presenters whose pixels changed to show them, at most once per display
    // refresh; returns when the next held-back presentation is due.
    virtual std::optional<SteadyTime> PresentChangedWindows(SteadyTime now) = 0;
};

// The running GUI, or nullptr. User-interface thread.
SV_PLATFORM_API GuiServices* Gui();
SV_PLATFORM_API void SetGui(GuiServices* gui);

}  // namespace sv::detail
