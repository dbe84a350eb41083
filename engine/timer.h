// The system's clock and random generator.
#pragma once
#include <cstdint>

// Milliseconds since construction, from the platform's monotonic counter. The global
// `hires_timer` is constant-initialised and calibrates itself before the program's entry
// (or at its first use, should another static constructor ask earlier).
class Timer {
public:
    constexpr Timer() = default;
    // Calibrates at once (timers other than the global one).
    explicit Timer(bool calibrateNow);

    int64_t GetMilliseconds();
    void ResetAverage();
    int32_t GetAverageMilliseconds();

    // Waits out the calibration time and fills the running average.
    void Calibrate();
    bool IsCalibrated() const { return countsPerSecond != 0; }

    uint64_t start = 0;
    uint64_t countsPerSecond = 0;
    uint32_t samples[8] = {};
};

// How long the calibration waits, in milliseconds.
constexpr uint32_t TIMER_CALIBRATION_MS = 120;

uint64_t ReadTimeStampCounter();

extern Timer hires_timer;
extern uint32_t random_seed;

// 0 .. 32767 from the linear congruential generator over `random_seed`.
int Random();

// The sound banks' picks (which track or variation plays next) draw on a sequence of their
// own: they happen whenever a sound has ended, and with no sound output at all never, so
// drawn from `random_seed` they would make a match's course depend on the sound driver.
extern uint32_t sound_random_seed;
// 0 .. 32767 from the same generator over `sound_random_seed`.
int SoundRandom();
