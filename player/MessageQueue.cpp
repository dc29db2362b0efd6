#include "player/MessageQueue.h"

namespace sv {
namespace {

constexpr uint32_t kMask = MessageQueue::kCapacity - 1;

// Whether position `a` lies after `b` on the wrapping count.
bool After(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b) > 0;
}

}  // namespace

bool MessageQueue::Put(uint32_t message) {
    const uint32_t write = writePosition_.load(std::memory_order_relaxed);
    // Slots before a discard mark come free only when the consumer has jumped past them: it
    // may be reading one of them right now.
    if (write - readPosition_.load(std::memory_order_acquire) >= kCapacity) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    slots_[write & kMask] = message;
    // Only now may the consumer see the slot.
    writePosition_.store(write + 1, std::memory_order_release);
    return true;
}

uint32_t MessageQueue::Get() {
    uint32_t read = readPosition_.load(std::memory_order_relaxed);
    const uint32_t discard = discardBefore_.load(std::memory_order_acquire);
    if (After(discard, read)) {
        read = discard;
    }
    if (read == writePosition_.load(std::memory_order_acquire)) {
        readPosition_.store(read, std::memory_order_release);
        return 0;
    }
    const uint32_t message = slots_[read & kMask];
    // Releases the slot to the producer only after it has been read.
    readPosition_.store(read + 1, std::memory_order_release);
    return message;
}

void MessageQueue::Empty() {
    discardBefore_.store(writePosition_.load(std::memory_order_relaxed), std::memory_order_release);
}

uint32_t MessageQueue::Count() const {
    const uint32_t write = writePosition_.load(std::memory_order_acquire);
    uint32_t read = readPosition_.load(std::memory_order_acquire);
    const uint32_t discard = discardBefore_.load(std::memory_order_acquire);
    if (After(discard, read)) {
        read = discard;
    }
    return write - read;
}

}  // namespace sv
