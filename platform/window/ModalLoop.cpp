// The nested loop that runs while a modal dialog, message box or file dialog is open.
#include "platform/window/ModalLoop.h"

#include <atomic>
#include <chrono>

#include "platform/window/GuiServices.h"
#include "platform/window/LoopWait.h"
#include "platform/window/MainLoop.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowTimers.h"

namespace sv {
namespace detail {
namespace {

// Count of live ModalScope objects: nested dialogs keep ModalDialogActive true until the outermost
// scope ends. It is atomic, so reading it takes no lock.
std::atomic<int> modalDepth{0};

}  // namespace

ModalScope::ModalScope() {
    modalDepth.fetch_add(1);
}

ModalScope::~ModalScope() {
    modalDepth.fetch_sub(1);
}

bool RunModalLoop(const std::function<bool()>& done) {
    while (!done()) {
        // Passing `done` stops the pump as soon as a handler finishes the dialog. WM_QUIT goes
        // back to the head of the queue, so the main loop ends the program, not this loop.
        if (std::optional<int> exitCode = PumpWindowMessages(done)) {
            RepostQuit(*exitCode);
            return false;
        }
        // Checked again before sleeping, since the message that finished the dialog may leave
        // nothing to wake the wait.
        if (done()) {
            break;
        }
        // Sleeps until the next window timer or held-back presentation; there is no idle deadline
        // because the show's steps do not run here.
        std::optional<SteadyTime> deadline = NextTimerDue();
        if (GuiServices* gui = Gui()) {
            deadline =
                Earliest(deadline, gui->PresentChangedWindows(std::chrono::steady_clock::now()));
        }
        WaitForWork(deadline);
    }
    return true;
}

}  // namespace detail

bool ModalDialogActive() {
    return detail::modalDepth.load() > 0;
}

}  // namespace sv
