// Modal dialogs from templates with dialog procedures, message boxes, the file-open dialog and
// the help window.
//
// A dialog template is plain data (controls with ids, kinds, texts and positions in dialog
// units); RunDialog builds it with Qt widgets (every control's objectName is "id<N>") and runs
// it modally with Qt's nested loop over its owner. The dialog procedure sees the dialog's
// messages the desktop way:
//   WM_INITDIALOG (wParam 0, lParam = the value given to RunDialog)
//   WM_COMMAND    (wParam = control id, lParam = notification code): BN_CLICKED for buttons,
//                 check boxes and radio buttons (automatic ones change their state first),
//                 LBN_SELCHANGE / CBN_SELCHANGE, EN_CHANGE (also when the program sets the
//                 text); IDOK / IDCANCEL when Enter / Esc are pressed or the window closed.
//   WM_HSCROLL    (wParam = scroll code | thumb position << 16, the position as a signed
//                 16-bit value, meaningful for SB_THUMBTRACK / SB_THUMBPOSITION; lParam = the
//                 scroll bar's window handle); horizontal scroll bars move the desktop way: the
//                 left arrow (and the Left key) is SB_LINELEFT, a click in the shaft
//                 SB_PAGELEFT/RIGHT, dragging the thumb SB_THUMBTRACK, releasing it
//                 SB_THUMBPOSITION, every release SB_ENDSCROLL. A scroll bar never moves by
//                 itself: the procedure sets its position (SetScrollPos).
//   WM_DESTROY    when the dialog goes away (its controls still exist then).
// Closing the dialog's window sends WM_COMMAND IDCANCEL; a procedure that answers it with 0
// and does not end the dialog gets it ended with 0 (WM_DESTROY follows), so the user is never
// locked in. Esc only sends IDCANCEL.
// A procedure returns non-zero when it handled the message. EndDialog sets the result that
// RunDialog returns. Posted messages and window timers of other windows are still delivered
// while a dialog runs; the show's steps are not (MainLoop.h).
//
// Controls are windows too: GetDlgItem gives their handle, and the functions below act on
// them by dialog and id. Without a display (no StartGui) RunDialog returns -1 at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Types.h"

