#include "player/Playback.h"

#include <algorithm>

#include "platform/midi/MidiOut.h"
#include "platform/time/Timer.h"
#include "player/MidiPacking.h"
#include "player/Player.h"
#include "player/PlayerState.h"

namespace sv {
namespace {

constexpr int64_t kFirstDelayNanos = 100'000'000;
constexpr uint8_t kAllNotesOff = 123;
constexpr uint8_t kSustainPedal = 64;

// Set while this thread runs the playback callback: a stop from there cannot wait for the
// callback it is part of.
thread_local bool insideCallback = false;

// Tells the owner (the program's main loop) that messages wait in the queue.
void WakeOwner() {
    if (void (*wake)() = Player().wake.load()) {
        wake();
    }
}

bool IsNote(uint8_t status) {
    return status == 0x90 || status == 0x80;
}

// Ends the chain of timers. From the main thread: a callback running right now may arm the
// next link before it sees `started` cleared, so kill until the stored identifier no longer
// changes; each kill returns only after that timer's running callback has finished. From
// inside the callback: kill only what would follow, and leave the identifier stored so that
// the main thread can still wait for this callback to finish.
void EndTimerChain() {
    PlayerState& player = Player();
    uint32_t id = player.timer.load();
    if (insideCallback) {
        timeKillEvent(id);
        return;
    }
    while (id != 0) {
        timeKillEvent(id);
        if (player.timer.compare_exchange_strong(id, 0)) {
            return;
        }
    }
}

// Sends one event; returns whether it put a note into the queue.
bool SendEvent(const PlayEvent& e) {
    PlayerState& player = Player();
    if (e.status == kTempoStatus) {
        player.tempo.store(TempoOf(e));
        return false;
    }
    ChannelState& channel = player.channels[e.channel & 0x0F];
    int16_t transpose = channel.transpose.load(std::memory_order_relaxed);
    if (e.status == 0x90) {
        // An octave change starts with the channel's next note-on, so notes held across it
        // are released with the transposition they were started with.
        const int16_t pending = channel.pendingTranspose.load(std::memory_order_relaxed);
        if (pending != transpose) {
            transpose = pending;
            channel.transpose.store(pending, std::memory_order_relaxed);
        }
    }
    uint8_t key = e.data1;
    if (IsNote(e.status)) {
        key = static_cast<uint8_t>(std::clamp(int32_t{e.data1} + transpose, 0, 127));
    }
    const uint32_t message = PackMessage(e.status, e.channel, key, e.data2);
    if (channel.muted.load(std::memory_order_relaxed) == 0) {
        midiOutShortMsg(player.device, message);
    }
    // A muted channel still feeds the pictures.
    return IsNote(e.status) &&
           ((player.noteMask.load(std::memory_order_relaxed) >> e.channel) & 1) != 0 &&
           player.queue.Put(message);
}

void EndOfSong() {
    RewindPlayback();
    QueueMessage(kEndOfSongMessage);
}

}  // namespace

void PlaybackTimerFired(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
    PlayerState& player = Player();
    if (!player.started.load()) {
        return;  // fired after a stop
    }
    insideCallback = true;
    bool queued = false;
    PlayEvent* e = player.current.load();
    while (e != nullptr) {
        const int32_t currentTime = player.currentTime.load(std::memory_order_relaxed);
        if (e->time != currentTime) {
            // The full 32-bit distance, taken as unsigned.
            const uint32_t ticks =
                static_cast<uint32_t>(e->time) - static_cast<uint32_t>(currentTime);
            player.currentTime.store(e->time, std::memory_order_relaxed);
            const int64_t instant = player.schedule.NextInstant(ticks, player.tempo.load());
            player.timer.store(TimerSetAt(instant, PlaybackTimerFired, 0));
            break;
        }
        queued = SendEvent(*e) || queued;
        e = player.events.Next(e);
        player.current.store(e);
    }
    if (e == nullptr) {
        EndOfSong();  // wakes the main loop itself
    } else if (queued) {
        WakeOwner();  // once for the whole group
    }
    insideCallback = false;
}

void StartPlayback() {
    PlayerState& player = Player();
    if (player.started.load()) {
        return;
    }
    // A callback may still be finishing the end of a song; it must be done before the
    // position is read.
    EndTimerChain();
    if (player.current.load() == nullptr) {
        QueueMessage(kEndOfSongMessage);
        return;
    }
    const int64_t start = TimerNowNanos() + kFirstDelayNanos;
    player.schedule.Restart(player.division, start);
    player.started.store(true);
    const uint32_t id = TimerSetAt(start, PlaybackTimerFired, 0);
    // Unless the chain has already moved on (this thread was paused for longer than the first
    // delay), the new timer is the one to cancel.
    uint32_t none = 0;
    player.timer.compare_exchange_strong(none, id);
}

void StopPlayback() {
    PlayerState& player = Player();
    const bool wasStarted = player.started.exchange(false);
    EndTimerChain();
    if (!wasStarted) {
        return;
    }
    for (uint8_t channel = 0; channel < 16; ++channel) {
        SilenceChannel(channel);
    }
    midiOutReset(player.device);
    player.queue.Empty();
}

void RewindPlayback() {
    StopPlayback();
    PlayerState& player = Player();
    PlayEvent* head = player.events.Head();
    player.current.store(head);
    if (head != nullptr) {
        player.currentTime.store(head->time);
    }
}

void SilenceChannel(uint8_t channel) {
    const MidiOutHandle device = Player().device;
    midiOutShortMsg(device, PackMessage(0xB0, channel, kAllNotesOff, 0));
    midiOutShortMsg(device, PackMessage(0xB0, channel, kSustainPedal, 0));
}

void QueueMessage(uint32_t message) {
    if (Player().queue.Put(message)) {
        WakeOwner();
    }
}

}  // namespace sv
