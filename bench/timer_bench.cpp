// Timer lateness on the real clock: a chain of one-shot timers that re-arm themselves from
// their callback, as the player does, once with 1 ms links and once with 10 ms links. Each
// callback's lateness is measured against its absolute deadline (the start plus the sum of
// the delays so far), so drift would show as growing lateness.
//
//   timer_bench [links of 1 ms] [links of 10 ms]     (defaults 5000 and 2000)
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/time/Timer.h"

namespace {

struct ChainRun {
    uint32_t delayMs = 0;
    int links = 0;
    int64_t start = 0;
    std::vector<int64_t> lateness;  // microseconds, one per callback
    std::mutex mutex;
    std::condition_variable done;
};

ChainRun* run = nullptr;

void Link(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
    const int64_t now = sv::TimerNowMicros();
    std::lock_guard lock(run->mutex);
    const int64_t deadline =
        run->start + static_cast<int64_t>(run->lateness.size() + 1) * run->delayMs * 1000;
    run->lateness.push_back(now - deadline);
    if (static_cast<int>(run->lateness.size()) < run->links) {
        sv::timeSetEvent(run->delayMs, 1, Link, 0, sv::TIME_ONESHOT);
    } else {
        run->done.notify_all();
    }
}

int64_t Percentile(const std::vector<int64_t>& sorted, double fraction) {
    const size_t index = static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

void Measure(uint32_t delayMs, int links) {
    ChainRun chain;
    chain.delayMs = delayMs;
    chain.links = links;
    chain.lateness.reserve(static_cast<size_t>(links));
    run = &chain;
    std::unique_lock lock(chain.mutex);
    // Read just before arming, so the measured deadlines are at most a few microseconds early
    // against the service's own: lateness is overstated, never hidden.
    chain.start = sv::TimerNowMicros();
    sv::timeSetEvent(delayMs, 1, Link, 0, sv::TIME_ONESHOT);
    chain.done.wait(lock, [&] { return static_cast<int>(chain.lateness.size()) == links; });

    std::vector<int64_t> sorted = chain.lateness;
    std::sort(sorted.begin(), sorted.end());
    const int64_t lastLateness = chain.lateness.back();
    std::printf(
        "chain %2u ms x %d: lateness p50 %lld us, p99 %lld us, max %lld us, min %lld us, "
        "last link %lld us\n",
        delayMs, links, static_cast<long long>(Percentile(sorted, 0.50)),
        static_cast<long long>(Percentile(sorted, 0.99)), static_cast<long long>(sorted.back()),
        static_cast<long long>(sorted.front()), static_cast<long long>(lastLateness));
}

}  // namespace

int main(int argc, char** argv) {
    const int shortLinks = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int longLinks = argc > 2 ? std::atoi(argv[2]) : 2000;
    sv::timeBeginPeriod(1);
    Measure(1, std::max(1, shortLinks));
    Measure(10, std::max(1, longLinks));
    sv::timeEndPeriod(1);
    return 0;
}
