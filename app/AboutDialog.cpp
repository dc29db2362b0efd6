#include "app/AboutDialog.h"

namespace sv {

// Not built yet: the dialog comes with the configuration work.
intptr_t RunAboutDialog(WindowHandle) {
    return 0;
}

}  // namespace sv
