// Running a dialog template modally with its dialog procedure.
#include <memory>

#include "platform/qt/DialogWidget.h"
#include "platform/qt/Gui.h"
#include "platform/qt/HelpWindow.h"
#include "platform/qt/QtDialogs.h"
#include "platform/window/DialogServices.h"
#include "platform/window/Focus.h"
#include "platform/window/ModalLoop.h"
#include "platform/window/Window.h"

namespace sv {
namespace detail {
namespace {

// The window that gets the focus back when a dialog over `owner` ends: a control's dialog,
// otherwise the owner itself.
WindowHandle FocusTarget(WindowHandle owner, WindowHandle previous) {
    // An owner with no record, such as 0, falls back to the focus from before the dialog, if that
    // window still exists, and otherwise to 0. A control as owner hands focus to the dialog that
    // holds it.
    const WindowRecord* record = FindWindow(owner);
    if (record == nullptr) {
        return IsWindow(previous) ? previous : 0;
    }
    return record->kind == WindowKind::Control ? record->owner : owner;
}

// Where the dialog's help window attaches while the dialog runs (the innermost dialog).
class HelpAnchor {
  public:
    // The class keeps a stack of anchors. Each one remembers the anchor outside it and puts it
    // back when destroyed, so when a nested dialog ends, help returns to the dialog beneath.
    // Copying is deleted so each restore happens exactly once.
    explicit HelpAnchor(QWidget* dialog) : previous_(current) {
        current = dialog;
        SetHelpWindowAnchor(dialog);
    }
    ~HelpAnchor() {
        current = previous_;
        SetHelpWindowAnchor(previous_);
    }
    HelpAnchor(const HelpAnchor&) = delete;
    HelpAnchor& operator=(const HelpAnchor&) = delete;

  private:
    static inline QWidget* current = nullptr;
    QWidget* previous_;
};

}  // namespace

// The target's window is activated before focus moves. A target of 0 has no widget, so only
// ChangeFocus(0) runs.
void ReturnFocusAfterModal(WindowHandle owner, WindowHandle previous) {
    const WindowHandle target = FocusTarget(owner, previous);
    if (QWidget* widget = WidgetOf(target)) {
        widget->activateWindow();
    }
    ChangeFocus(target);
}

}  // namespace detail

namespace qtdialogs {

// Gives -1 when the GUI is not running, there is no procedure, or the dialog got no handle. The
// modal scope and the focus from before the dialog cover the whole run, including teardown.
intptr_t RunDialog(const DialogTemplate& dialogTemplate, WindowHandle owner, DialogProc procedure,
                   intptr_t initParam) {
    if (!GuiRunning() || procedure == nullptr) {
        return -1;
    }
    detail::ModalScope modal;
    const WindowHandle previousFocus = GetFocus();
    auto dialog = std::make_unique<detail::DialogWidget>(dialogTemplate, detail::WidgetOf(owner),
                                                         procedure, owner);
    const WindowHandle handle = dialog->Handle();
    if (handle == 0) {
        return -1;
    }
    {
        detail::HelpAnchor anchor(dialog.get());
        // A zero result from WM_INITDIALOG leaves focus wherever the procedure put it.
        if (SendMessage(handle, WM_INITDIALOG, 0, initParam) != 0) {
            dialog->FocusFirstControl();
        }
        // The procedure may end the dialog during WM_INITDIALOG. The dialog is then never shown
        // and the loop never runs, but the teardown below still returns its result.
        if (!dialog->Ended()) {
            ShowWindow(handle, SW_SHOW);
            detail::ChangeFocus(handle);
            detail::NotifyDialogShown(handle, dialog->Name());
            detail::RunModalLoop([&dialog] { return dialog->Ended(); });
        }
    }
    // The result is read before Finish, and teardown runs after the anchor scope has closed and
    // restored the outer help anchor.
    const intptr_t result = dialog->Result();
    dialog->Finish();
    detail::DetachHelpWindowFrom(dialog.get());
    dialog->hide();
    // The procedure sees WM_DESTROY while its controls still exist.
    DestroyWindow(handle);
    dialog.reset();

    detail::ReturnFocusAfterModal(owner, previousFocus);
    return result;
}

// This only marks the dialog as ended. RunDialog's loop sees Ended(), then reads the result and
// tears the dialog down. A handle that is not a dialog gives false.
bool EndDialog(WindowHandle dialog, intptr_t result) {
    const detail::WindowRecord* record = detail::FindWindow(dialog);
    detail::DialogWidget* widget = detail::DialogOf(dialog);
    if (record == nullptr || record->kind != detail::WindowKind::Dialog || widget == nullptr) {
        return false;
    }
    widget->End(result);
    return true;
}

}  // namespace qtdialogs
}  // namespace sv
