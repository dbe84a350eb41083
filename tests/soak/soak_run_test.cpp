// Bot matches one after another in one run of the game, as a player plays them: Play Now,
// Arcade, some play, Escape back to the Play Now screen, Arcade again. The game's resident
// memory is read four times a second and reported every minute; what each match leaves behind
// on the Play Now screen must not grow by more than 5 % over what the first minute's matches
// (short ones, on the levels Arcade drew) left.
// `make test` plays two minutes; scripts/soak.sh sets TAVRINEL_SOAK_MINUTES for the long run
// (and TAVRINEL_SOAK_MATCH_SECONDS for the length of each match).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "e2e/match_run.h"
#include "frontend/game_state.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int WARM_UP_MATCH_SECONDS = 15;

int Setting(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 && value < 100000 ? int(value) : fallback;
}

// The resident memory of each minute so far (every reading), read by its own thread so the
// input's waits never leave a gap.
class MemoryWatch {
public:
    explicit MemoryWatch(int pid) : pid(pid), start(Clock::now()), thread([this] { Run(); }) {}
    ~MemoryWatch() {
        stop = true;
        thread.join();
    }
    std::vector<int64_t> MinutePeaks() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int64_t> result;
        for (const std::vector<int64_t>& minute : readings)
            result.push_back(minute.empty() ? 0 : *std::max_element(minute.begin(), minute.end()));
        return result;
    }
    // What the game holds for most of each minute: the median reading.
    std::vector<int64_t> MinuteMedians() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int64_t> result;
        for (std::vector<int64_t> minute : readings) {
            std::nth_element(minute.begin(), minute.begin() + minute.size() / 2, minute.end());
            result.push_back(minute.empty() ? 0 : minute[minute.size() / 2]);
        }
        return result;
    }
    int64_t Now() {
        std::lock_guard<std::mutex> lock(mutex);
        return now;
    }
    std::atomic<int> matches{0};

private:
    void Run() {
        while (!stop) {
            const int64_t kb = ResidentKb(pid);
            const size_t minute = size_t((Clock::now() - start) / 1min);
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (kb > 0) now = kb;
                if (readings.size() <= minute) {
                    if (!readings.empty() && !readings.back().empty())
                        std::printf(
                            "soak: minute %zu: resident %lld kB now, %lld kB at most, %d match(es) begun\n",
                            readings.size(), static_cast<long long>(now),
                            static_cast<long long>(*std::max_element(readings.back().begin(), readings.back().end())),
                            matches.load());
                    std::fflush(stdout);
                    readings.resize(minute + 1);
                }
                if (kb > 0) readings[minute].push_back(kb);
            }
            std::this_thread::sleep_for(250ms);
        }
    }
    int pid;
    Clock::time_point start;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::vector<int64_t>> readings;
    int64_t now = 0;
    std::thread thread;
};

TEST(SoakRun, BotMatchesOneAfterAnotherGrowTheMemoryByAtMostFivePercentAfterTheFirstMinute) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back; LeakRun checks this build";
#endif
    const int minutes = Setting("TAVRINEL_SOAK_MINUTES", 2);
    const int matchSeconds = Setting("TAVRINEL_SOAK_MATCH_SECONDS", 40);
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    XWatch watch(server);
    GameSession session(server, watch);
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    GameProcess game(copy, server);
    const unsigned long display = session.WaitForDisplay(30s);
    ASSERT_NE(display, 0u) << game.Err();

    MemoryWatch memory(game.Pid());
    const Clock::time_point end = Clock::now() + std::chrono::minutes(minutes);
    // The first minute, what the rest is measured against, plays shorter matches: more than one
    // level, and in each a little of a match after its countdown, so that what the renderer
    // builds once for the first of each sight (the software renderer's shader code) is built
    // before the measure is taken.
    const Clock::time_point firstMinuteOver = Clock::now() + 1min;
    // What the game holds on the Play Now screen after each match: the first minute's (the matches
    // begun in it) and the later ones.
    std::vector<int64_t> firstMinuteMenus, laterMenus;
    GoToMainMenu(session, display);
    bool fromMainMenu = true;
    while (Clock::now() < end && game.Running()) {
        ASSERT_TRUE(EnterMatch(session, display, PLAYMODE_ARCADE, fromMainMenu, 60s))
            << "match " << memory.matches + 1 << " did not begin\n"
            << game.Err();
        fromMainMenu = false;
        ++memory.matches;
        // The first match warms up however late a slow machine begins it.
        const bool warmUp = memory.matches == 1 || Clock::now() < firstMinuteOver;
        const auto length = std::chrono::seconds(warmUp ? WARM_UP_MATCH_SECONDS : matchSeconds);
        const Clock::time_point over = std::min(end, Clock::now() + length);
        for (int turn = 0; Clock::now() < over && game.Running(); ++turn) {
            PlayABit(session, display);
            // A warm-up match sees a player rise again at another spawn point, as every longer
            // match does when a bot hits the player out.
            if (warmUp && turn == 0) GiveUpTheRound(session, display);
            watch.WaitFor([] { return false; }, 2s);
        }
        ASSERT_TRUE(LeaveMatch(session, display, 30s)) << "match " << memory.matches << " did not end\n" << game.Err();
        watch.WaitFor([] { return false; }, 2s);
        const int64_t resident = memory.Now();
        // A match begun in the first minute belongs to it, however long it took to end.
        (warmUp ? firstMinuteMenus : laterMenus).push_back(resident);
        std::printf("soak: match %d over, %lld kB resident on the Play Now screen\n", memory.matches.load(),
                    static_cast<long long>(resident));
        std::fflush(stdout);
    }
    ASSERT_TRUE(game.Running()) << "the game ended during the soak\n" << game.Err();
    // Escape on the Play Now screen goes back to the main menu; Surrender ends the game.
    EXPECT_EQ(session.Quit(game, display, 60s), 0) << game.Err();
    EXPECT_EQ(game.Err(), "");

    const std::vector<int64_t> peaks = memory.MinutePeaks(), medians = memory.MinuteMedians();
    std::printf("soak: %d match(es); resident memory of each minute, most and median (kB):", memory.matches.load());
    for (size_t m = 0; m < peaks.size(); ++m)
        std::printf(" %lld/%lld", static_cast<long long>(peaks[m]), static_cast<long long>(medians[m]));
    std::printf("\n");
    ASSERT_GE(peaks.size(), 2u);
    EXPECT_GE(memory.matches, 2);
    // Growth is judged where every match leaves the game in the same state, back on the Play Now
    // screen: a match's own figures depend on its level and on how long it ran, but whatever
    // a match leaks stays behind it. Against the most the first minute's matches left.
    ASSERT_FALSE(firstMinuteMenus.empty());
    const int64_t first = *std::max_element(firstMinuteMenus.begin(), firstMinuteMenus.end());
    ASSERT_GT(first, 0);
    for (size_t i = 0; i < laterMenus.size(); ++i)
        EXPECT_LE(laterMenus[i], first + first / 20)
            << "after match " << firstMinuteMenus.size() + i + 1 << ": " << laterMenus[i]
            << " kB on the Play Now screen against " << first << " kB at most after the first minute's matches";
}

}  // namespace
