// Whole-millisecond delays for the playback timer chain that keep the song's own time.
//
// Each gap between event groups lasts a fractional number of milliseconds; truncating each
// gap on its own would make every song play fast (by up to one millisecond per gap, several
// percent on dense songs). The schedule instead keeps the exact running time of the song
// since playback started, as a fraction in integers, and gives each delay as the whole
// milliseconds that take the timer chain up to that time: the fraction of one gap is carried
// into the next. With timers armed from absolute deadlines the events then stay within 1 ms of
// the file's tempo map however long the song is.
//
// Used only by the timer callback, and restarted by MP_START before it arms the chain.
#pragma once

#include <cstdint>

namespace sv {

class PlaybackSchedule {
  public:
    // Playback (re)starts with the song's header division: the running time counts from 0.
    void Restart(int16_t division);

    // The delay for the next gap of `ticks` at `tempo` (microseconds per quarter note; unused
    // for time-code divisions). On its own, right after Restart, this is the gap's length
    // truncated to whole milliseconds. A division that gives no clock gives 0.
    uint32_t NextDelay(uint32_t ticks, uint32_t tempo);

  private:
    // Running time in milliseconds = numerator / denominator.
    bool timeCode_ = false;
    uint64_t denominator_ = 0;
    unsigned __int128 numerator_ = 0;
    uint64_t scheduledMilliseconds_ = 0;
};

}  // namespace sv
