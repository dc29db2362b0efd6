// The nested loop of modal dialogs, message boxes and the file dialog (internal).
#pragma once

#include <functional>
#include "platform/Export.h"

namespace sv::detail {

// Marks a modal run for ModalDialogActive() while it lives.
class SV_PLATFORM_API ModalScope {
  public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// Delivers toolkit events, posted messages, window timers and paints until `done` is true.
// The show's steps do not run. When WM_QUIT comes out it is put back for the main loop and
// the function returns false; otherwise true.
SV_PLATFORM_API bool RunModalLoop(const std::function<bool()>& done);

}  // namespace sv::detail
