/*
 * Gives every generator of SV_IMG1 the one NoteSlotTable, built on its first call.
 */
#include "generators1/SharedNoteSlots.h"

namespace sv {

NoteSlotTable& SharedNoteSlots() {
    static NoteSlotTable table;
    return table;
}

}  // namespace sv
