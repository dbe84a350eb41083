#include "engine/timer.h"

#include "platform/clock.h"
#include "platform/system.h"

uint64_t ReadTimeStampCounter() { return platform::ReadCounter(); }

Timer::Timer(bool calibrateNow) {
    if (calibrateNow) Calibrate();
}

void Timer::Calibrate() {
    // The counter runs at a known rate, so the calibration only has to make the clock
    // start at its length: nothing in the system reads 0 from it (pools use 0 as "free").
    start = ReadTimeStampCounter();
    uint64_t begin = ReadTimeStampCounter();
    uint64_t wait = uint64_t(TIMER_CALIBRATION_MS) * (platform::COUNTER_FREQUENCY / 1000);
    while (ReadTimeStampCounter() - begin < wait) platform::Sleep(1);
    countsPerSecond = platform::COUNTER_FREQUENCY;
    ResetAverage();
}

int64_t Timer::GetMilliseconds() {
    if (!countsPerSecond) Calibrate();
    uint64_t now = ReadTimeStampCounter();
    uint64_t perMillisecond = countsPerSecond / 1000;
    return int64_t((now - start) / (perMillisecond ? perMillisecond : 1));
}

void Timer::ResetAverage() {
    uint32_t now = uint32_t(GetMilliseconds());
    for (uint32_t& s : samples) s = now;
}

int32_t Timer::GetAverageMilliseconds() {
    for (int i = 0; i < 7; ++i) samples[i] = samples[i + 1];
    samples[7] = uint32_t(GetMilliseconds());
    uint32_t sum = 0;  // wraps at 32 bits, as the samples do
    for (uint32_t s : samples) sum += s;
    return int32_t(sum) / 8;
}

constinit Timer hires_timer;
constinit uint32_t random_seed = 0;
constinit uint32_t sound_random_seed = 0;

namespace {
// The timer first, then the seed taken from it, both before the program's entry.
struct ClockStart {
    ClockStart() {
        if (!hires_timer.IsCalibrated()) hires_timer.Calibrate();
        random_seed = uint32_t(hires_timer.GetMilliseconds());
        sound_random_seed = random_seed;
    }
} clock_start;
}  // namespace

namespace {
int NextRandom(uint32_t& seed) {
    seed = seed * 214013u + 2531011u;
    return int((seed >> 16) & 0x7FFF);
}
}  // namespace

int Random() { return NextRandom(random_seed); }
int SoundRandom() { return NextRandom(sound_random_seed); }
