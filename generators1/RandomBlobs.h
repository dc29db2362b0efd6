// Random Blobs' state that is not a parameter, for tests. Its entry points are the BLOBS_*
// exports.
#pragma once

#include <cstdint>

namespace sv {

// The 16 erase toggles (1 = a blob is erased when its note ends and before it is redrawn at
// a new size).
int16_t* BlobsEraseToggles();
// The 16 step counters: idle steps since the channel's last growth step.
int16_t* BlobsStepCounters();

}  // namespace sv
