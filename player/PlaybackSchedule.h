// The exact instant of each event group, from the song's tempo map, for the playback timers.
//
// Playback keeps the running time of the song since it started, as a fraction in integers
// (ticks times tempo over the division), and gives each group its absolute deadline in
// nanoseconds: the start plus that running time, rounded up to the next nanosecond so that no
// note goes out before its instant. Nothing is truncated per gap, so neither single notes nor
// the song as a whole run early or drift, however long the song is.
//
// Used only by the timer callback, and restarted by MP_START before it arms the first timer.
#pragma once

#include <cstdint>

namespace sv {

class PlaybackSchedule {
  public:
    // Playback (re)starts: the group waited for goes out at `startNanos` (timer clock), the
    // running time counts from there with the song's header division.
    void Restart(int16_t division, int64_t startNanos);

    // The instant (nanoseconds on the timer clock) of the group `ticks` after the previous
    // one, the gap timed at `tempo` (microseconds per quarter note; unused for time-code
    // divisions). A division that gives no clock gives the previous instant. A single gap is
    // cut to kLongestGapNanos (about 49 days); the gaps after it keep their own lengths.
    int64_t NextInstant(uint32_t ticks, uint32_t tempo);

    static constexpr int64_t kLongestGapNanos = int64_t{UINT32_MAX} * 1000000;

  private:
    // Running time since baseNanos_, in milliseconds = numerator / denominator.
    bool timeCode_ = false;
    uint64_t denominator_ = 0;
    unsigned __int128 numerator_ = 0;
    int64_t baseNanos_ = 0;
    int64_t lastNanos_ = 0;
};

}  // namespace sv
