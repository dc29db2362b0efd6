// The song, position and tempo exports of the player library, and the timer callback.
#include <cmath>

#include "player/Playback.h"
#include "player/Player.h"
#include "player/PlayerState.h"
#include "player/SongLoader.h"
#include "player/SongPosition.h"

using sv::Player;

int16_t MP_OPEN(uint16_t window, uint16_t port, const char* file) {
    return sv::OpenSong(window, port, file);
}

uint16_t MP_CLOSE() {
    return sv::CloseSong();
}

void MP_START() {
    if (Player().liveOnly) {
        return;  // nothing to play, and a live show never ends
    }
    sv::StartPlayback();
}

void MP_STOP() {
    sv::StopPlayback();
}

void MP_REWIND() {
    if (Player().liveOnly) {
        return;
    }
    sv::RewindPlayback();
}

void MP_MOVE(int16_t seconds) {
    if (Player().liveOnly) {
        return;
    }
    sv::MoveBySeconds(seconds);
}

void MP_SKIP(int16_t, int16_t) {}

int16_t MP_GETTEMPO() {
    const double bpm = 60.0 / (Player().tempo.load() / 1000000.0);
    // A tempo of 0 (or under 1831 microseconds) is faster than a 16-bit result can say.
    return bpm < 32767.0 ? static_cast<int16_t>(bpm) : int16_t{32767};
}

void MP_SETTEMPO(int16_t bpm) {
    if (bpm <= 0) {
        return;
    }
    Player().tempo.store(static_cast<uint32_t>(60.0 / bpm * 1000000.0));
}

void MP_SETMAXEVENTS(uint32_t limit) {
    Player().maxEvents = limit;
}

uint32_t MP_LASTEVENTCOUNT() {
    return Player().lastEventCount;
}

void MP_SETWAKEUP(MpWakeFunction wake) {
    Player().wake.store(wake);
}

void MP_EVENT(uint32_t timerId, uint32_t message, uintptr_t user, uintptr_t param1,
              uintptr_t param2) {
    sv::PlaybackTimerFired(timerId, message, user, param1, param2);
}
