// Starting programs and opening documents: the argument splitter, what the shell's "open"
// decides, and one real start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/temp_dir.h"
#include "platform/process.h"
#include "platform/system.h"

namespace {

using Args = std::vector<std::string>;

// Checks the path from a parameter string to a running program: SplitArguments cuts the string,
// ShellOpen chooses between starting a program and opening a document, and StartProgram makes the
// child process. The ShellOpen tests put Record in place of the real starter and read what it
// stored. The ProgramStart tests run real programs and depend on the real starter being back in
// place. They also have to collect their children, since ReapChildren reports on the whole
// process.
TEST(ArgumentSplitter, QuotesGroupAndNothingElseIsSpecial) {
    struct Case {
        const char* parameters;
        Args expected;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"-a -b", {"-a", "-b"}},
        {"  spaced\t\tout  ", {"spaced", "out"}},
        {"\"C:\\Program Files\\game\" -x", {"C:\\Program Files\\game", "-x"}},
        {"--name=\"two words\"", {"--name=two words"}},
        {"\"\" empty", {"", "empty"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"\"unclosed quote", {"unclosed quote"}},
        {"a\\b c\\", {"a\\b", "c\\"}},
        {"$(uname -a) `id` ; | & > out * ~ $HOME 'single'",
         {"$(uname", "-a)", "`id`", ";", "|", "&", ">", "out", "*", "~", "$HOME", "'single'"}},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::SplitArguments(c.parameters), c.expected) << c.parameters;
}

// This lives outside the fixture because the starter is a plain function with no object to store
// into. SetUp empties it for each test.
std::vector<std::pair<Args, std::string>> recorded;
int32_t Record(const std::vector<std::string>& argv, const std::string& folder) {
    recorded.emplace_back(argv, folder);
    // A failed start returns 0, so any positive number makes ShellOpen report success.
    return 99;
}

class ShellOpen : public testing::Test {
protected:
    void SetUp() override {
        recorded.clear();
        platform::SetProgramStarter(Record);
        WriteWholeFile(dir.File("tool"), "#!/bin/false\n");
        // The execute permission makes "tool" a program, while notes.txt without it is a document.
        // The script is never run here.
        chmod(dir.File("tool").c_str(), 0755);
        WriteWholeFile(dir.File("notes.txt"), "read me\n");
    }
    // The starter is shared by the whole process. Passing null restores the real one, which the
    // ProgramStart tests need.
    void TearDown() override { platform::SetProgramStarter(nullptr); }
    TempDir dir;
    // Declared after dir because it uses its path. Members are destroyed in reverse order, so this
    // one goes before the folder is removed.
    ScopedWorkingDir cwd{dir.path()};
};

TEST_F(ShellOpen, ExecutablesStartWithSplitArgumentsInTheirFolder) {
    ASSERT_TRUE(platform::ShellOpen("tool", "-x \"a b\" $PATH;ls", "/some/folder"));
    ASSERT_EQ(recorded.size(), 1u);
    // The bare name is resolved against the working folder into a full path. $PATH;ls arrives as
    // one unchanged argument, because no shell reads it.
    EXPECT_EQ(recorded[0].first, (Args{dir.File("tool"), "-x", "a b", "$PATH;ls"}));
    EXPECT_EQ(recorded[0].second, "/some/folder");
}

TEST_F(ShellOpen, OtherFilesAndAddressesAreDocuments) {
    // For a document the parameters and the folder are dropped, and xdg-open receives nothing but
    // the path.
    ASSERT_TRUE(platform::ShellOpen("notes.txt", "ignored", "/ignored"));
    ASSERT_TRUE(platform::ShellOpen("https://example.invalid/a b", nullptr, nullptr));
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].first, (Args{"xdg-open", dir.File("notes.txt")}));
    EXPECT_EQ(recorded[0].second, "");
    // The address is not turned into a file path, and its space does not split it.
    EXPECT_EQ(recorded[1].first, (Args{"xdg-open", "https://example.invalid/a b"}));
}

