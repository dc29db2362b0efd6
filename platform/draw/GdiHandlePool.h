// Hands out the small integer handles of the drawing layer's tables (objects, device
// contexts). Internal to libsv_platform.so.
#pragma once

#include <cstdint>
#include <deque>

namespace sv::gdi {

// The handles first..last, never-used ones first, then released ones in the order they were
// released (FIFO). Generators create and delete a pen per line, thousands per second: a
// released handle is reused only after every other free handle, so a stale handle kept by
// mistake does not immediately name a new object again.
class GdiHandlePool {
  public:
    GdiHandlePool(uint16_t first, uint16_t last) : nextFresh_(first), last_(last) {}

    // A free handle, or 0 when all are in use.
    uint16_t Acquire() {
        if (nextFresh_ <= last_) {
            return static_cast<uint16_t>(nextFresh_++);
        }
        if (released_.empty()) {
            return 0;
        }
        const uint16_t handle = released_.front();
        released_.pop_front();
        return handle;
    }

    // `handle` must have come from Acquire and not been released since.
    void Release(uint16_t handle) { released_.push_back(handle); }

  private:
    uint32_t nextFresh_;
    uint32_t last_;
    std::deque<uint16_t> released_;
};

}  // namespace sv::gdi
