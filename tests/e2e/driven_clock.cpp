/*
 * Shares a mapped file with the game: the test stores its target in word 0 and reads the game's
 * time from word 1. Environment hands the file's path to the game. RunTo only sets the target, so
 * WaitUntilHeld must follow where the game has to have caught up.
 */
#include "e2e/driven_clock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <thread>

#include "platform/clock.h"

DrivenClock::DrivenClock(uint64_t startMs) {
    const std::string file = dir.File("clock");
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (ftruncate(fd, off_t(platform::TEST_CLOCK_FILE_SIZE)) == 0) {
        void* map = mmap(nullptr, platform::TEST_CLOCK_FILE_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) words = static_cast<uint64_t*>(map);
    }
    // A shared mapping stays valid after its descriptor is closed; the destructor's munmap ends
    // it.
    close(fd);
    RunTo(startMs);
}

DrivenClock::~DrivenClock() {
    if (words) munmap(words, platform::TEST_CLOCK_FILE_SIZE);
}

std::string DrivenClock::Environment() const {
    return std::string(platform::TEST_CLOCK_VARIABLE) + "=" + dir.File("clock");
}

void DrivenClock::RunTo(uint64_t ms) {
    target = ms;
    if (words) platform::detail::StoreTestClockWord(&words[0], ms);
}

uint64_t DrivenClock::GameTime() const { return words ? platform::detail::LoadTestClockWord(&words[1]) : 0; }

bool DrivenClock::WaitUntilHeld(std::chrono::milliseconds limit) const {
    auto end = std::chrono::steady_clock::now() + limit;
    while (GameTime() < target) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
