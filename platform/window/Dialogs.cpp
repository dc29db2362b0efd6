// The dialog functions: forwarded to the toolkit's implementation when the GUI runs, the
// display-less answers otherwise. Message boxes and help requests are recorded here, so tests
// see them with or without a display.
#include <chrono>
#include <mutex>
#include <utility>

#include "platform/window/DialogServices.h"
#include "platform/window/Dialogs.h"

namespace sv {
namespace detail {
namespace {

// The implementation set by InstallDialogServices. Every function below tests it and falls back to
// the display-less answer while it is null. It is read and written without a lock.
DialogServices* installed = nullptr;  // user-interface thread only

// The one state in this file that is guarded by a mutex, because MessageBoxLog and
// ClearMessageBoxLog lock it as well as the recording path.
struct BoxLog {
    std::mutex mutex;
    std::vector<ShownMessageBox> boxes;
};

BoxLog& Log() {
    // Created on first use and never destroyed, so a message box shown or read during static
    // destruction at exit still finds a live log.
    static auto* log = new BoxLog();
    return *log;
}

DialogShownHook& ShownHook() {
    static DialogShownHook hook;
    return hook;
}

// Set by WinHelp's HELP_CONTEXT only when no services are installed, and cleared by HELP_QUIT.
// HelpWindowContext returns it only in that case.
uint32_t recordedHelpContext = 0;  // headless help requests

// The box is recorded before it is shown, so the log holds it with or without a display. The
// result is IDOK whatever the toolkit did.
int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                   uint32_t style, bool dialogStyle) {
    {
        BoxLog& log = Log();
        std::lock_guard lock(log.mutex);
        log.boxes.push_back(ShownMessageBox{owner, text, caption, style, dialogStyle});
    }
    if (installed != nullptr) {
        installed->ShowMessageBox(owner, text, caption, style, dialogStyle);
    }
    return IDOK;
}

// Existence is tested by opening the file for reading, so a file that exists but cannot be opened
// counts as missing.
bool FileExists(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

// One progress run (user-interface thread only).
struct ProgressRun {
    // Counts nested BeginProgress calls. Only the outermost call fills the fields below, and only
    // the EndProgress that brings the count back to 0 ends the run.
    int depth = 0;
    WindowHandle owner = 0;
    std::string text;
    int total = 0;
    // started is compared with delay to decide when the window opens. lastUpdate throttles the
    // moves of the bar once the window shows.
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point lastUpdate;
    bool windowShown = false;
    // Kept across runs until SetProgressDelay changes it. With 0 or less, the window opens at the
    // first step.
    std::chrono::milliseconds delay{1000};
};

ProgressRun& Progress() {
    static ProgressRun run;
    return run;
}

// The window repaints between steps no more often than a display shows pictures anyway.
constexpr std::chrono::milliseconds kProgressUpdateInterval{50};

}  // namespace

DialogServices* InstalledDialogServices() {
    return installed;
}

void InstallDialogServices(DialogServices* services) {
    installed = services;
}

void NotifyDialogShown(WindowHandle dialog, const std::string& name) {
    // A copy: the hook may replace itself.
    DialogShownHook hook = ShownHook();
    // An empty hook (never set, or set to nullptr) means no one is told.
    if (hook) {
        hook(dialog, name);
    }
}

}  // namespace detail

using detail::installed;

intptr_t RunDialog(const DialogTemplate& dialogTemplate, WindowHandle owner, DialogProc procedure,
                   intptr_t initParam) {
    // -1 tells the caller that the dialog could not be shown; no procedure is called.
    return installed ? installed->RunDialog(dialogTemplate, owner, procedure, initParam) : -1;
}

bool EndDialog(WindowHandle dialog, intptr_t result) {
    return installed && installed->EndDialog(dialog, result);
}

WindowHandle GetDlgItem(WindowHandle dialog, int id) {
    return installed ? installed->GetDlgItem(dialog, id) : 0;
}

int GetDlgCtrlID(WindowHandle control) {
    return installed ? installed->GetDlgCtrlID(control) : 0;
}

bool SetDlgItemText(WindowHandle dialog, int id, const std::string& text) {
    return installed && installed->SetDlgItemText(dialog, id, text);
}

std::string GetDlgItemText(WindowHandle dialog, int id) {
    return installed ? installed->GetDlgItemText(dialog, id) : std::string();
}

// Without a display the call reports failure through ok, when given, and returns 0.
int GetDlgItemInt(WindowHandle dialog, int id, bool* ok) {
    if (installed) {
        return installed->GetDlgItemInt(dialog, id, ok);
    }
    if (ok != nullptr) {
        *ok = false;
    }
    return 0;
}

bool SetDlgItemInt(WindowHandle dialog, int id, int value) {
    return installed && installed->SetDlgItemInt(dialog, id, value);
}

bool LimitDlgItemText(WindowHandle dialog, int id, int maxChars) {
    return installed && installed->LimitDlgItemText(dialog, id, maxChars);
}

bool CheckDlgButton(WindowHandle dialog, int id, bool checked) {
    return installed && installed->CheckDlgButton(dialog, id, checked);
}

bool IsDlgButtonChecked(WindowHandle dialog, int id) {
    return installed && installed->IsDlgButtonChecked(dialog, id);
}

bool CheckRadioButton(WindowHandle dialog, int firstId, int lastId, int checkId) {
    return installed && installed->CheckRadioButton(dialog, firstId, lastId, checkId);
}

int ListAddString(WindowHandle dialog, int id, const std::string& text) {
    // -1 stands for "not added", the same value as "no selection" in ListGetCurSel below.
    return installed ? installed->ListAddString(dialog, id, text) : -1;
}

void ListReset(WindowHandle dialog, int id) {
    if (installed) {
        installed->ListReset(dialog, id);
    }
}

int ListGetCurSel(WindowHandle dialog, int id) {
    return installed ? installed->ListGetCurSel(dialog, id) : -1;
}

bool ListSetCurSel(WindowHandle dialog, int id, int index) {
    return installed && installed->ListSetCurSel(dialog, id, index);
}

int ListCount(WindowHandle dialog, int id) {
    return installed ? installed->ListCount(dialog, id) : 0;
}

std::string ListGetText(WindowHandle dialog, int id, int index) {
    return installed ? installed->ListGetText(dialog, id, index) : std::string();
}

bool ListSetItemData(WindowHandle dialog, int id, int index, uint32_t data) {
    return installed && installed->ListSetItemData(dialog, id, index, data);
}

uint32_t ListGetItemData(WindowHandle dialog, int id, int index) {
    return installed ? installed->ListGetItemData(dialog, id, index) : 0;
}

bool SetScrollRange(WindowHandle scrollBar, int minimum, int maximum) {
    return installed && installed->SetScrollRange(scrollBar, minimum, maximum);
}

bool SetScrollPos(WindowHandle scrollBar, int position) {
    return installed && installed->SetScrollPos(scrollBar, position);
}

int GetScrollPos(WindowHandle scrollBar) {
    return installed ? installed->GetScrollPos(scrollBar) : 0;
}

int DialogMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                     uint32_t style) {
    return detail::ShowMessageBox(owner, text, caption, style, true);
}

int PlainMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                    uint32_t style) {
    return detail::ShowMessageBox(owner, text, caption, style, false);
}

// Returns a copy taken under the lock, so the caller can walk it while other code keeps appending.
std::vector<ShownMessageBox> MessageBoxLog() {
    detail::BoxLog& log = detail::Log();
    std::lock_guard lock(log.mutex);
    return log.boxes;
}

void ClearMessageBoxLog() {
    detail::BoxLog& log = detail::Log();
    std::lock_guard lock(log.mutex);
    log.boxes.clear();
}

bool GetOpenFileName(const OpenFileRequest& request, std::string* result) {
    return installed && installed->GetOpenFileName(request, result);
}

bool GetOpenFileNames(const OpenFileRequest& request, std::vector<std::string>* paths) {
    return installed && installed->GetOpenFileNames(request, paths);
}

uint32_t CommDlgExtendedError() {
    return installed ? installed->CommDlgExtendedError() : 0;
}

void BeginProgress(WindowHandle owner, const std::string& text, int total) {
    detail::ProgressRun& run = detail::Progress();
    // The post-increment tests the old depth. The first call goes from 0 to 1 and starts the run;
    // a nested call sees 1, raises depth to 2 and keeps the first call's owner, text and total.
    if (run.depth++ > 0) {
        return;
    }
    run.owner = owner;
    run.text = text;
    run.total = total;
    run.started = std::chrono::steady_clock::now();
    run.lastUpdate = run.started;
    run.windowShown = false;
    if (installed) {
        installed->SetBusyCursor(true);
    }
}

