/*
 * Fills and runs the key command summary: a list of key names and a box with the chosen key's
 * function text. Entries read from the key reference file are held in one static vector.
 * WM_INITDIALOG fills the vector and the list, a selection change shows the matching text by
 * index, and RunKeySummaryDialog empties the vector once the modal loop returns. List positions
 * match the vector's indexes because names are added in file order.
 */
#include "app/KeySummaryDialog.h"

#include <fstream>
#include <utility>

#include "app/Program.h"
#include "platform/window/Window.h"

namespace sv {
namespace {

// The entries of the open dialog.
std::vector<KeyHelpEntry>& Entries() {
    // Shared by InitDialog and ShowFunction across the messages of one dialog run.
    static std::vector<KeyHelpEntry> entries;
    return entries;
}

// One line as it is read: at most kKeyHelpLineLimit characters counting the line break (so a
// longer line keeps its first kKeyHelpLineLimit characters), without the break ("\r\n" too: a
// file edited on another desktop must not end every text in a carriage return).
std::string LimitedLine(std::string line) {
    // getline has already dropped the "\n", so a 300-character line keeps 255 characters. The cut
    // happens before the "\r" check, so a carriage return past the cut goes with the rest.
    if (line.size() > kKeyHelpLineLimit) {
        line.resize(kKeyHelpLineLimit);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

void ShowFunction(WindowHandle dialog, int index) {
    const std::vector<KeyHelpEntry>& entries = Entries();
    // A negative or too large index leaves the function box unchanged.
    if (index >= 0 && static_cast<size_t>(index) < entries.size()) {
        SetDlgItemText(dialog, kKeyFunctionId, entries[index].functionText);
    }
}

intptr_t InitDialog(WindowHandle dialog) {
    std::vector<KeyHelpEntry>& entries = Entries();
    entries = ReadKeyHelpFile(InstallFilePath("keys.ref"));
    for (const KeyHelpEntry& entry : entries) {
        ListAddString(dialog, kKeyListId, entry.keyName);
    }
    if (!entries.empty()) {
        ListSetCurSel(dialog, kKeyListId, 0);
        ShowFunction(dialog, 0);
    }
    return 1;
}

}  // namespace

std::vector<KeyHelpEntry> ReadKeyHelpFile(const std::string& path) {
    std::vector<KeyHelpEntry> entries;
    // Binary mode keeps "\r" so that LimitedLine can strip it. A file that fails to open makes
    // getline fail at once and gives no entries.
    std::ifstream file(path, std::ios::binary);
    std::string raw;
    // Only lines with a comma count towards the entry limit; skipped notes do not.
    while (entries.size() < kMaxKeyHelpEntries && std::getline(file, raw)) {
        const std::string line = LimitedLine(std::move(raw));
        const size_t comma = line.find(',');
        if (comma != std::string::npos) {
            // Splits at the first comma: "F1,Menu, help" gives key "F1" and text "Menu, help".
            entries.push_back({line.substr(0, comma), line.substr(comma + 1)});
        }
    }
    return entries;
}

const DialogTemplate& KeySummaryDialogTemplate() {
    static const DialogTemplate dialog{
        "KEYHELP",
        "SONOVIS Keyboard Command Summary",
        262,
        170,
        {
            {-1, ControlKind::Static, "&Key List:", 8, 6, 90, 9, 0},
            {kKeyListId, ControlKind::ListBox, "", 8, 17, 90, 124, CS_VSCROLL},
            {-1, ControlKind::Static, "Function:", 106, 6, 148, 9, 0},
            {kKeyFunctionId, ControlKind::Edit, "", 106, 17, 148, 124,
             CS_MULTILINE | CS_READONLY | CS_VSCROLL},
            {IDOK, ControlKind::PushButton, "&OK", 106, 149, 50, 14, CS_DEFAULT},
        }};
    return dialog;
}

intptr_t KEYHELPDIALOG(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return InitDialog(dialog);
        case WM_COMMAND:
            switch (static_cast<int>(wParam)) {
                case IDOK:
                    EndDialog(dialog, 1);
                    return 1;
                case IDCANCEL:
                    EndDialog(dialog, 0);
                    return 1;
                case kKeyListId:
                    if (static_cast<uint32_t>(lParam) != LBN_SELCHANGE) {
                        return 0;
                    }
                    ShowFunction(dialog, ListGetCurSel(dialog, kKeyListId));
                    return 1;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

intptr_t RunKeySummaryDialog(WindowHandle owner) {
    const intptr_t result = RunDialog(KeySummaryDialogTemplate(), owner, KEYHELPDIALOG);
    // Cleared after the run so the entries do not outlive the dialog.
    Entries().clear();
    // Any other result, including -1 when the dialog cannot be shown, becomes 0.
    return result == 1 ? 1 : 0;
}

}  // namespace sv
