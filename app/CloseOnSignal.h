// Ending the show on SIGINT and SIGTERM the way closing the window does: the player is closed
// and every note switched off, so an external synthesizer is never left with hanging notes.
//
// The signal handler only writes one byte to a pipe (safe in a handler);
// a watcher thread reads the byte and posts WM_CLOSE to the main window (PostMessage is
// thread-safe), and the window procedure runs the close on the user-interface thread. A
// second signal of the same kind ends the process the default way, should the close hang.
#pragma once

#include "platform/Types.h"

namespace sv {

class CloseOnSignal {
  public:
    // Installs the handlers and starts the watcher. One at a time per process. A signal that
    // is ignored when the program starts (a background job of a shell) stays ignored.
    CloseOnSignal();
    // Restores the handlers that were there before and stops the watcher.
    ~CloseOnSignal();
    CloseOnSignal(const CloseOnSignal&) = delete;
    CloseOnSignal& operator=(const CloseOnSignal&) = delete;

  private:
    bool active_ = false;  // false when another one was installed already or no pipe was had
};

// True when a signal came since the handlers were last installed: tells a close the user
// asked for from one the program made itself.
bool CloseSignalReceived();

// The window a signal closes (0 = none yet: a signal is then remembered and closes the next
// window given). The main window names itself here when it is created, before anything can
// open a dialog, and withdraws when it closes. User-interface thread.
void SetWindowClosedBySignal(WindowHandle window);

}  // namespace sv
