#pragma once
#include <atomic>
#include <cstdint>

// Drives the platform counter by hand while it lives. It starts at the real counter's
// value, so timers built before it keep counting from where they were.
class FakeClock {
public:
    FakeClock();
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void AdvanceMs(uint64_t ms);
    void AdvanceNs(uint64_t ns);
    // Each read of the counter advances it by this many nanoseconds (0: frozen).
    void SetAutoStepNs(uint64_t ns);
    // While on, the counter moves with the real one from where it stands (no auto step), for
    // waits on another thread or process that answers in real time; off holds it there again.
    void FollowRealTime(bool on);
    // While `event` is set and false, the counter moves with the real one as FollowRealTime
    // makes it; from the first read that finds it true on, each read advances it by the
    // auto step again. For a wait whose other side, on another thread, answers in real time
    // first and whose stepped end is then to come quickly; null ends it.
    void FollowRealTimeUntil(const std::atomic<bool>* event);
};
