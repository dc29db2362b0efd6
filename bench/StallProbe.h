// A thread of the benchmark's process that does nothing but sleep 1 ms at a time. When it
// wakes more than `threshold` late, the machine ran none of the process for that long: on
// these shared virtual machines both cores stop together for 2 to 90 ms several times a
// second even when nothing else runs (seen with two such threads pinned one to each core).
// A latency whose way overlaps such a stall waited for the machine, not for the program, so
// the benchmarks report their figures both over all and outside the stalls.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace sv::bench {

class StallProbe {
  public:
    using Clock = std::chrono::steady_clock;

    explicit StallProbe(Clock::duration threshold = std::chrono::milliseconds(1))
        : threshold_(threshold), thread_([this] { Watch(); }) {}
    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;
    ~StallProbe() {
        running_ = false;
        thread_.join();
    }

    bool Overlaps(Clock::time_point from, Clock::time_point to) {
        std::lock_guard lock(mutex_);
        return std::any_of(stalls_.begin(), stalls_.end(), [&](const auto& stall) {
            return stall.first < to && from < stall.second;
        });
    }

    // The stalls seen so far and the time they took.
    std::pair<size_t, Clock::duration> Total() {
        std::lock_guard lock(mutex_);
        Clock::duration sum{};
        for (const auto& [from, to] : stalls_) {
            sum += to - from;
        }
        return {stalls_.size(), sum};
    }

  private:
    void Watch() {
        constexpr auto kNap = std::chrono::milliseconds(1);
        Clock::time_point last = Clock::now();
        while (running_) {
            std::this_thread::sleep_for(kNap);
            const Clock::time_point now = Clock::now();
            if (now - last > kNap + threshold_) {
                std::lock_guard lock(mutex_);
                stalls_.emplace_back(last, now);
            }
            last = now;
        }
    }

    const Clock::duration threshold_;
    std::atomic<bool> running_{true};
    std::mutex mutex_;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> stalls_;
    std::thread thread_;
};

}  // namespace sv::bench
