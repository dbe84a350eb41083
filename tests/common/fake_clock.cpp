#include "common/fake_clock.h"

#include "platform/clock.h"

namespace {
uint64_t fake_now = 0;
uint64_t auto_step = 0;
uint64_t FakeCounter() {
    uint64_t now = fake_now;
    fake_now += auto_step;
    return now;
}
}  // namespace

FakeClock::FakeClock() {
    fake_now = platform::ReadCounter();
    auto_step = 0;
    platform::SetCounterSource(FakeCounter);
}

FakeClock::~FakeClock() { platform::SetCounterSource(nullptr); }

void FakeClock::AdvanceMs(uint64_t ms) { fake_now += ms * 1000000ull; }
void FakeClock::AdvanceNs(uint64_t ns) { fake_now += ns; }
void FakeClock::SetAutoStepNs(uint64_t ns) { auto_step = ns; }
