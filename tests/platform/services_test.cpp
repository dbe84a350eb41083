#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/temp_dir.h"
#include "platform/messages.h"

#include "platform/clock.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/system.h"

namespace {

TEST(Library, SystemNamesResolveBesideTheProgram) {
    std::string folder = platform::GetModuleFolder();
    EXPECT_EQ(platform::ResolveLibraryPath("direct3d.dll"), folder + "direct3d.so");
    EXPECT_EQ(platform::ResolveLibraryPath("GLIDE.DLL"), folder + "GLIDE.so");
    EXPECT_EQ(platform::ResolveLibraryPath("/opt/x/driver.so"), "/opt/x/driver.so");
    EXPECT_EQ(platform::ResolveLibraryPath(""), "");
    EXPECT_EQ(platform::LoadLibrary("no-such-driver.dll"), nullptr);
    EXPECT_EQ(platform::LoadLibrary(nullptr), nullptr);
}

TEST(MessageBox, GoesToStandardErrorWithoutADisplay) {
    testing::internal::CaptureStderr();
    platform::ShowMessageBox("Unable to open video device.", "Error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Unable to open video device.\n");
}

TEST(Clock, TickCountFollowsTheCounter) {
    static uint64_t now;
    now = 5'000'000'000ull;
    platform::SetCounterSource([] { return now; });
    EXPECT_EQ(platform::GetTickCount(), 5000u);
    now += 1'500'000;
    EXPECT_EQ(platform::GetTickCount(), 5001u);
    platform::SetCounterSource(nullptr);
    uint64_t a = platform::ReadCounter();
    EXPECT_GE(platform::ReadCounter(), a);
}

// The clock a test drives from outside: it moves only toward the target in the file, by one
// step per idle turn of a message loop and by each sleep, holds there, and writes its time
// back beside the target.
TEST(Clock, ADrivenClockMovesByTurnsAndSleepsUpToItsTarget) {
    TempDir dir;
    const std::string file = dir.File("clock");
    auto word = [&](int index) {
        const std::string bytes = ReadWholeFile(file);
        uint64_t value = 0;
        for (int i = 7; i >= 0; --i) value = value << 8 | uint8_t(bytes.at(size_t(index) * 8 + size_t(i)));
        return value;
    };
    auto setTarget = [&](uint64_t ms) {
        uint8_t bytes[8];
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = uint8_t(ms >> (8 * i));
        FILE* f = std::fopen(file.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes, 1, sizeof bytes, f);
        std::fclose(f);
    };
    EXPECT_FALSE(platform::UseTestClock(file.c_str())) << "no file yet";
    WriteWholeFile(file, std::string(8, '\0'));
    EXPECT_FALSE(platform::UseTestClock(file.c_str())) << "too short";
    WriteWholeFile(file, std::string(platform::TEST_CLOCK_FILE_SIZE, '\0'));
    setTarget(200);
    ASSERT_TRUE(platform::UseTestClock(file.c_str()));
    auto ms = [] { return platform::ReadCounter() / (platform::COUNTER_FREQUENCY / 1000); };
    EXPECT_EQ(ms(), 0u);
    EXPECT_FALSE(platform::WaitingMessage());
    EXPECT_EQ(ms(), platform::TEST_CLOCK_TURN_MS);
    platform::Sleep(3);
    EXPECT_EQ(ms(), platform::TEST_CLOCK_TURN_MS + 3);
    EXPECT_EQ(word(1), platform::TEST_CLOCK_TURN_MS + 3) << "the time written back";
    for (int i = 0; i < 5; ++i) platform::WaitingMessage();
    EXPECT_EQ(ms(), 200u) << "held at the target";
    EXPECT_EQ(platform::GetTickCount(), 200u);
    EXPECT_EQ(word(1), 200u);
    setTarget(0x1'0000'0100ull);  // the high bytes count: past 32 bits
    EXPECT_EQ(word(0), 0x1'0000'0100ull);
    platform::Sleep(1);
    EXPECT_EQ(ms(), 201u);
    platform::UseTestClock(nullptr);
    const uint64_t real = platform::ReadCounter();
    EXPECT_GE(platform::ReadCounter(), real);
    EXPECT_GT(real / (platform::COUNTER_FREQUENCY / 1000), 201u) << "the real counter again";
}

// A driving test that cuts its file short while the program runs: the clock holds where it
// was and goes on once the file is whole again, instead of touching the lost page.
TEST(Clock, ADrivenClockWhoseFileIsCutShortHolds) {
    TempDir dir;
    const std::string file = dir.File("clock");
    std::string words(platform::TEST_CLOCK_FILE_SIZE, '\0');
    words[0] = char(200);  // the target, 200 ms
    WriteWholeFile(file, words);
    ASSERT_TRUE(platform::UseTestClock(file.c_str()));
    auto ms = [] { return platform::ReadCounter() / (platform::COUNTER_FREQUENCY / 1000); };
    platform::Sleep(10);
    EXPECT_EQ(ms(), 10u);
    for (off_t size : {off_t(0), off_t(8), off_t(platform::TEST_CLOCK_FILE_SIZE - 1)}) {
        ASSERT_EQ(truncate(file.c_str(), size), 0);
        EXPECT_FALSE(platform::WaitingMessage());
        platform::Sleep(5);
        EXPECT_EQ(ms(), 10u) << "held with " << size << " bytes";
    }
    WriteWholeFile(file, words);
    platform::Sleep(5);
    EXPECT_EQ(ms(), 15u) << "moving again";
    platform::UseTestClock(nullptr);
}

}  // namespace

