#include "player/MessageQueue.h"

namespace sv {
namespace {

constexpr uint32_t kMask = MessageQueue::kCapacity - 1;

// Whether position `a` lies after `b` on the wrapping count.
bool After(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b) > 0;
}

// The first position not yet free for the producer: the consumer's, or the discard mark when
// an emptying put it further.
uint32_t FirstTaken(uint32_t read, uint32_t discard) {
    return After(discard, read) ? discard : read;
}

}  // namespace

bool MessageQueue::Put(uint32_t message) {
    const uint32_t write = writePosition_.load(std::memory_order_relaxed);
    const uint32_t taken = FirstTaken(readPosition_.load(std::memory_order_acquire),
                                      discardBefore_.load(std::memory_order_relaxed));
    if (write - taken >= kCapacity) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // A slot before the discard mark may be reused while the consumer still reads it. A
    // consumer that reads the new message through this release also sees the mark that
    // Empty published before it, and takes again.
    slots_[write & kMask].store(message, std::memory_order_release);
    // Only now may the consumer see the slot.
    writePosition_.store(write + 1, std::memory_order_release);
    return true;
}

uint32_t MessageQueue::Get() {
    for (;;) {
        const uint32_t read = FirstTaken(readPosition_.load(std::memory_order_relaxed),
                                         discardBefore_.load(std::memory_order_acquire));
        if (read == writePosition_.load(std::memory_order_acquire)) {
            readPosition_.store(read, std::memory_order_release);
            return 0;
        }
        const uint32_t message = slots_[read & kMask].load(std::memory_order_acquire);
        if (After(discardBefore_.load(std::memory_order_acquire), read)) {
            continue;  // emptied meanwhile: the slot may hold a newer message already
        }
        // Releases the slot to the producer only after it has been read.
        readPosition_.store(read + 1, std::memory_order_release);
        return message;
    }
}

void MessageQueue::Empty() {
    discardBefore_.store(writePosition_.load(std::memory_order_relaxed), std::memory_order_release);
}

uint32_t MessageQueue::Count() const {
    const uint32_t write = writePosition_.load(std::memory_order_acquire);
    return write - FirstTaken(readPosition_.load(std::memory_order_acquire),
                              discardBefore_.load(std::memory_order_acquire));
}

}  // namespace sv
