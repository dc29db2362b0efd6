// The timer service behind Timer.h: one queue of absolute deadlines shared by the real clock
// (served by one timer thread) and the virtual clock (served by whoever advances it).
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "platform/time/Timer.h"

namespace sv {
namespace {

constexpr int64_t kNanosPerMicro = 1000;
constexpr int64_t kNanosPerMilli = 1000000;

int64_t RealNowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::chrono::steady_clock::time_point SteadyPoint(int64_t nanos) {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(nanos));
}

// Real-time scheduling keeps other busy threads of the machine from delaying a due callback
// by a time slice. The lowest real-time priority is enough to come before every normal
// thread; where the system refuses it (no privilege, a container) the timer thread stays an
// ordinary thread, which only costs precision.
void AskForRealTimeScheduling() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    if (param.sched_priority >= 0) {
        (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    }
}

struct PendingTimer {
    int64_t deadline = 0;     // nanoseconds on the active clock
    uint64_t order = 0;       // arming order: breaks ties between equal deadlines
    int64_t periodNanos = 0;  // 0 for a one-shot timer
    TimerCallback callback = nullptr;
    uintptr_t user = 0;
};

struct QueueKey {
    int64_t deadline;
    uint64_t order;
    uint32_t id;
    bool operator<(const QueueKey& other) const {
        return std::tie(deadline, order) < std::tie(other.deadline, other.order);
    }
};

// A timer taken out of the queue to be run.
struct FiredTimer {
    uint32_t id = 0;
    int64_t deadline = 0;
    TimerCallback callback = nullptr;
    uintptr_t user = 0;
};

class TimerService {
  public:
    static TimerService& Instance() {
        static TimerService service;
        return service;
    }