namespace {

// The quit signals: the first raises the quit flag, which stays up, and puts nothing in the
// queue (it is not a closed window). A second one soon after (a session's end sends SIGTERM
// and SIGHUP together) leaves the program its grace to end by itself; it ends the process as
// the signal does when the grace is over, or at once when it comes after the grace.
TEST(QuitSignals, TheFirstRaisesTheQuitFlagAndASecondEndsOnlyAProgramThatDoesNotEnd) {
    EXPECT_EXIT(
        {
            platform::QuitOnSignals();
            raise(SIGTERM);
            raise(SIGHUP);
            std::exit(platform::QuitSignalled() ? 7 : 8);
        },
        testing::ExitedWithCode(7), "");
    // A program that does not end: the second signal ends it once the grace is over.
    EXPECT_EXIT(
        {
            platform::QuitOnSignals();
            raise(SIGHUP);
            raise(SIGTERM);
            for (;;) pause();
        },
        testing::KilledBySignal(SIGTERM), "");
    // A second signal past the grace: at once.
    EXPECT_EXIT(
        {
            platform::QuitOnSignals();
            raise(SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(platform::QUIT_GRACE_SECONDS * 1000 + 1100));
            raise(SIGHUP);
            std::exit(7);
        },
        testing::KilledBySignal(SIGHUP), "");
    // Raised on the thread that looks at the flag, and on another one.
    for (bool otherThread : {false, true})
        for (int number : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::to_string(number) + (otherThread ? " on another thread" : ""));
            EXPECT_EXIT(
                {
                    platform::QuitOnSignals();
                    if (platform::QuitSignalled()) std::exit(20);
                    if (otherThread)
                        std::thread([number] { raise(number); }).join();
                    else
                        raise(number);
                    platform::Message m{};
                    int messages = 0;
                    for (int i = 0; i < 3; ++i)
                        while (platform::PeekMessage(&m)) ++messages;
                    if (!platform::QuitSignalled()) std::exit(21);
                    std::exit(messages == 0 ? 0 : 10 + messages);
                },
                testing::ExitedWithCode(0), "");
        }
}

