/*
 * Keeps the reader's message bytes in one heap block that Grow swaps for a larger copy. Append
 * refuses bytes once the 16-bit limit is reached, and MfMessageBuffer hands out the one shared
 * instance.
 */
#include "smf/MessageBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sv {

MessageBuffer::~MessageBuffer() {
    std::free(data_);
}

MessageBuffer::AppendResult MessageBuffer::Append(uint8_t byte) {
    // This check comes before growing, so a full buffer reports Dropped instead of trying to
    // allocate past kMaxLength.
    if (length_ == kMaxLength) {
        return AppendResult::Dropped;
    }
    if (length_ >= capacity_ && !Grow()) {
        return AppendResult::OutOfMemory;
    }
    data_[length_] = byte;
    ++length_;
    return AppendResult::Stored;
}

const uint8_t* MessageBuffer::Data() const {
    static const uint8_t empty[1] = {0};
    return data_ != nullptr ? data_ : empty;
}

uint8_t MessageBuffer::ByteAt(int index) const {
    return index >= 0 && index < length_ ? data_[index] : 0;
}

void MessageBuffer::SetAllocator(Allocator allocator) {
    allocate_ = allocator;
}

bool MessageBuffer::Grow() {
    // The last step stops at the largest capacity a 16-bit count can hold.
    const int32_t newCapacity = std::min<int32_t>(capacity_ + kGrowStep, kMaxLength);
    // Example: from capacity 32640 the step would reach 32768, so the minimum clamps it to 32767.
    auto* block = static_cast<uint8_t*>(allocate_ != nullptr ? allocate_(newCapacity)
                                                             : std::malloc(newCapacity));
    if (block == nullptr) {
        return false;
    }
    // The old bytes are copied before the old block is freed. A failed allocation returns earlier
    // and leaves the block, length and capacity as they were.
    if (length_ > 0) {
        std::memcpy(block, data_, length_);
    }
    std::free(data_);
    data_ = block;
    capacity_ = static_cast<int16_t>(newCapacity);
    return true;
}

MessageBuffer& MfMessageBuffer() {
    static MessageBuffer buffer;
    return buffer;
}

}  // namespace sv
