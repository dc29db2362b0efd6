#include "player/MessageQueue.h"

namespace sv {

bool MessageQueue::Put(uint32_t message) {
    if (count_.load(std::memory_order_acquire) >= kCapacity) {
        return false;
    }
    slots_[writePosition_] = message;
    writePosition_ = static_cast<int16_t>((writePosition_ + 1) % kCapacity);
    // Only now may the consumer see the slot.
    count_.fetch_add(1, std::memory_order_release);
    return true;
}

uint32_t MessageQueue::Get() {
    std::lock_guard lock(takeOrEmpty_);
    if (count_.load(std::memory_order_acquire) <= 0) {
        return 0;
    }
    const uint32_t message = slots_[readPosition_];
    readPosition_ = static_cast<int16_t>((readPosition_ + 1) % kCapacity);
    count_.fetch_sub(1, std::memory_order_acq_rel);
    return message;
}

void MessageQueue::Empty() {
    std::lock_guard lock(takeOrEmpty_);
    count_.store(0, std::memory_order_release);
    readPosition_ = 0;
    writePosition_ = 0;
}

}  // namespace sv
