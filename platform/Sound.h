// Wave-sound playback.
#pragma once

#include <cstdint>

#include "platform/Export.h"

namespace sv {

inline constexpr uint32_t SND_SYNC = 0x0000;
inline constexpr uint32_t SND_ASYNC = 0x0001;
inline constexpr uint32_t SND_NODEFAULT = 0x0002;

// Plays a PCM wave file. With SND_ASYNC it returns at once and the sound plays on a thread of
// its own. A missing or unreadable file, or a machine without an audio device, plays nothing
// (no default sound is substituted). Returns true when playback was started.
SV_PLATFORM_API bool sndPlaySound(const char* path, uint32_t flags);

}  // namespace sv