TEST_F(ShellOpen, MissingNamesStartNothing) {
    EXPECT_FALSE(platform::ShellOpen("none", nullptr, nullptr));
    EXPECT_FALSE(platform::ShellOpen("", nullptr, nullptr));
    EXPECT_FALSE(platform::ShellOpen(nullptr, nullptr, nullptr));
    // The whole string is taken as a file name, and no such file exists.
    EXPECT_FALSE(platform::ShellOpen("; touch pwned", nullptr, nullptr));
    EXPECT_TRUE(recorded.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("pwned")));
}

// A real start: touch makes the files its arguments name, in the folder it was started in,
// and the shell characters in one name make nothing else happen.
TEST(ProgramStart, ARealProgramRunsInItsFolderAndIsReaped) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "work");
    int32_t child = platform::StartProgram({"/usr/bin/touch", "plain", "with space", "$(touch injected);`touch x`|y"},
                                           dir.File("work"));
    ASSERT_GT(child, 0);
    // The result is the exit code, 0 when touch made its files within the limit.
    EXPECT_EQ(platform::WaitForChild(child, 10000), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.File("work/plain")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("work/with space")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("work/$(touch injected);`touch x`|y")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("work/injected")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("work/x")));
    EXPECT_EQ(platform::ReapChildren(), 0);

    // The same through the shell's open, with the parameters as one string.
    ASSERT_TRUE(platform::ShellOpen("/usr/bin/touch", "\"from open\" $HOME;touch%20y", dir.File("work").c_str()));
    // ShellOpen returns no child number to wait for, so this polls until no child is left, for
    // about ten seconds at most.
    for (int i = 0; i < 10000 && platform::ReapChildren() > 0; ++i) usleep(1000);
    EXPECT_TRUE(std::filesystem::exists(dir.File("work/from open")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("work/$HOME;touch%20y")));

    // A folder that cannot be entered, a program that cannot be run and an empty argument list
    // each give 0 and not a child number.
    EXPECT_EQ(platform::StartProgram({"/usr/bin/touch", "a"}, dir.File("no such folder")), 0);
    EXPECT_EQ(platform::StartProgram({dir.File("missing program")}, ""), 0);
    EXPECT_EQ(platform::StartProgram({}, ""), 0);
}

TEST(ProgramStart, EndedChildrenAreReapedWithoutWaiting) {
    int32_t child = platform::StartProgram({"/bin/true"}, "");
    ASSERT_GT(child, 0);
    for (int i = 0; i < 5000 && platform::ReapChildren() > 0; ++i) usleep(1000);
    EXPECT_EQ(platform::ReapChildren(), 0);
    // The loop above already collected the exit code, so a later wait finds no such child and
    // returns -1.
    EXPECT_EQ(platform::WaitForChild(child, 0), -1) << "already reaped";
}

// A program started by one that ignores SIGXFSZ (every program of the game does) begins with
// the signal's default action: it reads the mask of ignored signals from its own status.
TEST(ProgramStart, TheStartedProgramBeginsWithTheFileSizeSignalsDefault) {
    TempDir dir;
    // An ignored signal stays ignored across exec, so StartProgram has to restore the default
    // itself. EXPECT_EXIT runs the block in a process of its own, which keeps the changed signal
    // setting out of the other tests. In the hexadecimal mask, signal n is bit n - 1. The exit
    // codes tell the failures apart: 2 for the start, 3 for an unexpected line, 4 for a signal
    // still ignored.
    EXPECT_EXIT(
        {
            platform::FailWritesPastTheSizeLimit();
            const int32_t child = platform::StartProgram({"/bin/sh", "-c", "grep SigIgn /proc/self/status > ignored"},
                                                         dir.path().string());
            if (child <= 0 || platform::WaitForChild(child, 10000) != 0) std::exit(2);
            const std::string line = ReadWholeFile(dir.File("ignored"));
            if (line.rfind("SigIgn:", 0) != 0) std::exit(3);
            const uint64_t ignored = std::stoull(line.substr(7), nullptr, 16);
            std::exit(ignored >> (SIGXFSZ - 1) & 1 ? 4 : 0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
