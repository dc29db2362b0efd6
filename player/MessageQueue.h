// The queue of played notes between the playback timer and the program: a lock-free ring of
// 65,536 packed MIDI messages, more than a stalled consumer meets in any realistic song (a
// second of the densest songs), with a count of every message it had to drop.
//
// One producer at a time (the playback timer while a song plays, the main thread otherwise)
// and one consumer (the main thread). Both positions only grow (wrapping at 2^32): the
// producer owns the write position, the consumer the read position, and each publishes its
// own with a release store after it has written or read the slot.
//
// Emptying normally happens with no producer running. The one exception is the end of a song,
// when the timer callback itself empties the queue before queueing the end-of-song message
// while the main thread may be taking a message. Emptying therefore never touches the read
// position: it publishes a discard mark (the write position at that moment); the consumer
// jumps to it before its next take, and the producer may reuse the slots before it at once,
// so the end-of-song message always finds room. A take that overlaps the emptying returns a
// message from before it (as if it had come just before the emptying) or, when its slot was
// reused meanwhile, notices the moved mark and takes again; nothing queued after the emptying
// is ever skipped or taken twice.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace sv {

class MessageQueue {
  public:
    static constexpr uint32_t kCapacity = 65536;  // a power of two

    // Producer. Stores the message, or counts it as dropped when the queue is full; returns
    // whether it was stored. Never blocks.
    bool Put(uint32_t message);
    // Consumer. The oldest message, or 0 when the queue is empty. Never blocks.
    uint32_t Get();
    // Drops every message queued so far. Called by the producer's side (never while another
    // thread puts).
    void Empty();

    // Messages waiting (exact on the consumer's thread when no producer runs).
    uint32_t Count() const;
    // Messages dropped for a full queue since the queue was made (wrapping at 2^32).
    uint32_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

  private:
    // Atomic because an emptying lets the producer reuse a slot the consumer may be reading;
    // on common processors their release stores and acquire loads cost what plain words cost.
    std::array<std::atomic<uint32_t>, kCapacity> slots_{};
    std::atomic<uint32_t> writePosition_{0};  // producer's
    std::atomic<uint32_t> readPosition_{0};   // consumer's
    std::atomic<uint32_t> discardBefore_{0};  // producer's side: Empty's mark
    std::atomic<uint32_t> dropped_{0};
};

}  // namespace sv
