#include "platform/clock.h"

#include <time.h>

namespace platform {

namespace {
CounterSource counter_source = nullptr;

uint64_t RealCounter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * COUNTER_FREQUENCY + uint64_t(ts.tv_nsec);
}
}  // namespace

uint64_t ReadCounter() { return counter_source ? counter_source() : RealCounter(); }

uint32_t GetTickCount() { return uint32_t(ReadCounter() / (COUNTER_FREQUENCY / 1000)); }

void SetCounterSource(CounterSource source) { counter_source = source; }

}  // namespace platform
