/*
 * Checks owned text, the fatal exit, the random sequence and the timer. What would end or disturb
 * this process runs outside it: the fatal path in a forked child, whose output and exit-handler
 * mark come back through files in a temporary directory, and the seed check in a second run of
 * this program, picked by a filter and an environment variable. The seed and the global timer are
 * shared by the whole process, so the test that sets the seed puts it back.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/fake_clock.h"
#include "common/run_program.h"
#include "common/temp_dir.h"
#include "engine/fatal_error.h"
#include "engine/owned_string.h"
#include "engine/timer.h"
#include "platform/system.h"

namespace {

TEST(OwnedString, EmptyReadsNullAndCopiesAreIndependent) {
    OwnedString a;
    EXPECT_STREQ(a.Get(), "NULL");
    a.Assign("");
    EXPECT_STREQ(a.Get(), "") << "an empty text is not the empty string";

    OwnedString b;
    b.Assign("wall01");
    OwnedString c;
    c.Assign(b.Get());
    b.Assign("other");
    EXPECT_STREQ(c.Get(), "wall01");
    // The argument points into the buffer being replaced, so Assign must not lose that text before
    // it has taken it.
    c.Assign(c.Get());  // its own text
    EXPECT_STREQ(c.Get(), "wall01");

    OwnedString copy(c);
    EXPECT_STREQ(copy.Get(), "wall01");
    // Equal text would also hold for a shared buffer; different addresses prove a real copy.
    EXPECT_NE(copy.Get(), c.Get());
    // Copies of an empty string from a named source, so the copy really runs.
    const OwnedString empty;
    OwnedString emptyCopy(empty);
    EXPECT_TRUE(emptyCopy.IsEmpty());
    EXPECT_STREQ(emptyCopy.Get(), "NULL");
    copy = empty;
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_STREQ(copy.Get(), "NULL");
    OwnedString blank;
    blank.Assign("");
    OwnedString blankCopy(blank);
    EXPECT_FALSE(blankCopy.IsEmpty()) << "an empty text copies as an empty text";
    EXPECT_STREQ(blankCopy.Get(), "");
}

// An exit code of -1 means the child did not end through a normal exit, for example by a signal.
struct FatalRun {
    int exitCode;
    std::string out;
    bool exitHandlerRan;
};

// A global because an atexit handler takes no arguments; set before the fork so that the child
// inherits it.
std::string exit_marker_path;
void WriteExitMarker() { WriteWholeFile(exit_marker_path, "ran"); }

FatalRun RunFatal(const char* name) {
    TempDir dir;
    std::string outPath = dir.File("out");
    exit_marker_path = dir.File("marker");
    pid_t pid = fork();
    if (pid == 0) {
        // Only the child's stdout is redirected. Its exit flushes the file but does not unwind the
        // stack, so the child's copy of dir is not destroyed and the files stay for the parent.
        std::freopen(outPath.c_str(), "w", stdout);
        std::atexit(WriteExitMarker);
        FatalError("KRUM: File \"%s\" not found.", name);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(outPath),
            ReadWholeFile(exit_marker_path) == "ran"};
}

TEST(FatalError, PrintsTheLineAndEndsThroughExit) {
    FatalRun run = RunFatal("graphics.dat/skins/red.JPG");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "KRUM: File \"graphics.dat/skins/red.JPG\" not found.\n");
    EXPECT_TRUE(run.exitHandlerRan);
}

TEST(FatalError, LongMessagesAreCut) {
    std::string longName(400, 'x');
    FatalRun run = RunFatal(longName.c_str());
    EXPECT_EQ(run.exitCode, 1);
    // The opening takes 12 characters, so 243 of the 400 x's fit and the closing words are lost.
    EXPECT_EQ(run.out.size(), 256u) << "255 characters and the newline";
    EXPECT_EQ(run.out.substr(0, 12), "KRUM: File \"");
}

TEST(Random, SequenceFromSeedZero) {
    uint32_t saved = random_seed;
    random_seed = 0;
    // The first number is the upper half of the new seed: 2531011 / 65536 rounds down to 38.
    EXPECT_EQ(Random(), 38);
    EXPECT_EQ(random_seed, 2531011u);
    EXPECT_EQ(Random(), 7719);
    for (int i = 0; i < 1000; ++i) {
        int r = Random();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
    random_seed = saved;
}

// The seed comes from the timer before the program's entry: in a program that has not drawn
// a number yet it lies between the calibration length and the timer's reading now. Checked
// in a fresh copy of this test program, where nothing has called Random.
TEST(RandomSeedChild, FromTheTimerInAFreshProgram) {
    if (!std::getenv("TAVRINEL_SEED_CHILD")) GTEST_SKIP() << "run by RandomSeed.TakenFromTheTimerAtStart";
    EXPECT_GE(random_seed, uint32_t(TIMER_CALIBRATION_MS));
    EXPECT_LE(random_seed, uint32_t(hires_timer.GetMilliseconds()));
}

TEST(RandomSeed, TakenFromTheTimerAtStart) {
    TempDir dir;
    ProgramResult r =
        RunProgram(platform::GetModulePath(), {"--gtest_filter=RandomSeedChild.FromTheTimerInAFreshProgram"},
                   dir.path().string(), {"TAVRINEL_SEED_CHILD=1"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // An exit code of 0 also comes from a skipped test or a filter that matches nothing, so the
    // output must show one test passed and none skipped.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("SKIPPED"), std::string::npos) << r.out;
}

TEST(Timer, StartsAtTheCalibrationLength) {
    Timer timer(true);
    int64_t ms = timer.GetMilliseconds();
    EXPECT_GE(ms, int64_t(TIMER_CALIBRATION_MS));
    EXPECT_LT(ms, 1000);
    // The global one was ready before the tests began, and the seed came from it.
    EXPECT_TRUE(hires_timer.IsCalibrated());
    EXPECT_GE(hires_timer.GetMilliseconds(), int64_t(TIMER_CALIBRATION_MS));
}

TEST(Timer, FollowsTheDrivenClockAndAverages) {
    Timer timer(true);
    FakeClock clock;
    int64_t base = timer.GetMilliseconds();
    clock.AdvanceMs(250);
    EXPECT_EQ(timer.GetMilliseconds(), base + 250);

    // The reset fills all eight samples with the current reading. After the next advance one
    // sample is new: (7 x 250 + 1050) / 8 gives base + 350.
    timer.ResetAverage();
    EXPECT_EQ(timer.GetAverageMilliseconds(), base + 250);
    clock.AdvanceMs(800);
    // Seven samples at base + 250, one at base + 1050.
    EXPECT_EQ(timer.GetAverageMilliseconds(), (7 * (base + 250) + base + 1050) / 8);
}

}  // namespace
