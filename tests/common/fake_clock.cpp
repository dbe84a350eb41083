/*
 * Replaces the platform counter's source with a hand-driven count for as long as a FakeClock
 * lives. A read either adds the real time passed since the last one or adds the auto step. The
 * state is file-wide, so objects share one count.
 */
#include "common/fake_clock.h"

#include "platform/clock.h"

#include <chrono>

namespace {
uint64_t fake_now = 0;
uint64_t auto_step = 0;
// While following real time: the real counter's reading when it began.
bool following = false;
const std::atomic<bool>* following_until = nullptr;
uint64_t real_start = 0;
uint64_t RealNs() {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
uint64_t FakeCounter() {
    // The event is checked first, so the read that finds it true already returns the held count.
    if (following_until && following_until->load()) {
        following_until = nullptr;
        following = false;
    }
    if (following) {
        uint64_t real = RealNs();
        // With real_start 100 and real 130, the count gains 30 and real_start becomes 130, so no
        // span is added twice.
        fake_now += real - real_start;
        real_start = real;
        return fake_now;
    }
    uint64_t now = fake_now;
    fake_now += auto_step;
    return now;
}
}  // namespace

FakeClock::FakeClock() {
    // Read before the source is replaced, or the count would start from itself.
    fake_now = platform::ReadCounter();
    auto_step = 0;
    following = false;
    following_until = nullptr;
    platform::SetCounterSource(FakeCounter);
}

FakeClock::~FakeClock() {
    following = false;
    following_until = nullptr;
    platform::SetCounterSource(nullptr);
}

void FakeClock::AdvanceMs(uint64_t ms) { fake_now += ms * 1000000ull; }
void FakeClock::AdvanceNs(uint64_t ns) { fake_now += ns; }
void FakeClock::SetAutoStepNs(uint64_t ns) { auto_step = ns; }
void FakeClock::FollowRealTime(bool on) {
    if (on && !following) real_start = RealNs();
    following = on;
    following_until = nullptr;
}
void FakeClock::FollowRealTimeUntil(const std::atomic<bool>* event) {
    // This call clears following_until, so the event must be stored after it.
    FollowRealTime(event != nullptr);
    following_until = event;
}
