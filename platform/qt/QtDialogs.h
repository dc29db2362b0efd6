// The Qt implementation of the dialog functions (internal to the Qt layer). The functions of
// Dialogs.h reach these through the DialogServices that StartGui installs; each has the
// contract of its namesake there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/DialogServices.h"
#include "platform/window/Dialogs.h"

namespace sv::qtdialogs {

intptr_t RunDialog(const DialogTemplate& dialogTemplate, WindowHandle owner, DialogProc procedure,
                   intptr_t initParam = 0);
bool EndDialog(WindowHandle dialog, intptr_t result);

WindowHandle GetDlgItem(WindowHandle dialog, int id);
int GetDlgCtrlID(WindowHandle control);
bool SetDlgItemText(WindowHandle dialog, int id, const std::string& text);
std::string GetDlgItemText(WindowHandle dialog, int id);
int GetDlgItemInt(WindowHandle dialog, int id, bool* ok = nullptr);
bool SetDlgItemInt(WindowHandle dialog, int id, int value);
bool LimitDlgItemText(WindowHandle dialog, int id, int maxChars);
bool CheckDlgButton(WindowHandle dialog, int id, bool checked);
bool IsDlgButtonChecked(WindowHandle dialog, int id);
bool CheckRadioButton(WindowHandle dialog, int firstId, int lastId, int checkId);

// The list functions find a list control the same way as the item functions above, by its dialog
// and id; index then picks an entry within that list.
int ListAddString(WindowHandle dialog, int id, const std::string& text);
void ListReset(WindowHandle dialog, int id);
int ListGetCurSel(WindowHandle dialog, int id);
bool ListSetCurSel(WindowHandle dialog, int id, int index);
int ListCount(WindowHandle dialog, int id);
std::string ListGetText(WindowHandle dialog, int id, int index);
// Each entry can carry one 32-bit value, which ListGetItemData reads back by the same dialog, id
// and index.
bool ListSetItemData(WindowHandle dialog, int id, int index, uint32_t data);
uint32_t ListGetItemData(WindowHandle dialog, int id, int index);

// The scroll-bar functions take the scroll bar's own handle, not a dialog and id.
bool SetScrollRange(WindowHandle scrollBar, int minimum, int maximum);
bool SetScrollPos(WindowHandle scrollBar, int position);
int GetScrollPos(WindowHandle scrollBar);

void ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                    uint32_t style, bool dialogStyle);

// GetOpenFileName hands back one path and GetOpenFileNames a list of paths; both return them
// through the pointer argument.
bool GetOpenFileName(const OpenFileRequest& request, std::string* result);
bool GetOpenFileNames(const OpenFileRequest& request, std::vector<std::string>* paths);
uint32_t CommDlgExtendedError();

void SetBusyCursor(bool busy);
// UpdateProgress and HideProgress take no owner or handle of their own; only ShowProgress is given
// the owner, text and total.
void ShowProgress(WindowHandle owner, const std::string& text, int total);
void UpdateProgress(int done);
void HideProgress();

// Shows the help file at the anchor `context` (it exists; the caller checked).
bool OpenHelp(const std::string& path, uint32_t context);
void CloseHelp();
uint32_t HelpContext();

// These four also find their control by dialog and id. ScrollDlgItem's position defaults to 0, so
// callers may omit it.
bool ClickDlgItem(WindowHandle dialog, int id);
bool SelectDlgItem(WindowHandle dialog, int id, int index);
bool TypeDlgItemText(WindowHandle dialog, int id, const std::string& text);
bool ScrollDlgItem(WindowHandle dialog, int id, uint32_t code, int position = 0);

// The services StartGui installs.
detail::DialogServices& QtDialogServices();

}  // namespace sv::qtdialogs
