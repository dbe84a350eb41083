// The monotonic counter behind the engine's timer, and the one seam through which tests
// drive time.
#pragma once
#include <cstddef>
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

// The clock an end-to-end test drives from outside the process. The file holds two 8-byte
// little-endian words: the target in milliseconds, which the test raises as it goes, and the
// clock's own time, which the process writes back. The counter starts at 0 and moves only
// toward the target: by TEST_CLOCK_TURN_MS for every turn of a message loop that finds
// nothing waiting (each such turn draws one frame), and by the length of every Sleep. Held
// at the target, every frame is drawn at the same time, so a screen comes to rest and its
// picture can be compared. The game turns it on when the environment names a file in
// TEST_CLOCK_VARIABLE; nullptr turns it off again.
constexpr const char* TEST_CLOCK_VARIABLE = "TAVRINEL_TEST_CLOCK";
constexpr uint64_t TEST_CLOCK_TURN_MS = 50;
constexpr size_t TEST_CLOCK_FILE_SIZE = 16;
bool UseTestClock(const char* file);
namespace detail {
// The two ways a driven clock moves (nothing happens while none is in use).
void TestClockTurn();
void TestClockSleep(uint32_t milliseconds);
// Whether the driven clock is in use (from the environment too).
bool TestClockInUse();
// Told how far the driven clock moved, on the thread that moved it: the sound mix follows
// the driven clock so that a sample ends at the same driven time on every run.
using TestClockListener = void (*)(uint64_t milliseconds);
void SetTestClockListener(TestClockListener listener);
// A word of the clock's file, stored and loaded whole (the other process may be writing
// it), little-endian whatever the host.
uint64_t LoadTestClockWord(const uint64_t* word);
void StoreTestClockWord(uint64_t* word, uint64_t value);
}  // namespace detail

// The wall clock's local date and time (year since 1900, month 1-12).
struct LocalTime {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
LocalTime GetLocalTime();
// Tests fix the wall clock; nullptr restores the real one.
using LocalTimeSource = LocalTime (*)();
void SetLocalTimeSource(LocalTimeSource source);
}  // namespace platform
