// The game's clock driven by the test (the platform's test clock): a file the game maps, with
// the target in milliseconds that the test raises and the game's own time written back. The
// game's time moves toward the target one step per drawn frame and holds there, so a screen
// comes to rest at a time the test chose and shows the same picture on every run.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "common/temp_dir.h"

class DrivenClock {
public:
    explicit DrivenClock(uint64_t startMs);
    ~DrivenClock();
    DrivenClock(const DrivenClock&) = delete;
    DrivenClock& operator=(const DrivenClock&) = delete;

    // What a GameProcess's environment gets.
    std::string Environment() const;
    void RunTo(uint64_t ms);
    void RunFor(uint64_t ms) { RunTo(target + ms); }
    uint64_t Target() const { return target; }
    // The game's time as it wrote it back.
    uint64_t GameTime() const;
    // Waits until the game's time has reached the target; false when the time ran out.
    bool WaitUntilHeld(std::chrono::milliseconds limit) const;

private:
    TempDir dir;
    uint64_t* words = nullptr;
    uint64_t target = 0;
};
