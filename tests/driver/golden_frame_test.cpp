// The golden-frame helper itself: a missing expected frame fails unless a developer asks
// for it to be written, and under CI nothing is ever written.
#include "golden_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "common/temp_dir.h"

namespace {

// Sets (or with null, clears) a variable for the scope, putting the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name_, const char* value) : name(name_) {
        if (const char* old = std::getenv(name)) previous = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

Frame SmallFrame(uint8_t value) {
    Frame f;
    f.width = 4;
    f.height = 3;
    f.bgr.assign(4 * 3 * 3, value);
    return f;
}

TEST(GoldenFrame, MissingExpectedFrame) {
    struct Case {
        const char* what;
        const char* ci;
        const char* update;
        bool passes, written;
    } cases[] = {
        {"developer machine, nothing asked", nullptr, nullptr, false, false},
        {"developer machine, writing asked", nullptr, "1", true, true},
        {"CI", "true", nullptr, false, false},
        {"CI with writing asked", "true", "1", false, false},
        {"CI switched off", "false", nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ScopedWorkingDir here(dir.path());
        ScopedVariable ci("CI", c.ci), update("TAVRINEL_UPDATE_GOLDEN", c.update);
        const std::string path = dir.File("missing.frame");
        EXPECT_EQ(CompareWithGoldenFile(path, "missing", SmallFrame(7)).empty(), c.passes);
        EXPECT_EQ(std::filesystem::exists(path), c.written);
    }
}

TEST(GoldenFrame, ExistingFrameIsComparedUnderCi) {
    TempDir dir;
    ScopedWorkingDir here(dir.path());
    ScopedVariable ci("CI", "true"), update("TAVRINEL_UPDATE_GOLDEN", nullptr);
    const std::string path = dir.File("kept.frame");
    ASSERT_TRUE(WriteFrameFile(path, SmallFrame(100)));
    EXPECT_EQ(CompareWithGoldenFile(path, "kept", SmallFrame(104)), "");
    EXPECT_NE(CompareWithGoldenFile(path, "kept", SmallFrame(120)), "");
    // Under CI a request to rewrite is refused rather than hiding the change.
    ScopedVariable again("TAVRINEL_UPDATE_GOLDEN", "1");
    EXPECT_NE(CompareWithGoldenFile(path, "kept", SmallFrame(120)), "");
    Frame kept;
    ASSERT_TRUE(ReadFrameFile(path, &kept));
    EXPECT_EQ(kept.bgr[0], 100);
}

}  // namespace
