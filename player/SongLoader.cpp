#include "player/SongLoader.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "platform/midi/MidiOut.h"
#include "platform/time/Timer.h"
#include "player/EventCounter.h"
#include "player/MidiPacking.h"
#include "player/Playback.h"
#include "player/PlayerState.h"
#include "smf/MidiFileReader.h"

namespace sv {
namespace {

constexpr uint8_t kResetAllControllers = 124;  // as the first open sends them
constexpr uint8_t kPolyModeOn = 127;
constexpr uint8_t kChannelVolume = 7;
// The platform completes a long message before midiOutLongMsg returns; the wait for the done
// flag is only a guard against a device that accepts a message and never finishes it.
constexpr auto kLongMessageWait = std::chrono::seconds(1);

FILE* songFile = nullptr;

void AddEvent(uint8_t status, int16_t channel, int16_t data1, int16_t data2) {
    PlayerState& player = Player();
    if (!player.events.Append(Mf_tracktime, status, static_cast<uint8_t>(channel),
                              static_cast<uint8_t>(data1), static_cast<uint8_t>(data2))) {
        player.readError = true;  // more events than counted: the file changed under us
    }
}

int SongGetc() {
    return std::getc(songFile);
}
void OnError(const char*) {
    Player().readError = true;
}
void OnHeader(int16_t, int16_t, int16_t division) {
    Player().division = division;
}
void OnNoteOn(int16_t c, int16_t key, int16_t velocity) {
    AddEvent(0x90, c, key, velocity);
}
void OnNoteOff(int16_t c, int16_t key, int16_t velocity) {
    AddEvent(0x80, c, key, velocity);
}
void OnKeyPressure(int16_t c, int16_t key, int16_t p) {
    AddEvent(0xA0, c, key, p);
}
void OnController(int16_t c, int16_t number, int16_t v) {
    AddEvent(0xB0, c, number, v);
}
void OnPitchWheel(int16_t c, int16_t first, int16_t second) {
    AddEvent(0xE0, c, first, second);
}
void OnChannelPressure(int16_t c, int16_t pressure) {
    AddEvent(0xD0, c, pressure, 0);
}

void OnProgramChange(int16_t channel, int16_t program) {
    Player().channels[channel & 0x0F].program.store(program);
    AddEvent(0xC0, channel, program, 0);
}

// Only the first tempo change of the file sets the tempo the song starts with.
void OnTempoChange(uint32_t tempo) {
    PlayerState& player = Player();
    if (!player.tempoSeen) {
        player.tempo.store(tempo);
        player.tempoSeen = true;
    }
    AddEvent(kTempoStatus, static_cast<int16_t>(tempo & 0xFF),
             static_cast<int16_t>((tempo >> 8) & 0xFF), static_cast<int16_t>((tempo >> 16) & 0xFF));
}

void WaitUntilDone(MidiHeader& header) {
    const auto deadline = std::chrono::steady_clock::now() + kLongMessageWait;
    std::atomic_ref<uint32_t> flags(header.flags);
    while ((flags.load() & MHDR_DONE) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
}

// Sends the message at once and goes on loading only after it is out. A device that refuses
// it (the send fails, so the done flag will never be set) is not waited for.
void OnSysex(int16_t length, const uint8_t* data) {
    PlayerState& player = Player();
    // One block: the header followed by the message bytes.
    void* block = std::malloc(sizeof(MidiHeader) + static_cast<size_t>(length));
    if (block == nullptr) {
        return;
    }
    auto* header = new (block) MidiHeader;
    auto* bytes = reinterpret_cast<uint8_t*>(header + 1);
    std::memcpy(bytes, data, static_cast<size_t>(length));
    header->data = bytes;
    header->length = static_cast<uint32_t>(length);
    header->flags = 0;
    if (midiOutPrepareHeader(player.device, header) == MMSYSERR_NOERROR) {
        if (midiOutLongMsg(player.device, header) == MMSYSERR_NOERROR) {
            WaitUntilDone(*header);
        }
        midiOutUnprepareHeader(player.device, header);
    }
    header->~MidiHeader();
    std::free(block);
}

void SetReaderHandlers() {
    Mf_getc = SongGetc;
    Mf_onerror = OnError;
    Mf_onheader = OnHeader;
    Mf_onnoteon = OnNoteOn;
    Mf_onnoteoff = OnNoteOff;
    Mf_onkeypressure = OnKeyPressure;
    Mf_oncontroller = OnController;
    Mf_onpitchwheel = OnPitchWheel;
    Mf_onprogramchange = OnProgramChange;
    Mf_onchannelpressure = OnChannelPressure;
    Mf_ontempochange = OnTempoChange;
    Mf_onsysexmessage = OnSysex;
}

// Once per library life: unmute every channel and reset its controllers and volume.
void InitialiseDevice() {
    PlayerState& player = Player();
    for (uint8_t channel = 0; channel < 16; ++channel) {
        ChannelState& state = player.channels[channel];
        state.muted.store(0);
        const auto volume = static_cast<uint8_t>(state.volume.load());
        midiOutShortMsg(player.device, PackMessage(0xB0, channel, kResetAllControllers, 0));
        midiOutShortMsg(player.device, PackMessage(0xB0, channel, kPolyModeOn, 0));
        midiOutShortMsg(player.device, PackMessage(0xB0, channel, kChannelVolume, volume));
    }
    player.deviceInitialised = true;
}

void CloseDevice() {
    PlayerState& player = Player();
    midiOutClose(player.device);
    player.device = nullptr;
}

// The second pass over the open file: its events into a list of exactly `count` events, then
// into time order. False when the song cannot be played whole.
bool LoadEvents(uint32_t count) {
    PlayerState& player = Player();
    if (std::fseek(songFile, 0, SEEK_SET) != 0) {
        return false;  // a pipe, say: it cannot be read a second time
    }
    if (!player.events.Reserve(count)) {
        return false;
    }
    player.readError = false;
    SetReaderHandlers();
    mfread();
    return !player.readError && player.events.Sort();
}

uint32_t SaturatedCount(uint64_t count) {
    return count < UINT32_MAX ? static_cast<uint32_t>(count) : UINT32_MAX;
}

// The part of an open that a song and a live show share: closes what was open, resets the
// per-song controls and opens the device. False when the device cannot be opened.
bool OpenDevice(uint16_t window, uint16_t port) {
    PlayerState& player = Player();
    if (!player.events.Empty() || player.liveOnly) {
        CloseSong();
    }
    player.lastEventCount = 0;
    player.queue.Empty();
    player.tempoSeen = false;
    for (ChannelState& channel : player.channels) {
        channel.volume.store(kSongVolume);
        channel.transpose.store(0);
        channel.pendingTranspose.store(0);
        channel.program.store(0);
    }
    if (midiOutOpen(&player.device, port, window) != MMSYSERR_NOERROR) {
        player.device = nullptr;
        return false;
    }
    player.window = window;
    if (!player.deviceInitialised) {
        InitialiseDevice();
    }
    return true;
}

}  // namespace

int16_t OpenLive(uint16_t window, uint16_t port) {
    if (!OpenDevice(window, port)) {
        return -1;
    }
    PlayerState& player = Player();
    // A song played before may have left other volumes on the device; the volume keys start
    // from what is sent here.
    for (uint8_t channel = 0; channel < 16; ++channel) {
        midiOutShortMsg(player.device, PackMessage(0xB0, channel, kChannelVolume,
                                                   static_cast<uint8_t>(kSongVolume)));
    }
    player.liveOnly = true;
    timeBeginPeriod(1);
    return 0;
}

int16_t OpenSong(uint16_t window, uint16_t port, const char* file) {
    PlayerState& player = Player();
    if (!OpenDevice(window, port)) {
        return -1;
    }

    songFile = file != nullptr ? std::fopen(file, "rb") : nullptr;
    if (songFile == nullptr) {
        CloseDevice();
        return -2;
    }
    // Counted first, so that a song over the limit is refused before any memory is taken for
    // it, and the list is allocated once at its final size. A reader error found here is
    // found again by the loading pass, which (as always) sends the system-exclusive messages
    // before it.
    const uint64_t count = CountSongEvents(SongGetc);
    player.lastEventCount = SaturatedCount(count);
    const bool loaded = count <= player.maxEvents && LoadEvents(static_cast<uint32_t>(count));
    std::fclose(songFile);
    songFile = nullptr;

    if (!loaded || player.events.Empty()) {
        player.events.Clear();
        CloseDevice();
        return -3;
    }
    PlayEvent* head = player.events.Head();
    player.current.store(head);
    player.currentTime.store(head->time);
    timeBeginPeriod(1);
    return 0;
}

uint16_t CloseSong() {
    PlayerState& player = Player();
    StopPlayback();
    player.liveOnly = false;
    player.events.Clear();
    player.current.store(nullptr);
    timeEndPeriod(1);
    const uint16_t result = midiOutClose(player.device);
    player.device = nullptr;
    return result;
}

}  // namespace sv
