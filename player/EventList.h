// The song in memory: every event of every track in one array, in time order.
//
// Built on the main thread while a song is opened; read without a lock by the playback timer
// while the song is open (the list does not change then).
//
// A song can hold tens of millions of events, so an event is a packed 8-byte record in one
// array sized exactly to the count a first pass over the file found: no per-event heap block,
// no links and no spare capacity. Nothing longer than a channel message is stored (the
// loader sends system-exclusive messages while it reads them).
#pragma once

#include <cstdint>

namespace sv {

struct PlayEvent {
    int32_t time = 0;     // ticks from the start of the event's track
    uint8_t status = 0;   // 0x80..0xE0 (channel removed), or 0xF0 for a tempo change
    uint8_t channel = 0;  // 0..15; tempo change: tempo bits 0-7
    uint8_t data1 = 0;    // tempo change: tempo bits 8-15
    uint8_t data2 = 0;    // 0 for program change and channel pressure; tempo: bits 16-23
};
static_assert(sizeof(PlayEvent) == 8, "an event must stay one packed 8-byte record");

inline constexpr uint8_t kTempoStatus = 0xF0;

inline uint32_t TempoOf(const PlayEvent& e) {
    return e.channel | (uint32_t{e.data1} << 8) | (uint32_t{e.data2} << 16);
}

// What the last Sort did, for tests that check the merge stays within n log(runs) steps.
struct SortWork {
    uint32_t runs = 0;         // ascending runs the events arrived in
    uint64_t comparisons = 0;  // time comparisons while finding and merging runs
};

// Filled in reading order (Reserve, then Append for each event), then put in time order by
// Sort: ascending time from head to tail, and an event goes after every event of equal or
// lower time, so events of equal time keep the order in which they were added (earlier tracks
// first, and within a track the file's order). Times compare as signed 32-bit numbers.
//
// Owns its array; it has no destructor, because the playback timer may still read the list
// while the process exits (Clear() frees it).
class EventList {
  public:
    // Frees what the list held and makes room for exactly `count` events. Returns false when
    // the memory cannot be had (the list is then empty and holds no room).
    bool Reserve(uint32_t count);
    // Adds an event after those added before. Returns false when the reserved room is full.
    bool Append(int32_t time, uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2);
    // Puts the events in time order as described above. Each track arrives as an ascending
    // run, so this is a stable merge of adjacent runs, pass after pass: O(n log runs) time,
    // with one scratch buffer of at most half the events. Returns false when that buffer
    // cannot be had (the events then stay in reading order).
    bool Sort();
    // Frees the array.
    void Clear();

    PlayEvent* Head() const { return size_ != 0 ? events_ : nullptr; }
    PlayEvent* Tail() const { return size_ != 0 ? events_ + size_ - 1 : nullptr; }
    // The event after (before) `e`, or none after the tail (before the head).
    PlayEvent* Next(PlayEvent* e) const { return e + 1 < events_ + size_ ? e + 1 : nullptr; }
    PlayEvent* Prev(PlayEvent* e) const { return e > events_ ? e - 1 : nullptr; }
    bool Empty() const { return size_ == 0; }
    uint32_t Size() const { return size_; }
    uint32_t Capacity() const { return capacity_; }
    const SortWork& LastSortWork() const { return sortWork_; }

  private:
    uint32_t RunEnd(uint32_t start);
    void MergeRuns(uint32_t start, uint32_t middle, uint32_t end, PlayEvent* scratch);

    PlayEvent* events_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    SortWork sortWork_;
};

}  // namespace sv
