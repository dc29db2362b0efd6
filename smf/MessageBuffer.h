// The reader's message buffer: collects the data bytes of one meta, system-exclusive or escape
// event.
//
// It grows in steps of 128 bytes (a new block of the larger size, the old content copied over,
// the old block released), is emptied before each message and never shrinks, so one buffer
// serves every message of every file. Length and capacity are 16-bit: the buffer holds at
// most 32767 bytes, and bytes beyond that are dropped.
//
// Not thread-safe; owned by the reader of one deliverable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sv {

class MessageBuffer {
  public:
    static constexpr int16_t kGrowStep = 128;
    static constexpr int16_t kMaxLength = INT16_MAX;
    // Returns a block that std::free can release, or nullptr.
    using Allocator = void* (*)(std::size_t);

    enum class AppendResult {
        Stored,
        Dropped,      // the buffer is full at kMaxLength; the byte is not kept
        OutOfMemory,  // the buffer could not grow; the byte is not kept
    };

    MessageBuffer() = default;
    ~MessageBuffer();
    MessageBuffer(const MessageBuffer&) = delete;
    MessageBuffer& operator=(const MessageBuffer&) = delete;

    // Length 0; the capacity stays.
    void Clear() { length_ = 0; }
    AppendResult Append(uint8_t byte);

    int16_t Length() const { return length_; }
    int16_t Capacity() const { return capacity_; }
    // The stored bytes. Never null: before the first growth it points at an empty message.
    const uint8_t* Data() const;
    // Byte `index` of the message, or 0 when the message is shorter.
    uint8_t ByteAt(int index) const;

    // Replaces the allocation function (tests use it to make growth fail); nullptr restores
    // std::malloc.
    void SetAllocator(Allocator allocator);

  private:
    bool Grow();

    uint8_t* data_ = nullptr;
    int16_t length_ = 0;
    int16_t capacity_ = 0;
    Allocator allocate_ = nullptr;
};

// The reader's own buffer (one per deliverable).
MessageBuffer& MfMessageBuffer();

}  // namespace sv
