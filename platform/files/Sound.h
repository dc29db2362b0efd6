// Wave-sound playback.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Export.h"

namespace sv {

inline constexpr uint32_t SND_SYNC = 0x0000;
inline constexpr uint32_t SND_ASYNC = 0x0001;
inline constexpr uint32_t SND_NODEFAULT = 0x0002;

// Plays a PCM wave file (8- or 16-bit, mono or stereo, any rate) on the default ALSA device.
// With SND_ASYNC it returns once the file is read and the device is open, and the sound plays
// on a thread of its own; without it, it returns when the sound has played. A new sound stops
// the one still playing; a null path only stops it. A missing, unreadable or unsupported
// file, or a machine without an audio device, plays nothing and prints nothing (no default
// sound is substituted). Returns true when playback was started. Any thread.
SV_PLATFORM_API bool sndPlaySound(const char* path, uint32_t flags);

// Test support: called on sndPlaySound's thread, before any audio device is asked, with the
// path and flags of every sound it accepted (the file was read and is a wave it can play),
// whether or not a device then plays it. A machine without audio thus still shows what would
// have been heard. nullptr removes the hook. Any thread.
using SoundAcceptedHook = std::function<void(const std::string& path, uint32_t flags)>;
SV_PLATFORM_API void SetSoundAcceptedHook(SoundAcceptedHook hook);

// The samples of a PCM wave file, interleaved, as stored (8-bit unsigned or 16-bit signed
// little-endian).
struct WaveSound {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    std::vector<uint8_t> samples;  // whole frames only
};

// Reads a RIFF/WAVE file's format and data chunks. False for anything but 8- or 16-bit PCM
// with one or two channels and a non-zero rate, or for a malformed file; a data chunk longer
// than the file is cut to what is there.
SV_PLATFORM_API bool ParseWave(const std::vector<uint8_t>& bytes, WaveSound* sound);

}  // namespace sv
