// The monotonic counter behind the engine's timer, and the one seam through which tests
// drive time.
#pragma once
#include <cstdint>

namespace platform {

// Counter ticks (nanoseconds) from an arbitrary origin; never goes back.
uint64_t ReadCounter();
constexpr uint64_t COUNTER_FREQUENCY = 1000000000ull;
// Milliseconds from the counter, wrapping at 32 bits like the system tick count.
uint32_t GetTickCount();

// Tests replace the counter; nullptr restores the real one.
using CounterSource = uint64_t (*)();
void SetCounterSource(CounterSource source);

// The wall clock's local date and time (year since 1900, month 1-12).
struct LocalTime {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
LocalTime GetLocalTime();
// Tests fix the wall clock; nullptr restores the real one.
using LocalTimeSource = LocalTime (*)();
void SetLocalTimeSource(LocalTimeSource source);
}  // namespace platform