// The grace is counted from the first signal to the nanosecond: a program that does not end
// is ended QUIT_GRACE_SECONDS after the first signal, never before, whenever within the grace
// the later one comes. The first is sent just before the monotonic clock reaches a whole
// second and the later one most of the grace on and just past a whole second, where counting
// whole seconds ends it almost a second early and counting from the later one 8 s late. The
// process is timed from before the first signal was sent, so it cannot seem to end early; a
// loaded machine can only make it end later, and the bound above leaves 6 s for that.
TEST(QuitSignals, TheGraceEndsItsWholeLengthAfterTheFirstSignalNeverBefore) {
    using namespace std::chrono;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe after a fork: the handlers, a byte, waits.
        platform::QuitOnSignals();
        (void)!write(ready[1], "r", 1);
        for (;;) pause();
    }
    ASSERT_GT(child, 0);
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    auto monotonicNs = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    };
    auto sleepUntilNs = [&](int64_t at) {
        while (monotonicNs() < at) std::this_thread::sleep_for(microseconds(200));
    };
    // 50 ms before the next whole second, with at least 200 ms to get there.
    const int64_t now = monotonicNs();
    int64_t second = (now / 1'000'000'000 + 1) * 1'000'000'000;
    if (second - now < 250'000'000) second += 1'000'000'000;
    sleepUntilNs(second - 50'000'000);
    const int64_t first = monotonicNs();
    ASSERT_EQ(kill(child, SIGTERM), 0);
    // Eight seconds later, 50 ms past a whole second.
    sleepUntilNs(second + 8'050'000'000);
    ASSERT_EQ(kill(child, SIGHUP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const double seconds = double(monotonicNs() - first) / 1e9;
    std::printf("ended %.3f s after the first signal\n", seconds);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGHUP) << "ended as the later signal does";
    EXPECT_GE(seconds, double(platform::QUIT_GRACE_SECONDS)) << "ended before the grace was over";
    EXPECT_LT(seconds, double(platform::QUIT_GRACE_SECONDS) + 6.0) << "the grace counted from the later signal";
}

// The grace's alarm may land on a thread that keeps the quit signals blocked (a library's
// worker): the signal that ends the process goes to the process, so another thread takes it.
TEST(QuitSignals, TheGraceEndsTheProcessWhicheverThreadTakesItsAlarm) {
    EXPECT_EXIT(
        {
            platform::QuitOnSignals();
            sigset_t alarmOnly;
            sigemptyset(&alarmOnly);
            sigaddset(&alarmOnly, SIGALRM);
            pthread_sigmask(SIG_BLOCK, &alarmOnly, nullptr);
            std::atomic<bool> ready{false};
            std::thread([&ready] {
                sigset_t quit;
                sigemptyset(&quit);
                sigaddset(&quit, SIGTERM);
                sigaddset(&quit, SIGHUP);
                pthread_sigmask(SIG_BLOCK, &quit, nullptr);
                sigset_t alarmOnly;
                sigemptyset(&alarmOnly);
                sigaddset(&alarmOnly, SIGALRM);
                pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
                ready = true;
                for (;;) pause();
            }).detach();
            while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            raise(SIGHUP);
            raise(SIGTERM);
            // Long past the grace: a process still here was not ended by it.
            std::this_thread::sleep_for(std::chrono::seconds(platform::QUIT_GRACE_SECONDS * 6));
            std::exit(7);
        },
        testing::KilledBySignal(SIGTERM), "");
}

// Past the file-size limit a write fails with EFBIG, as on a full disk, instead of the
// program ending with SIGXFSZ.
TEST(FileSizeLimit, AWritePastItFailsInsteadOfEndingTheProgram) {
    TempDir dir;
    const std::string path = dir.File("big");
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "after the call" : "before it");
        auto write = [&] {
            if (failing) platform::FailWritesPastTheSizeLimit();
            const rlimit limit{4096, 4096};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::exit(30);
            std::FILE* out = std::fopen(path.c_str(), "wb");
            if (!out) std::exit(31);
            const std::string bytes(8192, 'x');
            const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), out);
            const bool flushed = std::fflush(out) == 0;
            std::exit(written < bytes.size() || !flushed ? (errno == EFBIG ? 0 : 32) : 33);
        };
        if (failing)
            EXPECT_EXIT(write(), testing::ExitedWithCode(0), "");
        else
            EXPECT_EXIT(write(), testing::KilledBySignal(SIGXFSZ), "");
    }
}

}  // namespace
