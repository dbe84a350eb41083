/*
 * Supplies the counter and the local time, each replaceable by a function. The counter can also
 * come from a driven clock: a file mapped into memory, shared with another process that sets a
 * target, toward which turns and sleeps move the clock. The environment is looked at once, on the
 * first counter read or the first question whether the driven clock is in use. The sources and the
 * clock's state are plain file-level variables without a lock.
 */
#include "platform/clock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {
CounterSource counter_source = nullptr;
LocalTimeSource local_time_source = nullptr;

// The driven clock: the mapped words, the file they are mapped from and the counter in
// milliseconds.
struct TestClock {
    // Word 0 is the target read from the file, word 1 the time written back. The descriptor stays
    // open beside the map so that the file's size can be checked before each advance.
    uint64_t* words = nullptr;
    int fd = -1;
    uint64_t now = 0;
    detail::TestClockListener listener = nullptr;
};
TestClock test_clock;

// The mapping is only touched while the file still covers it: a page of a file cut short
// under the map would end the process on the access.
bool TestClockFileWhole() {
    struct stat status;
    return fstat(test_clock.fd, &status) == 0 && status.st_size >= off_t(TEST_CLOCK_FILE_SIZE);
}

void AdvanceTestClock(uint64_t milliseconds) {
    if (!test_clock.words || !TestClockFileWhole()) return;
    const uint64_t target = detail::LoadTestClockWord(&test_clock.words[0]);
    if (test_clock.now >= target) return;
    // Never passes the target: at 120 with a target of 150, a turn of 50 moves the clock by 30,
    // and the listener is told 30.
    const uint64_t moved = std::min(target - test_clock.now, milliseconds);
    test_clock.now += moved;
    detail::StoreTestClockWord(&test_clock.words[1], test_clock.now);
    if (test_clock.listener) test_clock.listener(moved);
}

// Taken from the environment before anything reads the clock.
bool TestClockFromEnvironment() {
    if (const char* file = std::getenv(TEST_CLOCK_VARIABLE); file && *file) return UseTestClock(file);
    return false;
}

uint64_t RealCounter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * COUNTER_FREQUENCY + uint64_t(ts.tv_nsec);
}

void TakeTestClockFromEnvironment() {
    // A static local is initialised once, so a later UseTestClock(nullptr) is not undone by the
    // environment on the next read.
    static const bool fromEnvironment = TestClockFromEnvironment();
    (void)fromEnvironment;
}
}  // namespace

// An installed source comes before the driven clock, and that before the real one. The driven
// clock counts milliseconds, so each is multiplied by 1,000,000 to give nanoseconds.
uint64_t ReadCounter() {
    TakeTestClockFromEnvironment();
    if (counter_source) return counter_source();
    if (test_clock.words) return test_clock.now * (COUNTER_FREQUENCY / 1000);
    return RealCounter();
}

uint32_t GetTickCount() { return uint32_t(ReadCounter() / (COUNTER_FREQUENCY / 1000)); }

void SetCounterSource(CounterSource source) { counter_source = source; }

bool UseTestClock(const char* file) {
    // The old clock is dropped before the new file is tried, so after a failure no driven clock is
    // in use. The listener is carried over, since it belongs to the program and not to one file.
    if (test_clock.words) munmap(test_clock.words, TEST_CLOCK_FILE_SIZE);
    if (test_clock.fd >= 0) close(test_clock.fd);
    const detail::TestClockListener listener = test_clock.listener;
    test_clock = {};
    test_clock.listener = listener;
    if (!file) return true;
    int fd = open(file, O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    void* map = nullptr;
    // Checked before mapping, because mmap accepts a file that is too short and the fault would
    // come at the first access. A failed lseek gives -1 and is refused too.
    if (lseek(fd, 0, SEEK_END) >= off_t(TEST_CLOCK_FILE_SIZE))
        map = mmap(nullptr, TEST_CLOCK_FILE_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (!map || map == MAP_FAILED) {
        close(fd);
        return false;
    }
    test_clock.words = static_cast<uint64_t*>(map);
    test_clock.fd = fd;
    detail::StoreTestClockWord(&test_clock.words[1], 0);
    return true;
}

namespace detail {
// One atomic load takes the whole word; the bytes are then put together from the copy, highest
// first, which gives the same value on any host.
uint64_t LoadTestClockWord(const uint64_t* word) {
    uint64_t stored = __atomic_load_n(word, __ATOMIC_ACQUIRE), value = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&stored);
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}
void StoreTestClockWord(uint64_t* word, uint64_t value) {
    uint64_t stored = 0;
    auto* bytes = reinterpret_cast<uint8_t*>(&stored);
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(value >> (8 * i));
    __atomic_store_n(word, stored, __ATOMIC_RELEASE);
}
void TestClockTurn() { AdvanceTestClock(TEST_CLOCK_TURN_MS); }
void TestClockSleep(uint32_t milliseconds) { AdvanceTestClock(milliseconds); }
// Asks the environment first, so the answer holds even before the first counter read.
bool TestClockInUse() {
    TakeTestClockFromEnvironment();
    return test_clock.words != nullptr;
}
void SetTestClockListener(TestClockListener listener) { test_clock.listener = listener; }
}  // namespace detail

LocalTime GetLocalTime() {
    if (local_time_source) return local_time_source();
    time_t now = time(nullptr);
    tm parts{};
    localtime_r(&now, &parts);
    LocalTime t;
    t.year = parts.tm_year;
    // tm_mon counts from 0, so January becomes 1; tm_year already counts from 1900.
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    return t;
}

void SetLocalTimeSource(LocalTimeSource source) { local_time_source = source; }

}  // namespace platform