    ~TimerService() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) {
            // exit() called from inside a callback would otherwise join itself.
            if (thread_.get_id() == std::this_thread::get_id()) {
                thread_.detach();
            } else {
                thread_.join();
            }
        }
    }

    uint32_t Arm(uint32_t delayMs, TimerCallback callback, uintptr_t user, bool periodic) {
        if (callback == nullptr || (periodic && delayMs == 0)) {
            return 0;
        }
        std::lock_guard lock(mutex_);
        // Inside a callback the delay counts from that callback's deadline, so a chain of
        // self-re-arming timers does not accumulate the lateness of each link.
        const int64_t base = InsideCallback() ? runningDeadline_ : NowLocked();
        const int64_t delayNanos = int64_t{delayMs} * kNanosPerMilli;
        return Insert(base + delayNanos, periodic ? delayNanos : 0, callback, user);
    }

    uint32_t ArmAt(int64_t deadlineNanos, TimerCallback callback, uintptr_t user) {
        if (callback == nullptr) {
            return 0;
        }
        std::lock_guard lock(mutex_);
        return Insert(deadlineNanos, 0, callback, user);
    }

    bool Kill(uint32_t id) {
        std::unique_lock lock(mutex_);
        const bool wasPending = ErasePending(id);
        if (runningId_ == id && id != 0) {
            // From inside its own callback the kill only prevents what comes after it; from
            // any other thread it waits until the running callback has returned.
            if (!InsideCallback()) {
                finished_.wait(lock, [&] { return runningId_ != id; });
            }
            return true;
        }
        return wasPending;
    }

    int64_t NowNanos() const { return virtualActive_.load() ? virtualNow_.load() : RealNowNanos(); }

    // To virtual time: always starts afresh at 0. Back to real time: only when virtual time is
    // active, so that a stray call does not drop real timers.
    void SwitchClock(bool toVirtual) {
        std::unique_lock lock(mutex_);
        if (!toVirtual && !virtualActive_) {
            return;
        }
        WaitForRunningCallback(lock);
        timers_.clear();
        queue_.clear();
        virtualNow_ = 0;
        virtualActive_ = toVirtual;
        wake_.notify_all();
    }

    bool VirtualActive() const { return virtualActive_.load(); }

    void AdvanceVirtualTo(int64_t nanos) {
        std::unique_lock lock(mutex_);
        FiredTimer fired;
        while (virtualActive_ && TakeDue(nanos, &fired)) {
            RunFired(lock, fired);
        }
        if (virtualActive_ && nanos > virtualNow_) {
            virtualNow_ = nanos;
        }
    }

    bool RunNextVirtual() {
        std::unique_lock lock(mutex_);
        FiredTimer fired;
        if (!virtualActive_ || !TakeDue(INT64_MAX, &fired)) {
            return false;
        }
        RunFired(lock, fired);
        return true;
    }

    int64_t NextDeadline() const {
        std::lock_guard lock(mutex_);
        return queue_.empty() ? -1 : queue_.begin()->deadline;
    }

    int PendingCount() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(timers_.size());
    }

  private:
    TimerService() = default;

    int64_t NowLocked() const { return virtualActive_ ? virtualNow_.load() : RealNowNanos(); }

    uint32_t Insert(int64_t deadline, int64_t periodNanos, TimerCallback callback, uintptr_t user) {
        const uint32_t id = NextId();
        PendingTimer timer;
        timer.deadline = deadline;
        timer.order = nextOrder_++;
        timer.periodNanos = periodNanos;
        timer.callback = callback;
        timer.user = user;
        timers_[id] = timer;
        queue_.insert({timer.deadline, timer.order, id});
        if (!virtualActive_) {
            StartThreadLocked();
            if (queue_.begin()->id == id) {
                wake_.notify_one();
            }
        }
        return id;
    }

    bool InsideCallback() const {
        return runningId_ != 0 && runningThread_ == std::this_thread::get_id();
    }

    uint32_t NextId() {
        do {
            ++lastId_;
        } while (lastId_ == 0 || lastId_ == runningId_ || timers_.count(lastId_) != 0);
        return lastId_;
    }

    bool ErasePending(uint32_t id) {
        auto found = timers_.find(id);
        if (found == timers_.end()) {
            return false;
        }
        queue_.erase({found->second.deadline, found->second.order, id});
        timers_.erase(found);
        return true;
    }

    // Takes the earliest timer due at or before `limit` out of the queue (a periodic timer is
    // queued again one period later) and moves virtual time to its deadline.
    bool TakeDue(int64_t limit, FiredTimer* fired) {
        if (queue_.empty() || queue_.begin()->deadline > limit) {
            return false;
        }
        const QueueKey key = *queue_.begin();
        queue_.erase(queue_.begin());
        auto entry = timers_.find(key.id);
        PendingTimer& timer = entry->second;
        *fired = {key.id, key.deadline, timer.callback, timer.user};
        if (timer.periodNanos > 0) {
            timer.deadline += timer.periodNanos;
            timer.order = nextOrder_++;
            queue_.insert({timer.deadline, timer.order, key.id});
        } else {
            timers_.erase(entry);
        }
        if (virtualActive_ && key.deadline > virtualNow_) {
            virtualNow_ = key.deadline;
        }
        return true;
    }

    // Runs one callback without holding the lock, so that it may arm and kill timers.
    void RunFired(std::unique_lock<std::mutex>& lock, const FiredTimer& fired) {
        runningId_ = fired.id;
        runningThread_ = std::this_thread::get_id();
        runningDeadline_ = fired.deadline;
        lock.unlock();
        fired.callback(fired.id, 0, fired.user, 0, 0);
        lock.lock();
        runningId_ = 0;
        runningThread_ = std::thread::id();
        finished_.notify_all();
    }

    void WaitForRunningCallback(std::unique_lock<std::mutex>& lock) {
        if (!InsideCallback()) {
            finished_.wait(lock, [&] { return runningId_ == 0; });
        }
    }

    void StartThreadLocked() {
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { ThreadMain(); });
        }
    }

    void ThreadMain() {
        // Without this the kernel may defer a wake-up by its default 50 us slack.
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        AskForRealTimeScheduling();
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (virtualActive_ || queue_.empty()) {
                wake_.wait(lock);
                continue;
            }
            const int64_t deadline = queue_.begin()->deadline;
            if (deadline > RealNowNanos()) {
                wake_.wait_until(lock, SteadyPoint(deadline));
                continue;
            }
            FiredTimer fired;
            if (TakeDue(deadline, &fired)) {
                RunFired(lock, fired);
            }
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;      // the timer thread: new earliest deadline, switch, stop
    std::condition_variable finished_;  // a callback has returned
    std::map<uint32_t, PendingTimer> timers_;
    std::set<QueueKey> queue_;
    uint32_t lastId_ = 0;
    uint64_t nextOrder_ = 0;
    uint32_t runningId_ = 0;
    std::thread::id runningThread_;
    int64_t runningDeadline_ = 0;
    std::atomic<bool> virtualActive_{false};
    std::atomic<int64_t> virtualNow_{0};
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

uint32_t timeSetEvent(uint32_t delayMs, uint32_t resolutionMs, TimerCallback callback,
                      uintptr_t user, uint32_t flags) {
    return TimerService::Instance().Arm(delayMs, callback, user, (flags & TIME_PERIODIC) != 0);
}

uint32_t TimerSetAt(int64_t deadlineNanos, TimerCallback callback, uintptr_t user) {
    return TimerService::Instance().ArmAt(deadlineNanos, callback, user);
}

uint32_t timeKillEvent(uint32_t timerId) {
    return TimerService::Instance().Kill(timerId) ? 0 : 1;
}

uint32_t timeBeginPeriod(uint32_t periodMs) {
    return 0;
}

uint32_t timeEndPeriod(uint32_t periodMs) {
    return 0;
}

uint32_t timeGetTime() {
    // Truncation to 32 bits is the wrap-around every caller expects.
    return static_cast<uint32_t>(TimerNowMicros() / 1000);
}

int64_t TimerNowMicros() {
    return TimerService::Instance().NowNanos() / kNanosPerMicro;
}

int64_t TimerNowNanos() {
    return TimerService::Instance().NowNanos();
}

VirtualClock& VirtualClock::Install() {
    static VirtualClock clock;
    TimerService::Instance().SwitchClock(true);
    return clock;
}

void VirtualClock::UseRealClock() {
    TimerService::Instance().SwitchClock(false);
}

bool VirtualClock::Active() {
    return TimerService::Instance().VirtualActive();
}

int64_t VirtualClock::NowMicros() const {
    return TimerService::Instance().NowNanos() / kNanosPerMicro;
}

void VirtualClock::AdvanceTo(int64_t micros) {
    TimerService::Instance().AdvanceVirtualTo(micros * kNanosPerMicro);
}

void VirtualClock::AdvanceToNanos(int64_t nanos) {
    TimerService::Instance().AdvanceVirtualTo(nanos);
}

bool VirtualClock::RunNext() {
    return TimerService::Instance().RunNextVirtual();
}

int64_t VirtualClock::NextDeadline() const {
    const int64_t nanos = TimerService::Instance().NextDeadline();
    // Rounded up, so that advancing to it runs the timer.
    return nanos < 0 ? -1 : (nanos + kNanosPerMicro - 1) / kNanosPerMicro;
}

int VirtualClock::PendingCount() const {
    return TimerService::Instance().PendingCount();
}

}  // namespace sv
