// A timer callback that blocks until released, and the check that a kill from another thread
// waits for it: shared by the tests of both clocks.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/time/Timer.h"

namespace sv::testing_support {

inline std::atomic<bool> blockingEntered{false};
inline std::atomic<bool> blockingRelease{false};
inline std::atomic<bool> blockingFinished{false};

inline void ResetBlockingCallback() {
    blockingEntered = false;
    blockingRelease = false;
    blockingFinished = false;
}

// Runs until released (20 s at most, so a broken test cannot hang).
inline void BlockingCallback(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
    blockingEntered = true;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!blockingRelease && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    blockingFinished = true;
}

// With timer `id` running BlockingCallback on some thread: kills it from a third thread and
// checks that the kill returns only after the callback has finished.
inline void ExpectKillWaitsForBlockingCallback(uint32_t id) {
    while (!blockingEntered) {
        std::this_thread::yield();
    }
    std::atomic<bool> killReturned{false};
    std::atomic<bool> finishedWhenKillReturned{false};
    std::thread killer([&] {
        EXPECT_EQ(timeKillEvent(id), 0u);
        finishedWhenKillReturned = blockingFinished.load();
        killReturned = true;
    });
    // A kill that does not wait returns well within this; a pause can only hide a fault here,
    // never invent one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(killReturned) << "the kill returned while the callback was still running";
    blockingRelease = true;
    killer.join();
    EXPECT_TRUE(finishedWhenKillReturned);
}

}  // namespace sv::testing_support
