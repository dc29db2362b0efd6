// The key command summary (template "KEYHELP"), read from the install directory's "keys.ref".
//
// "keys.ref" is a text file of lines. A line with a comma is an entry: the text before the
// first comma is the key name shown in the list, the rest of the line (further commas
// included) the function text shown for it. Lines without a comma are notes and are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "platform/window/Dialogs.h"

namespace sv {

inline constexpr int kKeyListId = 126;
inline constexpr int kKeyFunctionId = 127;
inline constexpr size_t kMaxKeyHelpEntries = 50;
// Characters of a line that are read, its line break included: a longer line keeps its first
// 255 characters and loses the rest.
inline constexpr size_t kKeyHelpLineLimit = 255;

struct KeyHelpEntry {
    std::string keyName;
    std::string functionText;
};

// The entries of the key reference file at `path`, at most kMaxKeyHelpEntries, in file order.
// The line break ("\n" or "\r\n") is not part of a function text. A file that cannot be opened
// gives none.
std::vector<KeyHelpEntry> ReadKeyHelpFile(const std::string& path);

const DialogTemplate& KeySummaryDialogTemplate();
intptr_t KEYHELPDIALOG(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Runs the dialog modally over `owner` (the main window or the configuration dialog) with the
// entries of InstallFilePath("keys.ref"); without that file the list and the box stay empty.
// Returns 1 when closed with OK, 0 otherwise; callers ignore it. User-interface thread.
intptr_t RunKeySummaryDialog(WindowHandle owner);

}  // namespace sv
