// The song in memory: every event of every track, merged into one list in time order.
//
// Built on the main thread while a song is opened; read without a lock by the playback timer
// while the song is open (the list does not change then).
#pragma once

#include <cstdint>

namespace sv {

struct PlayEvent {
    int32_t time = 0;     // ticks from the start of the event's track
    uint8_t status = 0;   // 0x80..0xE0 (channel removed), or 0xF0 for a tempo change
    uint8_t channel = 0;  // 0..15; tempo change: tempo bits 0-7
    uint8_t data1 = 0;    // tempo change: tempo bits 8-15
    uint8_t data2 = 0;    // 0 for program change and channel pressure; tempo: bits 16-23
    PlayEvent* next = nullptr;
    PlayEvent* prev = nullptr;
};

inline constexpr uint8_t kTempoStatus = 0xF0;

inline uint32_t TempoOf(const PlayEvent& e) {
    return e.channel | (uint32_t{e.data1} << 8) | (uint32_t{e.data2} << 16);
}

// Ascending time from head to tail; an event goes after every event of equal or lower time,
// so events of equal time keep the order in which they were added (earlier tracks first).
// Owns its events; its destructor does not free them, because the playback timer may still
// read the list while the process exits (Clear() frees them).
class EventList {
  public:
    // Adds an event. Each search starts from the previous insertion, so adding a track in
    // time order costs a constant amount per event. Returns false when out of memory.
    bool Add(int32_t time, uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2);
    // Frees every event.
    void Clear();

    PlayEvent* Head() const { return head_; }
    PlayEvent* Tail() const { return tail_; }
    bool Empty() const { return head_ == nullptr; }

  private:
    PlayEvent* FindPredecessor(int32_t time) const;

    PlayEvent* head_ = nullptr;
    PlayEvent* tail_ = nullptr;
    PlayEvent* lastInserted_ = nullptr;
};

}  // namespace sv
