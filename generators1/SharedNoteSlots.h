// The one NoteSlotTable of SV_IMG1, shared by its generators: only one generator of the
// library is bound at a time, and each clears every active flag in its Init.
#pragma once

#include "imagelib/NoteSlot.h"

namespace sv {

NoteSlotTable& SharedNoteSlots();

}  // namespace sv
