/*
 * Shows a modal dialog saying the install directory could not be found, and takes a replacement
 * path. InstallPathDialogTemplate builds the layout once. RunInstallPathDialog runs it with
 * ERRORDIALOG as its procedure. OK writes the typed text to the profile before ending the dialog
 * with 1.
 */
#include "app/InstallPathDialog.h"

#include "app/Program.h"
#include "platform/files/Profile.h"
#include "platform/window/Window.h"

namespace sv {
namespace {
// Control ids shared by the template and ERRORDIALOG; the procedure reads the typed path from
// kPathId.
constexpr int kExplanationId = 102;
constexpr int kPathId = 150;
}  // namespace

const DialogTemplate& InstallPathDialogTemplate() {
    // Function-local static: built on the first call, and the same object is returned afterwards.
    static const DialogTemplate dialog{
        "INI_ERR",
        "SONOVIS System Error!",
        220,
        104,
        {
            {kExplanationId, ControlKind::Edit,
             "SONOVIS was unable to locate the program installation directory.  If you renamed "
             "the SONOVIS program directory, you will need to enter the new directory path name "
             "in the edit box below.",
             10, 8, 200, 48, CS_MULTILINE | CS_READONLY | CS_DISABLED},
            {kPathId, ControlKind::Edit, "", 10, 62, 200, 13, 0},
            {IDOK, ControlKind::PushButton, "&Ok", 50, 83, 50, 14, CS_DEFAULT},
            {IDCANCEL, ControlKind::PushButton, "&Cancel", 120, 83, 50, 14, 0},
        }};
    return dialog;
}

intptr_t ERRORDIALOG(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    (void)lParam;
    switch (message) {
        case WM_INITDIALOG:
            SetFocus(dialog);
            return 1;
        case WM_COMMAND:
            if (wParam == IDOK) {
                // Stored as typed; the caller checks the directory and asks again if needed.
                WriteProfileString(kInstallPathFile, kSettingsSection, "InstallPath",
                                   GetDlgItemText(dialog, kPathId));
                EndDialog(dialog, 1);
                return 1;
            }
            if (wParam == IDCANCEL) {
                EndDialog(dialog, 0);
                return 1;
            }
            return 0;
        case WM_DESTROY:
            // A destroy ends the dialog with 0, the same result as Cancel.
            EndDialog(dialog, 0);
            return 1;
        default:
            return 0;
    }
}

intptr_t RunInstallPathDialog(WindowHandle owner) {
    return RunDialog(InstallPathDialogTemplate(), owner, ERRORDIALOG);
}

}  // namespace sv
