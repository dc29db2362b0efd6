// The dialog services of the Qt layer: each call goes to the Qt implementation.
#include "platform/qt/QtDialogs.h"
#include "platform/window/DialogServices.h"

namespace sv::qtdialogs {
namespace {

// Implements the dialog services by passing every call, with its arguments unchanged, to the
// function of the same name in qtdialogs and returning its result; it holds no state of its own.
class Services final : public detail::DialogServices {
  public:
    // initParam goes to qtdialogs::RunDialog as given; message boxes call that function directly
    // and leave it at its default.
    intptr_t RunDialog(const DialogTemplate& dialogTemplate, WindowHandle owner,
                       DialogProc procedure, intptr_t initParam) override {
        return qtdialogs::RunDialog(dialogTemplate, owner, procedure, initParam);
    }
    bool EndDialog(WindowHandle dialog, intptr_t result) override {
        return qtdialogs::EndDialog(dialog, result);
    }
    WindowHandle GetDlgItem(WindowHandle dialog, int id) override {
        return qtdialogs::GetDlgItem(dialog, id);
    }
    int GetDlgCtrlID(WindowHandle control) override { return qtdialogs::GetDlgCtrlID(control); }
    bool SetDlgItemText(WindowHandle dialog, int id, const std::string& text) override {
        return qtdialogs::SetDlgItemText(dialog, id, text);
    }
    std::string GetDlgItemText(WindowHandle dialog, int id) override {
        return qtdialogs::GetDlgItemText(dialog, id);
    }
    int GetDlgItemInt(WindowHandle dialog, int id, bool* ok) override {
        return qtdialogs::GetDlgItemInt(dialog, id, ok);
    }
    bool SetDlgItemInt(WindowHandle dialog, int id, int value) override {
        return qtdialogs::SetDlgItemInt(dialog, id, value);
    }
    bool LimitDlgItemText(WindowHandle dialog, int id, int maxChars) override {
        return qtdialogs::LimitDlgItemText(dialog, id, maxChars);
    }
    bool CheckDlgButton(WindowHandle dialog, int id, bool checked) override {
        return qtdialogs::CheckDlgButton(dialog, id, checked);
    }
    bool IsDlgButtonChecked(WindowHandle dialog, int id) override {
        return qtdialogs::IsDlgButtonChecked(dialog, id);
    }
    bool CheckRadioButton(WindowHandle dialog, int firstId, int lastId, int checkId) override {
        return qtdialogs::CheckRadioButton(dialog, firstId, lastId, checkId);
    }
    int ListAddString(WindowHandle dialog, int id, const std::string& text) override {
        return qtdialogs::ListAddString(dialog, id, text);
    }
    void ListReset(WindowHandle dialog, int id) override { qtdialogs::ListReset(dialog, id); }
    int ListGetCurSel(WindowHandle dialog, int id) override {
        return qtdialogs::ListGetCurSel(dialog, id);
    }
    bool ListSetCurSel(WindowHandle dialog, int id, int index) override {
        return qtdialogs::ListSetCurSel(dialog, id, index);
    }
    int ListCount(WindowHandle dialog, int id) override { return qtdialogs::ListCount(dialog, id); }
    std::string ListGetText(WindowHandle dialog, int id, int index) override {
        return qtdialogs::ListGetText(dialog, id, index);
    }
    bool ListSetItemData(WindowHandle dialog, int id, int index, uint32_t data) override {
        return qtdialogs::ListSetItemData(dialog, id, index, data);
    }
    uint32_t ListGetItemData(WindowHandle dialog, int id, int index) override {
        return qtdialogs::ListGetItemData(dialog, id, index);
    }
    bool SetScrollRange(WindowHandle scrollBar, int minimum, int maximum) override {
        return qtdialogs::SetScrollRange(scrollBar, minimum, maximum);
    }
    bool SetScrollPos(WindowHandle scrollBar, int position) override {
        return qtdialogs::SetScrollPos(scrollBar, position);
    }
    int GetScrollPos(WindowHandle scrollBar) override { return qtdialogs::GetScrollPos(scrollBar); }
    // Runs a modal box only while the GUI is running, so headless the text is not shown. Its one
    // button, Esc and closing all end it with IDOK.
    void ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                        uint32_t style, bool dialogStyle) override {
        qtdialogs::ShowMessageBox(owner, text, caption, style, dialogStyle);
    }
    bool GetOpenFileName(const OpenFileRequest& request, std::string* result) override {
        return qtdialogs::GetOpenFileName(request, result);
    }
    bool GetOpenFileNames(const OpenFileRequest& request,
                          std::vector<std::string>* paths) override {
        return qtdialogs::GetOpenFileNames(request, paths);
    }
    uint32_t CommDlgExtendedError() override { return qtdialogs::CommDlgExtendedError(); }
    // Headless this does nothing. Otherwise each true sets a wait cursor and processes pending
    // non-input events, and each false restores one override, so calls must be paired.
    void SetBusyCursor(bool busy) override { qtdialogs::SetBusyCursor(busy); }
    // Deletes any progress window already shown before making the new one, so at most one exists;
    // a total below 1 is treated as 1. Headless nothing happens.
    void ShowProgress(WindowHandle owner, const std::string& text, int total) override {
        qtdialogs::ShowProgress(owner, text, total);
    }
    // The value is clamped to the bar's range; with no window shown the call does nothing.
    void UpdateProgress(int done) override { qtdialogs::UpdateProgress(done); }
    // Deletes the window if there is one and clears the pointer; it may be called with none shown.
    void HideProgress() override { qtdialogs::HideProgress(); }
    // The owner is dropped: the help window attaches to the innermost running dialog set through
    // SetHelpWindowAnchor, not to this window. The result is always true.
    bool OpenHelp(WindowHandle, const std::string& path, uint32_t context) override {
        return qtdialogs::OpenHelp(path, context);
    }
    // Deletes the help browser if there is one and resets the shown context to 0.
    void CloseHelp() override { qtdialogs::CloseHelp(); }
    // The context last opened; 0 before any help, after CloseHelp, or after the user closes the
    // window.
    uint32_t HelpContext() override { return qtdialogs::HelpContext(); }
    bool ClickDlgItem(WindowHandle dialog, int id) override {
        return qtdialogs::ClickDlgItem(dialog, id);
    }
    bool SelectDlgItem(WindowHandle dialog, int id, int index) override {
        return qtdialogs::SelectDlgItem(dialog, id, index);
    }
    bool TypeDlgItemText(WindowHandle dialog, int id, const std::string& text) override {
        return qtdialogs::TypeDlgItemText(dialog, id, text);
    }
    bool ScrollDlgItem(WindowHandle dialog, int id, uint32_t code, int position) override {
        return qtdialogs::ScrollDlgItem(dialog, id, code, position);
    }
};

}  // namespace

// One instance, created on the first call and shared by every caller for the rest of the run.
detail::DialogServices& QtDialogServices() {
    static Services services;
    return services;
}

}  // namespace sv::qtdialogs
