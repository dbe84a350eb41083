// What the hostile-machine tests share: following a program while it runs and the free
// discovery port of a run.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/temp_dir.h"

namespace hostile {

using Clock = std::chrono::steady_clock;

int Since(Clock::time_point start);
// A UDP port nobody uses now, for a run's session discovery.
uint16_t FreeDiscoveryPort();

// A session's clock (LanSettings::clock) that stands still until the test moves it; the
// session reads it on its own thread.
class DrivenClock {
public:
    std::function<uint64_t()> Source() {
        return [this] { return now.load(); };
    }
    void AdvanceMs(uint64_t ms) { now += ms; }

private:
    std::atomic<uint64_t> now{1000};
};

// One run of a program whose output the test follows while it runs.
class Running {
public:
    Running(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env = {},
            const std::string& workingDir = "");
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    std::string Out() const;
    // The first output line beginning with `prefix`, waited for; "" when it did not come.
    std::string Line(const std::string& prefix, int ms = 15000);
    // The number after `prefix` in its line (-1 when it did not come).
    long Number(const std::string& prefix, int ms = 15000);
    // Waits for the exit; false when it did not come in time.
    bool Wait(int ms);
    void Kill();

    TempDir dir;
    pid_t pid = -1;
};

// The hostile machine program with these arguments, speaking from a loopback address of its
// own or, with more `addresses`, each of its connections from the next one of them.
Running Hostile(const std::vector<std::string>& args, int addresses = 1);

}  // namespace hostile
