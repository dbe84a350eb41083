#include "platform/clock.h"

#include <time.h>

namespace platform {

namespace {
CounterSource counter_source = nullptr;
LocalTimeSource local_time_source = nullptr;

uint64_t RealCounter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * COUNTER_FREQUENCY + uint64_t(ts.tv_nsec);
}
}  // namespace

uint64_t ReadCounter() { return counter_source ? counter_source() : RealCounter(); }

uint32_t GetTickCount() { return uint32_t(ReadCounter() / (COUNTER_FREQUENCY / 1000)); }

void SetCounterSource(CounterSource source) { counter_source = source; }

LocalTime GetLocalTime() {
    if (local_time_source) return local_time_source();
    time_t now = time(nullptr);
    tm parts{};
    localtime_r(&now, &parts);
    LocalTime t;
    t.year = parts.tm_year;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    return t;
}

void SetLocalTimeSource(LocalTimeSource source) { local_time_source = source; }

}  // namespace platform
