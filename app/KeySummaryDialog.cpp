#include "app/KeySummaryDialog.h"

namespace sv {

// Not built yet: the dialog comes with the configuration work.
intptr_t RunKeySummaryDialog(WindowHandle) {
    return 0;
}

}  // namespace sv
