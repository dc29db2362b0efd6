// Wave-sound playback through ALSA's default PCM device.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/files/Sound.h"

namespace sv {
namespace {

// A sound effect, not an album: anything larger is not played.
constexpr std::streamoff kMaxWaveBytes = std::streamoff{64} << 20;
// Requested device latency; short enough that a stop is heard at once.
constexpr unsigned int kLatencyMicros = 200000;

void DropAlsaError(const char* file, int line, const char* function, int error, const char* fmt,
                   ...) {}

bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return false;
    }
    const std::streamoff size = file.tellg();
    if (size <= 0 || size > kMaxWaveBytes) {
        return false;
    }
    bytes->resize(static_cast<size_t>(size));
    file.seekg(0);
    return static_cast<bool>(file.read(reinterpret_cast<char*>(bytes->data()), size));
}

// Opens the default device for this sound; null when there is none (said nowhere: a machine
// without audio is normal). Opened without blocking so that a busy device cannot hold up the
// caller, then switched to blocking writes.
snd_pcm_t* OpenDevice(const WaveSound& sound) {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(DropAlsaError); });
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return nullptr;
    }
    const snd_pcm_format_t format =
        sound.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if (snd_pcm_nonblock(pcm, 0) < 0 ||
        snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, sound.channels,
                           sound.sampleRate, 1, kLatencyMicros) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

void Play(snd_pcm_t* pcm, const WaveSound& sound, const std::atomic<bool>& stop) {
    const size_t frameBytes = size_t{sound.channels} * (sound.bitsPerSample / 8);
    const snd_pcm_uframes_t frames = sound.samples.size() / frameBytes;
    // Written in pieces of 50 ms, so that a stop request is heard promptly.
    const snd_pcm_uframes_t piece = std::max<snd_pcm_uframes_t>(1, sound.sampleRate / 20);
    snd_pcm_uframes_t done = 0;
    while (done < frames && !stop) {
        const snd_pcm_uframes_t count = std::min(piece, frames - done);
        snd_pcm_sframes_t written =
            snd_pcm_writei(pcm, sound.samples.data() + done * frameBytes, count);
        if (written < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) {
                break;
            }
            continue;
        }
        done += static_cast<snd_pcm_uframes_t>(written);
    }
    if (stop) {
        snd_pcm_drop(pcm);
    } else {
        snd_pcm_drain(pcm);
    }
    snd_pcm_close(pcm);
}

// The stop flag of the sound that plays now, if any.
std::mutex currentMutex;
std::shared_ptr<std::atomic<bool>> currentStop;

std::shared_ptr<std::atomic<bool>> ReplaceCurrent(std::shared_ptr<std::atomic<bool>> next) {
    std::lock_guard lock(currentMutex);
    if (currentStop != nullptr) {
        *currentStop = true;
    }
    currentStop = next;
    return next;
}

std::mutex hookMutex;
SoundAcceptedHook acceptedHook;

void ReportAccepted(const char* path, uint32_t flags) {
    std::lock_guard lock(hookMutex);
    if (acceptedHook) {
        acceptedHook(path, flags);
    }
}

}  // namespace

void SetSoundAcceptedHook(SoundAcceptedHook hook) {
    std::lock_guard lock(hookMutex);
    acceptedHook = std::move(hook);
}

bool sndPlaySound(const char* path, uint32_t flags) {
    if (path == nullptr) {
        ReplaceCurrent(nullptr);
        return true;
    }
    auto sound = std::make_shared<WaveSound>();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes) || !ParseWave(bytes, sound.get())) {
        return false;
    }
    ReportAccepted(path, flags);
    snd_pcm_t* pcm = OpenDevice(*sound);
    if (pcm == nullptr) {
        return false;
    }
    auto stop = ReplaceCurrent(std::make_shared<std::atomic<bool>>(false));
    if ((flags & SND_ASYNC) == 0) {
        Play(pcm, *sound, *stop);
        return true;
    }
    std::thread([pcm, sound, stop] { Play(pcm, *sound, *stop); }).detach();
    return true;
}

}  // namespace sv
