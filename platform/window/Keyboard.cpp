// The held-key table. Written by the GUI on the user-interface thread; read from anywhere.
#include "platform/window/Keyboard.h"

#include <array>
#include <atomic>

namespace sv {
namespace {

// A function-local static, so the table exists before its first use from any thread; atomics let
// the GUI write and other threads read without a lock, and every entry starts false (up).
std::array<std::atomic<bool>, 256>& Held() {
    static std::array<std::atomic<bool>, 256> held{};
    return held;
}

bool InRange(int virtualKey) {
    return virtualKey >= 0 && virtualKey < 256;
}

}  // namespace

int16_t GetKeyState(int virtualKey) {
    return IsKeyDown(virtualKey) ? static_cast<int16_t>(0x8000) : int16_t{0};
}

bool IsKeyDown(int virtualKey) {
    return InRange(virtualKey) && Held()[static_cast<size_t>(virtualKey)].load();
}

// Each entry is read on its own, so the copy is not one snapshot when a key changes while it runs.
void GetKeyboardState(uint8_t state[256]) {
    for (size_t k = 0; k < 256; ++k) {
        state[k] = Held()[k].load() ? 0x80 : 0x00;
    }
}

// Codes outside 0 to 255 are ignored, and IsKeyDown reports them as up.
void SetKeyDown(int virtualKey, bool down) {
    if (InRange(virtualKey)) {
        Held()[static_cast<size_t>(virtualKey)].store(down);
    }
}

void ReleaseAllKeys() {
    for (auto& key : Held()) {
        key.store(false);
    }
}

}  // namespace sv
