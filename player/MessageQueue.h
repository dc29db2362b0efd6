// The queue of played notes between the playback timer and the program: a ring of 500 packed
// MIDI messages.
//
// One producer at a time (the playback timer while a song plays, the main thread otherwise)
// and one consumer (the main thread). The producer owns the write position, the consumer the
// read position; the count is the one shared counter, raised only after the slot is written.
//
// Emptying normally happens with no producer running. The one exception is the end of a song,
// when the timer callback itself empties the queue before queueing the end-of-song message
// while the main thread may be taking a message: emptying and taking therefore exclude each
// other with a small lock (puts never take it), so a take that overlaps the emptying can
// neither drive the count below zero nor lose the end-of-song message.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace sv {

class MessageQueue {
  public:
    static constexpr int16_t kCapacity = 500;

    // Producer. Stores the message, or drops it silently when the queue is full; returns
    // whether it was stored.
    bool Put(uint32_t message);
    // Consumer. The oldest message, or 0 when the queue is empty.
    uint32_t Get();
    // Drops every message. Called by the producer's side (never while another thread puts).
    void Empty();

    int16_t Count() const { return count_.load(std::memory_order_acquire); }

  private:
    std::array<uint32_t, kCapacity> slots_{};
    std::atomic<int16_t> count_{0};
    int16_t readPosition_ = 0;   // consumer's
    int16_t writePosition_ = 0;  // producer's
    std::mutex takeOrEmpty_;
};

}  // namespace sv
