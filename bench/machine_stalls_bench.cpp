// How often the machine itself stops running this process, with nothing of ours to blame:
// one thread pinned to each core sleeps 1 ms at a time and notes every wake-up more than
// 1 ms late (a stall), then one thread spins on the clock for a while and notes how much of
// the time it was not running was still counted as its CPU time.
//
//   machine_stalls_bench [seconds]      (default 10, then as long again spinning)
//
// Prints, per core, the stalls and their time; how many of core 0's stalls overlapped one of
// core 1's (the whole machine stopped, not one core busy with another process); and for the
// spinning thread the time it was stopped and the part of it counted as its CPU time. The
// latency and CPU benchmarks name these figures as the machine's own.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Stall = std::pair<Clock::time_point, Clock::time_point>;

constexpr auto kNap = std::chrono::milliseconds(1);
constexpr auto kLate = std::chrono::milliseconds(1);

void PinToCore(int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

std::vector<Stall> WatchCore(int core, Clock::time_point until) {
    PinToCore(core);
    std::vector<Stall> stalls;
    Clock::time_point last = Clock::now();
    while (last < until) {
        std::this_thread::sleep_for(kNap);
        const Clock::time_point now = Clock::now();
        if (now - last > kNap + kLate) {
            stalls.emplace_back(last, now);
        }
        last = now;
    }
    return stalls;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

int64_t ThreadCpuNanos() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    const auto span =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const int cores = std::min(2, int(std::thread::hardware_concurrency()));

    const Clock::time_point until = Clock::now() + span;
    std::vector<std::vector<Stall>> stalls(static_cast<size_t>(cores));
    std::vector<std::thread> watchers;
    for (int core = 0; core < cores; ++core) {
        watchers.emplace_back([&, core] { stalls[size_t(core)] = WatchCore(core, until); });
    }
    for (std::thread& watcher : watchers) {
        watcher.join();
    }
    std::printf("sleeping 1 ms at a time for %.0f s, wake-ups more than 1 ms late:\n", seconds);
    for (int core = 0; core < cores; ++core) {
        const std::vector<Stall>& mine = stalls[size_t(core)];
        Clock::duration total{};
        Clock::duration longest{};
        for (const auto& [from, to] : mine) {
            total += to - from;
            longest = std::max(longest, to - from);
        }
        std::printf("core %d: %zu stalls, %.0f ms in all (%.1f %% of the time), longest %.1f ms\n",
                    core, mine.size(), Ms(total), 100.0 * Ms(total) / (seconds * 1000),
                    Ms(longest));
    }
    if (cores == 2) {
        const size_t together =
            size_t(std::count_if(stalls[0].begin(), stalls[0].end(), [&](const Stall& a) {
                return std::any_of(stalls[1].begin(), stalls[1].end(), [&](const Stall& b) {
                    return a.first < b.second && b.first < a.second;
                });
            }));
        std::printf("core 0's stalls that overlapped one of core 1's: %zu of %zu\n", together,
                    stalls[0].size());
    }

    // Spinning: time the thread was not running, and how much of it the system counted as
    // the thread's own CPU time (a paused virtual core charges its pause to whatever ran).
    PinToCore(0);
    const Clock::time_point spinUntil = Clock::now() + span;
    Clock::time_point last = Clock::now();
    int64_t lastCpu = ThreadCpuNanos();
    Clock::duration stopped{};
    int64_t chargedNanos = 0;
    while (last < spinUntil) {
        const Clock::time_point now = Clock::now();
        const int64_t cpu = ThreadCpuNanos();
        if (now - last > kLate) {
            stopped += now - last;
            chargedNanos += cpu - lastCpu;
        }
        last = now;
        lastCpu = cpu;
    }
    std::printf("spinning for %.0f s: stopped %.0f ms, of which %.0f ms counted as its CPU time\n",
                seconds, Ms(stopped), double(chargedNanos) / 1e6);
    return 0;
}
