// Inside the platform layer: opening the ALSA sequencer as the client "SONOVIS", shared by the
// output ports and the input.
#pragma once

#include <alsa/asoundlib.h>

namespace sv {

// The sequencer opened for `streams` (SND_SEQ_OPEN_OUTPUT, SND_SEQ_OPEN_INPUT or both) in
// `mode` (0 or SND_SEQ_NONBLOCK), named "SONOVIS"; null, without a word, when the machine has
// no sequencer (that is normal). ALSA's own error printing is silenced for the process.
snd_seq_t* OpenAlsaSequencer(int streams, int mode);

}  // namespace sv
