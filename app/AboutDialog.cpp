/*
 * Builds the About box's controls afresh at each call, handles its two buttons, and runs it
 * modally after starting its sound. RunAboutDialog starts the sound, builds the template with
 * AboutDialogTemplate, and hands ABOUTDIALOG to RunDialog. The procedure ends the dialog with 1
 * for OK and with 0 for Cancel or destruction.
 */
#include "app/AboutDialog.h"

#include "app/Program.h"
#include "platform/files/Sound.h"

namespace sv {

std::string AboutVersionText() {
    // SV_VERSION is joined onto a std::string, so it must be something operator+ accepts, such as
    // a string literal.
    return std::string("Version ") + SV_VERSION;
}

DialogTemplate AboutDialogTemplate() {
    // Built at each opening: the icons live in the install directory, which the user may
    // change while the program runs.
    const std::string icon = InstallFilePath("sonovis-color.png");
    return DialogTemplate{
        "ABOUT",
        "About SONOVIS",
        180,
        124,
        {
            {-1, ControlKind::GroupBox, "", 4, 4, 172, 116, 0},
            {-1, ControlKind::GroupBox, "", 34, 14, 112, 36, 0},
            {-1, ControlKind::GroupBox, "", 34, 56, 112, 18, 0},
            {-1, ControlKind::Icon, icon, 10, 10, 20, 20, 0},
            {-1, ControlKind::Icon, icon, 150, 10, 20, 20, 0},
            {-1, ControlKind::Icon, icon, 10, 94, 20, 20, 0},
            {-1, ControlKind::Icon, icon, 150, 94, 20, 20, 0},
            {-1, ControlKind::Static, "* SONOVIS *", 38, 20, 104, 10, CS_CENTER},
            {-1, ControlKind::Static, "(Interactive Music Visualizer)", 38, 34, 104, 10, CS_CENTER},
            {-1, ControlKind::Static, AboutVersionText(), 38, 61, 104, 9, CS_CENTER},
            {IDOK, ControlKind::PushButton, "&Ok", 65, 96, 50, 14, CS_DEFAULT},
        }};
}

intptr_t ABOUTDIALOG(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    (void)lParam;
    switch (message) {
        case WM_COMMAND:
            if (wParam == IDOK) {
                EndDialog(dialog, 1);
                return 1;
            }
            if (wParam == IDCANCEL) {
                EndDialog(dialog, 0);
                return 1;
            }
            // Any other command returns 0, so it is left as not handled.
            return 0;
        case WM_DESTROY:
            // A dialog torn down without a button press ends with 0, the same result as Cancel.
            EndDialog(dialog, 0);
            return 1;
        default:
            return 0;
    }
}

intptr_t RunAboutDialog(WindowHandle owner) {
    // The sound is started before the dialog and does not wait, so it plays while the dialog is
    // open.
    sndPlaySound(InstallFilePath("ABOUT.WAV").c_str(), SND_ASYNC | SND_NODEFAULT);
    const intptr_t result = RunDialog(AboutDialogTemplate(), owner, ABOUTDIALOG);
    // Any result from RunDialog other than 1 becomes 0, so callers only ever see 1 or 0.
    return result == 1 ? 1 : 0;
}

}  // namespace sv