namespace sv {

using DialogProc = intptr_t (*)(WindowHandle dialog, uint32_t message, uintptr_t wParam,
                                intptr_t lParam);

enum class ControlKind {
    Static,       // text; CS_CENTER centres it; "&&" shows one "&"
    GroupBox,     // a shaded frame, decoration only
    PushButton,   // CS_DEFAULT makes it the Enter button
    CheckBox,     // automatic
    RadioButton,  // automatic; groups run from one CS_GROUP control to the next
    Edit,         // single-line unless CS_MULTILINE
    ListBox,      // reports LBN_SELCHANGE (the user's choice only)
    ComboBox,     // drop-down list; reports CBN_SELCHANGE (the user's choice only)
    HScrollBar,
    Icon,  // shows the program icon, or the image file (PNG) its text names when it can be read
};

// Style bits of a dialog control.
inline constexpr uint32_t CS_CENTER = 0x0001;     // centred text
inline constexpr uint32_t CS_DISABLED = 0x0002;   // created disabled
inline constexpr uint32_t CS_MULTILINE = 0x0004;  // edit: several lines, word wrap
inline constexpr uint32_t CS_READONLY = 0x0008;   // edit
inline constexpr uint32_t CS_DEFAULT = 0x0010;    // push button: the default button
inline constexpr uint32_t CS_GROUP = 0x0020;      // starts a group of radio buttons
inline constexpr uint32_t CS_HIDDEN = 0x0040;     // created hidden
// Combo box: items are colour swatches. An item's data (ListSetItemData) is its colour
// (0x00BBGGRR), drawn as the item's icon inside two one-pixel frames, black, or white on the
// item the user is on in the open list; the closed box shows the chosen colour too. The
// platform draws them: no WM_DRAWITEM reaches the procedure.
inline constexpr uint32_t CS_COLOURITEMS = 0x0080;
inline constexpr uint32_t CS_VSCROLL = 0x0100;  // list box / edit: vertical scroll bar

struct DialogControl {
    int id = -1;  // -1 for controls the procedure never addresses
    ControlKind kind = ControlKind::Static;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
    uint32_t style = 0;
};

struct DialogTemplate {
    std::string name;  // e.g. "CFGDLG"
    std::string caption;
    int width = 0, height = 0;  // dialog units
    std::vector<DialogControl> controls;
};

// Runs the dialog modally over `owner` (0 = none); returns the EndDialog result, or -1 when
// the dialog could not be shown. The result is the one set before the dialog went away (an
// EndDialog from WM_DESTROY changes nothing); 0 when WM_QUIT ended the run (WM_QUIT is then
// left for the main loop). Afterwards the owner (a control's dialog) has the focus again and
// has been sent WM_SETFOCUS. User-interface thread only.
SV_PLATFORM_API intptr_t RunDialog(const DialogTemplate& dialogTemplate, WindowHandle owner,
                                   DialogProc procedure, intptr_t initParam = 0);
SV_PLATFORM_API bool EndDialog(WindowHandle dialog, intptr_t result);

// Notification codes and command ids.
inline constexpr uint32_t BN_CLICKED = 0;
inline constexpr uint32_t LBN_SELCHANGE = 1;
inline constexpr uint32_t CBN_SELCHANGE = 1;
inline constexpr uint32_t EN_CHANGE = 0x0300;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Scroll codes.
inline constexpr uint32_t SB_LINELEFT = 0;
inline constexpr uint32_t SB_LINERIGHT = 1;
inline constexpr uint32_t SB_PAGELEFT = 2;
inline constexpr uint32_t SB_PAGERIGHT = 3;
inline constexpr uint32_t SB_THUMBPOSITION = 4;
inline constexpr uint32_t SB_THUMBTRACK = 5;
inline constexpr uint32_t SB_LEFT = 6;
inline constexpr uint32_t SB_RIGHT = 7;
inline constexpr uint32_t SB_ENDSCROLL = 8;

// --- controls --------------------------------------------------------------------------
SV_PLATFORM_API WindowHandle GetDlgItem(WindowHandle dialog, int id);
SV_PLATFORM_API int GetDlgCtrlID(WindowHandle control);
SV_PLATFORM_API bool SetDlgItemText(WindowHandle dialog, int id, const std::string& text);
SV_PLATFORM_API std::string GetDlgItemText(WindowHandle dialog, int id);
// Reads the text as a signed decimal integer; `ok` (optional) tells whether it was one.
SV_PLATFORM_API int GetDlgItemInt(WindowHandle dialog, int id, bool* ok = nullptr);
SV_PLATFORM_API bool SetDlgItemInt(WindowHandle dialog, int id, int value);
SV_PLATFORM_API bool LimitDlgItemText(WindowHandle dialog, int id, int maxChars);
SV_PLATFORM_API bool CheckDlgButton(WindowHandle dialog, int id, bool checked);
SV_PLATFORM_API bool IsDlgButtonChecked(WindowHandle dialog, int id);
SV_PLATFORM_API bool CheckRadioButton(WindowHandle dialog, int firstId, int lastId, int checkId);
SV_PLATFORM_API bool EnableWindow(WindowHandle window, bool enable);
// ShowWindow (Window.h) hides and shows controls as well.

// List boxes and combo boxes. Indexes are 0-based; -1 = no selection.
SV_PLATFORM_API int ListAddString(WindowHandle dialog, int id, const std::string& text);
SV_PLATFORM_API void ListReset(WindowHandle dialog, int id);
SV_PLATFORM_API int ListGetCurSel(WindowHandle dialog, int id);
SV_PLATFORM_API bool ListSetCurSel(WindowHandle dialog, int id, int index);
SV_PLATFORM_API int ListCount(WindowHandle dialog, int id);
SV_PLATFORM_API std::string ListGetText(WindowHandle dialog, int id, int index);
SV_PLATFORM_API bool ListSetItemData(WindowHandle dialog, int id, int index, uint32_t data);
SV_PLATFORM_API uint32_t ListGetItemData(WindowHandle dialog, int id, int index);

// Scroll bars.
SV_PLATFORM_API bool SetScrollRange(WindowHandle scrollBar, int minimum, int maximum);
SV_PLATFORM_API bool SetScrollPos(WindowHandle scrollBar, int position);
SV_PLATFORM_API int GetScrollPos(WindowHandle scrollBar);

// --- message boxes ---------------------------------------------------------------------
inline constexpr uint32_t MB_OK = 0x0000;
inline constexpr uint32_t MB_ICONSTOP = 0x0010;
// The dialog-style message box (the program's own look) and the plain system one. Both are
// modal over `owner` with an OK button and return IDOK. Without a display they only record
// the box (see MessageBoxLog) and return IDOK at once.
SV_PLATFORM_API int DialogMessageBox(WindowHandle owner, const std::string& text,
                                     const std::string& caption, uint32_t style);
SV_PLATFORM_API int PlainMessageBox(WindowHandle owner, const std::string& text,
                                    const std::string& caption, uint32_t style);

// Every message box shown in this process, in order (tests read and clear it).
struct ShownMessageBox {
    WindowHandle owner;
    std::string text;
    std::string caption;
    uint32_t style;
    bool dialogStyle;
};
SV_PLATFORM_API std::vector<ShownMessageBox> MessageBoxLog();
SV_PLATFORM_API void ClearMessageBoxLog();

// --- file-open dialog ------------------------------------------------------------------
inline constexpr uint32_t FNERR_BUFFERTOOSMALL = 0x3003;
inline constexpr size_t kNoResultLimit = static_cast<size_t>(-1);
struct OpenFileRequest {
    WindowHandle owner = 0;
    // e.g. "Midi Files (*.MID)". A name that lists patterns in parentheses is matched by
    // those; `filterPattern` is used for a name without them. Matching ignores case.
    std::string filterName;
    std::string filterPattern;  // e.g. "*.mid"
    std::string title;
    std::string initialDirectory;  // empty: the current directory
    bool multiSelect = false;
    // Characters of the result, terminator included; kNoResultLimit: any length.
    size_t resultLimit = kNoResultLimit;
};
// On OK returns true and sets `result`: one full path, or (several files) the directory
// followed by the file names, all separated by single blanks. On Cancel or failure returns
// false; CommDlgExtendedError() then gives FNERR_BUFFERTOOSMALL when the result did not fit
// `resultLimit`, else 0.
SV_PLATFORM_API bool GetOpenFileName(const OpenFileRequest& request, std::string* result);
// The same dialog, giving the chosen files as full paths (names with blanks stay whole). The
// limit and its error are those of GetOpenFileName: the result text must fit.
SV_PLATFORM_API bool GetOpenFileNames(const OpenFileRequest& request,
                                      std::vector<std::string>* paths);
SV_PLATFORM_API uint32_t CommDlgExtendedError();

// --- progress of long work ------------------------------------------------------------
// For work that holds the user-interface thread for a while (reading many files):
// BeginProgress shows the busy cursor at once. Once the work has run longer than the progress
// delay (about a second), the next StepProgress opens a small modal window over `owner` with
// `text` and a bar from 0 to `total`, and later steps move the bar. The window takes no input
// and cannot be closed; while it shows, the steps let it repaint but deliver no user input to
// any window. EndProgress takes the cursor and the window away. One run at a time: a
// BeginProgress while one runs is counted and changes nothing, and only the matching last
// EndProgress ends the run. Without a display nothing shows. User-interface thread only.
SV_PLATFORM_API void BeginProgress(WindowHandle owner, const std::string& text, int total);
SV_PLATFORM_API void StepProgress(int done);
SV_PLATFORM_API void EndProgress();
// The time work runs before its progress window opens; 1000 ms unless a test sets another.
SV_PLATFORM_API void SetProgressDelay(int milliseconds);

// A progress run for the life of a scope.
class ProgressScope {
  public:
    ProgressScope(WindowHandle owner, const std::string& text, int total) {
        BeginProgress(owner, text, total);
    }
    ~ProgressScope() { EndProgress(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    void Step(int done) { StepProgress(done); }
};

// --- help ------------------------------------------------------------------------------
inline constexpr uint32_t HELP_CONTEXT = 0x0001;
inline constexpr uint32_t HELP_QUIT = 0x0002;
// HELP_CONTEXT opens the HTML help file `path` in a non-modal window at the anchor named by
// `data` (the context number); false when the file does not exist. Without a display the
// request is only recorded (HelpWindowContext). HELP_QUIT closes that window if it is open;
// StopGui closes it too.
SV_PLATFORM_API bool WinHelp(WindowHandle owner, const std::string& path, uint32_t command,
                             uint32_t data);
// The topic the help window shows now (0 = closed), for tests.
SV_PLATFORM_API uint32_t HelpWindowContext();

// --- test support ----------------------------------------------------------------------
// Called with the dialog's handle once a dialog (or message box) is shown and its
// WM_INITDIALOG handled; tests use it to drive the dialog. nullptr removes the hook. Message
// boxes are named "#MessageBox" (text id 0xFFFF, button IDOK); the file-open dialog is
// reported as (0, "#OpenFile") and is driven through Qt (QApplication::activeModalWidget());
// a progress window as (0, "#Progress") when it opens.
using DialogShownHook = std::function<void(WindowHandle dialog, const std::string& name)>;
SV_PLATFORM_API void SetDialogShownHook(DialogShownHook hook);
// Simulates a user action on a control (a click on a button, check box or radio button; a
// selection in a list or combo box; typed text in an edit box, which replaces the text and is
// typed character by character within the limit; a scroll action: SB_THUMBTRACK and
// SB_THUMBPOSITION drag the thumb to `position` and release it). False for a hidden or
// disabled control and for a control of the wrong kind.
SV_PLATFORM_API bool ClickDlgItem(WindowHandle dialog, int id);
SV_PLATFORM_API bool SelectDlgItem(WindowHandle dialog, int id, int index);
SV_PLATFORM_API bool TypeDlgItemText(WindowHandle dialog, int id, const std::string& text);
SV_PLATFORM_API bool ScrollDlgItem(WindowHandle dialog, int id, uint32_t code, int position = 0);

}  // namespace sv
