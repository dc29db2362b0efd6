// Wave-sound playback.
#include "platform/Sound.h"

namespace sv {

bool sndPlaySound(const char* path, uint32_t flags) {
    return false;
}

}  // namespace sv
