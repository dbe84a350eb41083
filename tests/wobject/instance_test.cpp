// The application object: the internal class name built from the program's path, and the
// guard that refuses a second copy of the same program file and brings the first forward.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "common/fake_clock.h"
#include "common/game_folder.h"
#include "common/run_program.h"
#include "platform/single_instance.h"
#include "platform/system.h"
#include "wobject/wobject_splash.h"
#include "wobject_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* SECOND_COPY_VARIABLE = "WOBJECT_TEST_SECOND_COPY";

std::string ClassNameFor(const char* path) {
    char name[128];
    MakeInternalClassName(path, name);
    return name;
}

TEST(InternalClassName, KeepsLettersAndTheDigitsOneToNine) {
    EXPECT_EQ(ClassNameFor("C:\\Games\\Ship 2\\game10.exe"), "Z21icCGamesShip2game1exe");
    EXPECT_EQ(ClassNameFor("/usr/games/tavrinel/game"), "Z21icusrgamestavrinelgame");
}

TEST(InternalClassName, OnlyTheFirstHundredCharactersCount) {
    std::string path = std::string(98, '/') + "abcd";
    EXPECT_EQ(ClassNameFor(path.c_str()), "Z21icab");
    std::string hundred(100, 'x');
    EXPECT_EQ(ClassNameFor((hundred + "yz").c_str()), "Z21ic" + hundred);
}

TEST(InternalClassName, WithoutAPathTheFixedNameIsUsed) {
    EXPECT_EQ(ClassNameFor(""), "Z21InternalClass");
    EXPECT_EQ(ClassNameFor(nullptr), "Z21InternalClass");
}

TEST(InternalClassName, TheProgramsOwnNameComesFromItsPathAndIsKept) {
    std::string expected = ClassNameFor(platform::GetModulePath().c_str());
    const char* first = BuildInternalClassName(nullptr);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(BuildInternalClassName(nullptr), first) << "built once";
}

TEST(WObjectCore, EveryObjectHasTheSameErrorText) {
    EXPECT_STREQ(TestApp()->GetErrorString(), "This object has no error string server.");
    EXPECT_NE(GetInternalWindow(), nullptr);
    EXPECT_NE(GetLibraryInstance(), nullptr);
}

// Run by the test below as a second copy of this very program file.
TEST(SecondCopyChild, IsRefusedAndAsksTheFirstToComeForward) {
    const char* scope = std::getenv(SECOND_COPY_VARIABLE);
    if (!scope) GTEST_SKIP() << "only as the second copy";
    platform::detail::SetInstanceNameScope(scope);  // the first copy's
    int handle;
    WObjectApp second(&handle, WOBJECT_SINGLE_INSTANCE);
    EXPECT_EQ(second.status, WOBJECT_ALREADY_RUNNING);
    EXPECT_TRUE(second.Failed());
    EXPECT_EQ(GetLibraryInstance(), nullptr) << "a refused copy never sets the library up";
}

TEST(SingleInstance, ASecondCopyOfThisProgramIsRefusedAndTheFirstComesForward) {
    // The first copy: this process claims the program's name for the rest of its run, in a
    // scope of this run's own so that runs side by side do not meet.
    const std::string scope = "run" + std::to_string(getpid());
    platform::detail::SetInstanceNameScope(scope.c_str());
    static int handle;
    static WObjectApp* first = new WObjectApp(&handle, WOBJECT_SINGLE_INSTANCE);
    ASSERT_TRUE(first->IsOk());
    auto picture = SolidImage24(20, 10, {10, 20, 30});
    auto mask = GreyImage(20, 10, [](int, int) { return 255; });
    WObjectSplash splash(picture.get(), mask.get());
    ASSERT_TRUE(splash.IsOk());
    splash.Show();
    TestWindow other(0, 0, 10, 10);
    platform::SetActiveWindow(other.window);
    ASSERT_EQ(platform::GetActiveWindow(), other.window);

    ProgramResult second = RunProgram(platform::GetModulePath(), {"--gtest_filter=SecondCopyChild.*"},
                                      fs::current_path().string(), {std::string(SECOND_COPY_VARIABLE) + "=" + scope});
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_NE(second.out.find("[  PASSED  ] 1 test"), std::string::npos) << second.out;

    PumpMessages();
    EXPECT_EQ(platform::GetActiveWindow(), VisibleSplashWindow()) << "the shown splash was brought forward";
    EXPECT_NE(VisibleSplashWindow(), nullptr);
}

