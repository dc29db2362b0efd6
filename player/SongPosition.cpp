#include "player/SongPosition.h"

#include <cmath>

#include "player/Playback.h"
#include "player/PlayerState.h"
#include "smf/MidiFileReader.h"

namespace sv {
namespace {

// Whole seconds (truncated) from tick `from` to tick `to` at the current tempo; the tick
// distance is the full 32-bit difference taken as unsigned.
double WholeSeconds(int32_t from, int32_t to) {
    const PlayerState& player = Player();
    const uint32_t ticks = static_cast<uint32_t>(to) - static_cast<uint32_t>(from);
    return std::trunc(mfseconds(ticks, player.division, player.tempo.load()));
}

void PassTempoChange(const PlayEvent& e) {
    if (e.status == kTempoStatus) {
        Player().tempo.store(TempoOf(e));
    }
}

void Land(PlayEvent* e) {
    PlayerState& player = Player();
    player.current.store(e);
    player.currentTime.store(e->time);
}

void MoveForward(int32_t seconds) {
    PlayerState& player = Player();
    PlayEvent* e = player.current.load();
    if (e == nullptr) {
        return;  // already past the end
    }
    const int32_t from = player.currentTime.load();
    double s = WholeSeconds(from, e->time);
    while (s < seconds) {
        e = player.events.Next(e);
        if (e == nullptr) {
            player.current.store(nullptr);  // currentTime stays
            return;
        }
        s = WholeSeconds(from, e->time);
        PassTempoChange(*e);
    }
    Land(e);
}

void MoveBack(int32_t seconds) {
    PlayerState& player = Player();
    PlayEvent* e = player.current.load();
    if (e == nullptr) {
        // Past the end (a forward move ran off the song): count back from the last event.
        e = player.events.Tail();
        if (e == nullptr) {
            return;
        }
        player.currentTime.store(e->time);
    }
    const int32_t to = player.currentTime.load();
    double s = WholeSeconds(e->time, to);
    while (s < seconds) {
        e = player.events.Prev(e);
        if (e == nullptr) {
            break;
        }
        s = WholeSeconds(e->time, to);
        PassTempoChange(*e);
    }
    Land(e != nullptr ? e : player.events.Head());
}

}  // namespace

void MoveBySeconds(int16_t seconds) {
    StopPlayback();
    if (seconds > 0) {
        MoveForward(seconds);
    } else {
        MoveBack(-int32_t{seconds});
    }
}

}  // namespace sv
