// The player's module state: one player per process.
//
// The fields the playback timer and the main thread share are atomics of their natural width
// (single words read and written whole); the rest belongs to the main thread, or to the timer
// callback while it runs (the timer service orders the two: arming happens before the
// callback, and a kill returns after it).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/midi/MidiOut.h"
#include "player/EventList.h"
#include "player/MessageQueue.h"
#include "player/PlaybackSchedule.h"

namespace sv {

inline constexpr uint32_t kDefaultTempo = 500000;  // microseconds per quarter note: 120 bpm
inline constexpr int16_t kSongVolume = 80;
// The most events a song may have until MP_SETMAXEVENTS says otherwise (400 MB of list).
inline constexpr uint32_t kDefaultMaxEvents = 50000000;

struct ChannelState {
    std::atomic<int16_t> muted{0};
    std::atomic<int16_t> volume{0};            // 0..127
    std::atomic<int16_t> transpose{0};         // semitones applied to note-on and note-off keys
    std::atomic<int16_t> pendingTranspose{0};  // becomes transpose at the next note-on
    std::atomic<int16_t> program{0};           // 0..127
};

struct PlayerState {
    MidiOutHandle device = nullptr;
    uint16_t window = 0;
    bool deviceInitialised = false;  // never cleared in the library's life
    bool liveOnly = false;           // opened by MP_OPENLIVE: a device and no song
    std::atomic<uint32_t> timer{0};  // the pending timer of the chain, 0 when none
    std::atomic<bool> started{false};
    EventList events;
    std::atomic<PlayEvent*> current{nullptr};  // the next event to play, or none
    std::atomic<int32_t> currentTime{0};       // time of the group just sent or waited for
    std::atomic<uint32_t> tempo{kDefaultTempo};
    bool tempoSeen = false;
    int16_t division = 0;
    bool readError = false;
    uint32_t maxEvents = kDefaultMaxEvents;  // MP_SETMAXEVENTS
    uint32_t lastEventCount = 0;             // MP_LASTEVENTCOUNT
    std::atomic<uint16_t> noteMask{0xFFFF};
    std::atomic<int16_t> mapDrums{0};
    std::array<ChannelState, 16> channels;
    MessageQueue queue;
    std::atomic<void (*)()> wake{nullptr};  // MP_SETWAKEUP's function
    PlaybackSchedule schedule;
};

PlayerState& Player();

}  // namespace sv
