// The generator parameter dialog: one modal dialog per generator, from one of three
// templates that differ only in their number of parameter radio buttons.
//
// Controls: row label 100+k, scroll bar 120+k and edit box 140+k for channel k+1 (channels
// 1..8 in the left column, 9..16 in the right), parameter radio buttons 160..162, "Default
// Values" 159, "&Help" 998, "&Ok" 1, "&Cancel" 2. The procedure is the export SBCFGDIALOG.
//
// The dialog edits working copies only: "&Ok" writes all 16 values of every parameter to
// image.ini, which the generator reads at its next Init; the running generator is never
// changed. User-interface thread only; one parameter dialog at a time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Types.h"
#include "platform/window/Dialogs.h"

namespace sv {

inline constexpr int kRowLabelId = 100;
inline constexpr int kRowScrollBarId = 120;
inline constexpr int kRowEditId = 140;
inline constexpr int kDefaultValuesId = 159;
inline constexpr int kFirstParamButtonId = 160;
inline constexpr int kHelpButtonId = 998;
inline constexpr int kParamHelpContext = 1003;

// "PARAMS1_CFG", "PARAMS2_CFG" or "PARAMS3_CFG" (267 × 185 dialog units); nullptr for any
// other name.
const DialogTemplate* ParamsDialogTemplate(const std::string& name);

// The configuration routine behind IMAGE_CONFIG: runs generator `number`'s dialog modally
// over `owner`, starting from image.ini when the generator has not been initialised since
// the library was loaded and from its live values otherwise. Nothing happens for a number
// outside the table. The dialog's result is ignored.
void ConfigureGenerator(WindowHandle owner, int16_t number, uint16_t channelMask,
                        const char* const* channelNames);

}  // namespace sv
