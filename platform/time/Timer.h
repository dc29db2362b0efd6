// One-shot timers (after whole milliseconds, or at an absolute instant in nanoseconds) and
// the clock they run on, on the real clock or on a virtual clock that tests and the offline
// renderer advance by hand.
//
// Real clock: one timer thread, a priority queue of absolute deadlines in nanoseconds on
// steady_clock, woken with a condition variable (timer slack 1 ns). The thread asks for
// real-time scheduling (SCHED_FIFO at the lowest priority) and stays an ordinary thread
// where the system refuses it. Callbacks run on that thread.
//
// Deadlines are absolute. A timer armed from inside a timer callback counts its delay from
// the deadline of the callback that is running, not from the moment of the call; a timer
// armed from any other thread counts from now. A chain of timers that re-arm themselves
// therefore keeps the sum of its delays exactly, however late a callback runs.
//
// Virtual clock: time stands still until the owner advances it; every due callback then runs
// on the advancing thread at its exact virtual instant, in deadline order (equal deadlines in
// the order they were armed).
#pragma once

#include <cstdint>

#include "platform/Export.h"

namespace sv {

// Arguments as the multimedia timer passes them; the player ignores them all.
using TimerCallback = void (*)(uint32_t timerId, uint32_t message, uintptr_t user, uintptr_t param1,
                               uintptr_t param2);

inline constexpr uint32_t TIME_ONESHOT = 0x0000;
inline constexpr uint32_t TIME_PERIODIC = 0x0001;

// Arms a timer that calls `callback` after `delayMs` milliseconds (0 fires at once; from
// inside a callback, right after it). TIME_PERIODIC repeats every `delayMs` until killed.
// `resolutionMs` is ignored: every timer is as precise as the timer thread can be.
// Returns its identifier (never 0, not reused while the timer is pending or running), or 0
// for a null callback or a periodic timer of 0 ms. Thread-safe.
SV_PLATFORM_API uint32_t timeSetEvent(uint32_t delayMs, uint32_t resolutionMs,
                                      TimerCallback callback, uintptr_t user, uint32_t flags);

// Cancels a timer. When it returns, no callback of that timer is running or will run, also
// when it is called from inside that very callback (the running callback finishes; nothing
// after it). From any other thread it waits for a running callback of that timer to return,
// so the caller must not hold anything that callback waits for. Only that one identifier is
// covered: a timer the running callback arms meanwhile stays pending (a caller that stops a
// self-re-arming chain from another thread must make the chain end itself, e.g. by a flag
// the callback checks, or kill the identifier it stored again after this returns).
// Returns 0 on success (pending or running), non-zero for an unknown identifier (never armed,
// already killed, or a one-shot timer whose callback has finished). Thread-safe.
SV_PLATFORM_API uint32_t timeKillEvent(uint32_t timerId);

// Arms a one-shot timer that calls `callback` at `deadlineNanos` on the timer clock
// (TimerNowNanos); a deadline already passed fires at once. Schedules that know the exact
// instant of each event use this instead of chaining whole-millisecond delays. Returns its
// identifier (as timeSetEvent's, killed with timeKillEvent), or 0 for a null callback.
// Thread-safe.
SV_PLATFORM_API uint32_t TimerSetAt(int64_t deadlineNanos, TimerCallback callback, uintptr_t user);

// Resolution requests; kept for the callers' symmetry, always succeed (return 0).
SV_PLATFORM_API uint32_t timeBeginPeriod(uint32_t periodMs);
SV_PLATFORM_API uint32_t timeEndPeriod(uint32_t periodMs);

// Milliseconds since an arbitrary start, 32-bit, wrapping. Follows the virtual clock while
// one is installed.
SV_PLATFORM_API uint32_t timeGetTime();

// The time the timer service runs on, in microseconds (steady clock or virtual).
SV_PLATFORM_API int64_t TimerNowMicros();
// The same clock in nanoseconds.
SV_PLATFORM_API int64_t TimerNowNanos();

// Process-wide switch to virtual time. Install() kills every pending timer, sets virtual time
// to 0 and returns the clock (also when it was active already); UseRealClock() switches back
// (pending virtual timers are dropped; nothing happens when the real clock is active). Both
// wait for a callback that runs on another thread. Advance from one thread at a time.
class SV_PLATFORM_API VirtualClock {
  public:
    static VirtualClock& Install();
    static void UseRealClock();
    static bool Active();

    int64_t NowMicros() const;
    // Runs every timer whose deadline is <= `micros` in order, then sets the time to
    // `micros`. Callbacks may arm and kill timers; those that fall due are run too.
    void AdvanceTo(int64_t micros);
    void AdvanceBy(int64_t micros) { AdvanceTo(NowMicros() + micros); }
    // AdvanceTo at nanosecond precision.
    void AdvanceToNanos(int64_t nanos);
    // Runs the earliest pending timer (moving time to its deadline); false when none is
    // pending.
    bool RunNext();
    // Deadline of the earliest pending timer in microseconds, rounded up (advancing to it runs
    // that timer), or -1.
    int64_t NextDeadline() const;
    int PendingCount() const;
};

}  // namespace sv