void StepProgress(int done) {
    detail::ProgressRun& run = detail::Progress();
    // Steps outside a run do nothing, and so do all steps without a display, so no window ever
    // opens then.
    if (run.depth == 0 || !installed) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Example with the 1000 ms delay: a step at 400 ms returns. A step at 1200 ms opens the
    // window, tells the hook and moves the bar. A step at 1230 ms is skipped (30 < 50), and one at
    // 1260 ms moves the bar.
    if (!run.windowShown) {
        if (now - run.started < run.delay) {
            return;
        }
        run.windowShown = true;
        installed->ShowProgress(run.owner, run.text, run.total);
        // The hook hears of the progress window only once per run, with handle 0.
        detail::NotifyDialogShown(0, "#Progress");
    } else if (now - run.lastUpdate < detail::kProgressUpdateInterval) {
        return;
    }
    run.lastUpdate = now;
    installed->UpdateProgress(done);
}

void EndProgress() {
    detail::ProgressRun& run = detail::Progress();
    // An unmatched EndProgress at depth 0 is ignored, so depth never goes below 0. The
    // pre-decrement makes 2→1 return and 1→0 end the run.
    if (run.depth == 0 || --run.depth > 0) {
        return;
    }
    if (installed) {
        // The window is hidden only if a step opened it. The busy cursor is turned off in either
        // case, matching BeginProgress.
        if (run.windowShown) {
            installed->HideProgress();
        }
        installed->SetBusyCursor(false);
    }
    // Cleared even when no services are installed, so the state no longer claims a shown window
    // after the run.
    run.windowShown = false;
}

void SetProgressDelay(int milliseconds) {
    detail::Progress().delay = std::chrono::milliseconds(milliseconds);
}

bool WinHelp(WindowHandle owner, const std::string& path, uint32_t command, uint32_t data) {
    switch (command) {
        case HELP_CONTEXT:
            // Checked before anything else in both modes: a missing file gives false and leaves
            // the recorded context as it was.
            if (!detail::FileExists(path)) {
                return false;
            }
            if (installed) {
                return installed->OpenHelp(owner, path, data);
            }
            detail::recordedHelpContext = data;  // so display-less callers can be checked
            return true;
        // Succeeds whether or not a help window was open, and clears the recorded context in both
        // modes.
        case HELP_QUIT:
            if (installed) {
                installed->CloseHelp();
            }
            detail::recordedHelpContext = 0;
            return true;
        // Any other command is refused and changes nothing.
        default:
            return false;
    }
}

uint32_t HelpWindowContext() {
    // With a display the toolkit reports the topic now shown; without one, this is the last
    // recorded HELP_CONTEXT value, or 0 after HELP_QUIT.
    return installed ? installed->HelpContext() : detail::recordedHelpContext;
}

void SetDialogShownHook(DialogShownHook hook) {
    // Replaces any earlier hook. NotifyDialogShown works on a copy, so a hook that replaces itself
    // here stays alive until it returns.
    detail::ShownHook() = std::move(hook);
}

// Like the other simulated actions below, this returns false without a display.
bool ClickDlgItem(WindowHandle dialog, int id) {
    return installed && installed->ClickDlgItem(dialog, id);
}

bool SelectDlgItem(WindowHandle dialog, int id, int index) {
    return installed && installed->SelectDlgItem(dialog, id, index);
}

bool TypeDlgItemText(WindowHandle dialog, int id, const std::string& text) {
    return installed && installed->TypeDlgItemText(dialog, id, text);
}

bool ScrollDlgItem(WindowHandle dialog, int id, uint32_t code, int position) {
    return installed && installed->ScrollDlgItem(dialog, id, code, position);
}

}  // namespace sv
