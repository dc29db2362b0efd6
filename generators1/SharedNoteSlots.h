// The one NoteSlotTable of SV_IMG1, shared by its generators: only one generator of the
// library is bound at a time, and each clears every active flag in its Init.
#pragma once

#include <cstdint>

#include "imagelib/ImageLibrary.h"
#include "imagelib/NoteSlot.h"
#include "platform/draw/Gdi.h"

namespace sv {

NoteSlotTable& SharedNoteSlots();

// A note-off of the generators whose objects end with their note: the live slot of `note` on
// `channel` ends, and when the channel's erase toggle is 1 `draw(dc, slot)` draws its object
// once more in exclusive-or, which takes it off the screen. Nothing happens for a note that
// has no live slot.
template <class Draw>
void EndNoteObject(int16_t dcWord, int16_t channel, int16_t note, const int16_t* eraseToggle,
                   Draw draw) {
    const NoteSlot* const slot = SharedNoteSlots().EndLiveSlot(channel, note);
    if (slot == nullptr || eraseToggle[channel] != 1) {
        return;
    }
    const DcHandle dc = ToDc(dcWord);
    SetROP2(dc, R2_XORPEN);
    draw(dc, *slot);
}

}  // namespace sv