TEST(SingleInstance, UnusableNamesAreRefused) {
    EXPECT_EQ(platform::ClaimInstanceName(""), platform::INSTANCE_FAILED);
    EXPECT_EQ(platform::ClaimInstanceName(std::string(200, 'n').c_str()), platform::INSTANCE_FAILED);
}

// Game programs started in the background; their names show in the socket table.
pid_t StartGame(const GameFolder& game) {
    return SpawnProgram(game.dir.File("game"), {}, game.dir.path().string(),
                        {"TAVRINEL_RECORDING_LOG=" + game.dir.File("device.log")}, "/dev/null", "/dev/null");
}

int WaitGame(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Running(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

bool NameBound(const std::string& name) {
    std::ifstream table("/proc/net/unix");
    std::string line;
    while (std::getline(table, line))
        if (line.size() >= name.size() + 1 &&
            line.compare(line.size() - name.size() - 1, std::string::npos, "@" + name) == 0)
            return true;
    return false;
}

bool WaitForName(const std::string& name) {
    for (int i = 0; i < 500; ++i) {
        if (NameBound(name)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The socket name a game started from the folder holds.
std::string GameName(const GameFolder& game) {
    return platform::InstanceSocketName(ClassNameFor(game.dir.File("game").c_str()).c_str());
}

// What the game keeps in its folder: the four record files and the settings.
struct KeptFile {
    bool exists = false;
    std::string bytes;
    fs::file_time_type time;
    bool operator==(const KeptFile&) const = default;
};

std::map<std::string, KeptFile> KeptFiles(const GameFolder& game) {
    std::map<std::string, KeptFile> files;
    for (const char* name : {"player.rec", "weapon.rec", "arena.rec", "keyboard.rec", "states.rec"}) {
        KeptFile& file = files[name];
        std::error_code error;
        file.time = fs::last_write_time(game.dir.path() / name, error);
        file.exists = !error;
        if (file.exists) file.bytes = game.Read(name);
    }
    return files;
}

TEST(GameInstance, ASecondStartFromTheSameFileEndsAtOnceWithZeroAndWritesNothing) {
    GameFolder game;
    game.AddDriver("plugin_recording");
    game.AddMenuFonts();
    // A first run leaves the files as any played game does; their times are put back a day,
    // so that a rewrite shows even within the same second.
    ASSERT_EQ(game.Run().exitCode, 0);
    fs::remove(game.dir.path() / "device.log");
    for (auto& [name, file] : KeptFiles(game)) {
        ASSERT_TRUE(file.exists) << name << " written by the first run";
        fs::last_write_time(game.dir.path() / name, file.time - std::chrono::hours(24));
    }
    const auto before = KeptFiles(game);

    pid_t first = StartGame(game);
    ASSERT_TRUE(WaitForName(GameName(game))) << "the first copy holds its name during the splash";
    // The first copy is held where it stands, so it still runs however long the second takes.
    kill(first, SIGSTOP);
    ProgramResult second = game.Run();
    const auto after = KeptFiles(game);
    kill(first, SIGCONT);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.err, "") << "no message for a refused copy";
    EXPECT_TRUE(Running(first)) << "the first copy goes on";
    EXPECT_FALSE(fs::exists(game.dir.path() / "device.log")) << "the refused copy opened no display";
    for (const auto& [name, file] : before)
        EXPECT_TRUE(after.at(name) == file) << name << ": the refused copy wrote it";
    EXPECT_EQ(WaitGame(first), 0);
}

TEST(GameInstance, CopiesFromDifferentPathsBothRun) {
    GameFolder one, two;
    for (GameFolder* game : {&one, &two}) {
        game->AddDriver("plugin_recording");
        game->AddMenuFonts();
    }
    ASSERT_NE(GameName(one), GameName(two));
    pid_t a = StartGame(one);
    pid_t b = StartGame(two);
    EXPECT_TRUE(WaitForName(GameName(one)));
    EXPECT_TRUE(WaitForName(GameName(two)));
    EXPECT_TRUE(NameBound(GameName(one)) && NameBound(GameName(two))) << "both hold their names at once";
    EXPECT_EQ(WaitGame(a), 0);
    EXPECT_EQ(WaitGame(b), 0);
}

}  // namespace
