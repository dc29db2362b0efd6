// What the dialog functions of Dialogs.h ask of the toolkit (internal).
//
// Dialogs, their controls, the file-open dialog and the help window are toolkit widgets; this
// layer holds no toolkit code. The Qt layer installs its implementation when the GUI starts
// and removes it when the GUI stops. Without one, the functions of Dialogs.h behave as they
// do without a display: no dialog shows, message boxes and help requests are only recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Types.h"
#include "platform/window/Dialogs.h"

namespace sv::detail {

class DialogServices {
  public:
    virtual ~DialogServices() = default;

    virtual intptr_t RunDialog(const DialogTemplate& dialogTemplate, WindowHandle owner,
                               DialogProc procedure, intptr_t initParam) = 0;
    virtual bool EndDialog(WindowHandle dialog, intptr_t result) = 0;

    virtual WindowHandle GetDlgItem(WindowHandle dialog, int id) = 0;
    virtual int GetDlgCtrlID(WindowHandle control) = 0;
    virtual bool SetDlgItemText(WindowHandle dialog, int id, const std::string& text) = 0;
    virtual std::string GetDlgItemText(WindowHandle dialog, int id) = 0;
    virtual int GetDlgItemInt(WindowHandle dialog, int id, bool* ok) = 0;
    virtual bool SetDlgItemInt(WindowHandle dialog, int id, int value) = 0;
    virtual bool LimitDlgItemText(WindowHandle dialog, int id, int maxChars) = 0;
    virtual bool CheckDlgButton(WindowHandle dialog, int id, bool checked) = 0;
    virtual bool IsDlgButtonChecked(WindowHandle dialog, int id) = 0;
    virtual bool CheckRadioButton(WindowHandle dialog, int firstId, int lastId, int checkId) = 0;

    virtual int ListAddString(WindowHandle dialog, int id, const std::string& text) = 0;
    virtual void ListReset(WindowHandle dialog, int id) = 0;
    virtual int ListGetCurSel(WindowHandle dialog, int id) = 0;
    virtual bool ListSetCurSel(WindowHandle dialog, int id, int index) = 0;
    virtual int ListCount(WindowHandle dialog, int id) = 0;
    virtual std::string ListGetText(WindowHandle dialog, int id, int index) = 0;
    virtual bool ListSetItemData(WindowHandle dialog, int id, int index, uint32_t data) = 0;
    virtual uint32_t ListGetItemData(WindowHandle dialog, int id, int index) = 0;

    virtual bool SetScrollRange(WindowHandle scrollBar, int minimum, int maximum) = 0;
    virtual bool SetScrollPos(WindowHandle scrollBar, int position) = 0;
    virtual int GetScrollPos(WindowHandle scrollBar) = 0;

    // Shows a message box that has already been recorded in the message box log.
    virtual void ShowMessageBox(WindowHandle owner, const std::string& text,
                                const std::string& caption, uint32_t style, bool dialogStyle) = 0;

    virtual bool GetOpenFileName(const OpenFileRequest& request, std::string* result) = 0;
    virtual bool GetOpenFileNames(const OpenFileRequest& request,
                                  std::vector<std::string>* paths) = 0;
    virtual uint32_t CommDlgExtendedError() = 0;

    // The busy cursor on or off; the progress window shown (modal over `owner`), moved, hidden.
    // Updating lets the window repaint without delivering user input.
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void ShowProgress(WindowHandle owner, const std::string& text, int total) = 0;
    virtual void UpdateProgress(int done) = 0;
    virtual void HideProgress() = 0;

    // HELP_CONTEXT for an existing file: show the help window at `context`.
    virtual bool OpenHelp(WindowHandle owner, const std::string& path, uint32_t context) = 0;
    virtual void CloseHelp() = 0;
    virtual uint32_t HelpContext() = 0;

    virtual bool ClickDlgItem(WindowHandle dialog, int id) = 0;
    virtual bool SelectDlgItem(WindowHandle dialog, int id, int index) = 0;
    virtual bool TypeDlgItemText(WindowHandle dialog, int id, const std::string& text) = 0;
    virtual bool ScrollDlgItem(WindowHandle dialog, int id, uint32_t code, int position) = 0;
};

// The installed implementation, or nullptr. User-interface thread.
SV_PLATFORM_API DialogServices* InstalledDialogServices();
SV_PLATFORM_API void InstallDialogServices(DialogServices* services);

// The hook of SetDialogShownHook, for the toolkit side to call once a dialog is shown.
SV_PLATFORM_API void NotifyDialogShown(WindowHandle dialog, const std::string& name);

}  // namespace sv::detail
