// A match launched as Arcade launches it, on the generated content, with one kind of archive
// member padded with a gigabyte of zeros (about a megabyte of the archive, as a compressed
// member): what the launch holds at its peak stays near what it holds without the padding,
// and the member loads as its format reads it: its head for waypoints and level settings, as
// a missing file (the same outcome as an entry that lies outside the archive) for a picture,
// a model, an animation or a sound past its bound.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "frontend/game_state.h"
#include "frontend/match_settings.h"
#include "game/match_launch.h"
#include "game/match_types.h"
#include "game/state_loop.h"
#include "menulib/menu_screen.h"
#include "match_fixture.h"
#include "padded_archive.h"
#include "support/lstream.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t PAD_BYTES = uint64_t(1) << 30;

// A folder standing for the runtime folder: a link to each of its files, and real copies of
// the archives a case changes.
void LinkRunFolder(const fs::path& to) {
    for (const fs::directory_entry& e : fs::directory_iterator(TAVRINEL_RUN_DIR))
        fs::create_symlink(e.path(), to / e.path().filename());
}

long StatusKb(const char* field) {
    long kib = -1;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, field, n) == 0 && std::sscanf(line + n, ": %ld kB", &kib) == 1) break;
        std::fclose(status);
    }
    return kib;
}

struct Started {
    bool ran = false;         // the child told how it went
    bool started = false;     // the match is running
    long peakGrowthMiB = -1;  // its peak past what it held when the start began, however it ended
    long peakMiB = -1;
    std::string printed;  // what it printed, a fatal error's line included
    int exitCode = -1;
    std::string level;  // the launch's "Level: ..." line
};

// The screen Arcade is chosen on: asks for the match once, then ends the loop.
class ArcadeScreen : public MenuScreen {
public:
    int32_t Run(RenderDevice*, Font*, Font*, Keyboard*) override {
        return runs++ == 0 ? GAMESTATE_GAME : GAMESTATE_QUIT;
    }
    int32_t runs = 0;
};

class Intro : public MenuScreen {
public:
    int32_t Run(RenderDevice*, Font*, Font*, Keyboard*) override { return GAMESTATE_PLAYNOW; }
};

// A match launched through the real state loop (free-for-all with Arcade's pellets and
// kills, on `level`, so that every run loads the same files) in a child process whose
// working folder is `folder`, Escape held so that the match ends after its first frame;
// reports what the child held at its peak beyond what it held when the launch began.
Started ArcadeIn(const fs::path& folder, int32_t level) {
    int out[2];
    Started s;
    if (::pipe(out) != 0) return s;
    std::fflush(stdout);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        ::dup2(out[1], 1);
        MatchFixture m;
        lstream().CloseArchive();
        if (::chdir(folder.c_str()) != 0) _exit(3);
        m.log.enabled = 1;
        m.device.Open(640, 480);
        // What Arcade plays (free-for-all, 120 pellets, 12 kills), on a level of the test's
        // choosing instead of one drawn with the time.
        SetPlayMode(PLAYMODE_FREE_FOR_ALL);
        SetSelectedArena(ArenaForLevel(level));
        Intro intro;
        ArcadeScreen playNow;
        FrontEnd fe;
        fe.device = &m.device;
        fe.keyboard = &m.keyboard;
        fe.mouse = &m.mouse;
        fe.keys = m.keyboard.keys;
        fe.animationCache = &m.cache;
        fe.log = &m.log;
        fe.screens.intro = &intro;
        fe.screens.playNow = &playNow;
        fe.launchMatch = LaunchMatch;
        MatchFixture::Key(SDL_SCANCODE_ESCAPE, true);
        m.clock.SetAutoStepNs(1'000'000);
        // The peak is counted from here on.
        if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear);
            std::fclose(clear);
        }
        std::printf("\nbefore %ld\n", StatusKb("VmRSS"));
        std::fflush(stdout);
        RunStateLoop(fe);
        const std::string log = ReadWholeFile(m.dir.File("dabber.log"));
        const size_t at = log.find("Level: ");
        std::printf("\nstarted %d %s\n", at != std::string::npos ? 1 : 0,
                    at != std::string::npos ? log.substr(at, log.find('\n', at) - at).c_str() : "");
        std::fflush(stdout);
        _exit(0);
    }
    ::close(out[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) s.printed.append(buffer, size_t(got));
    ::close(out[0]);
    int status = 0;
    struct rusage usage {};
    if (child > 0 && ::wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) s.exitCode = WEXITSTATUS(status);
    long before = -1;
    size_t at = s.printed.rfind("\nbefore ");
    if (at != std::string::npos && std::sscanf(s.printed.c_str() + at, "\nbefore %ld", &before) == 1 && before > 0) {
        s.peakMiB = usage.ru_maxrss / 1024;
        s.peakGrowthMiB = (usage.ru_maxrss - before) / 1024;
    }
    at = s.printed.rfind("\nstarted ");
    int started = 0;
    char drawn[64] = {};
    if (at != std::string::npos && std::sscanf(s.printed.c_str() + at, "\nstarted %d %63[^\n]", &started, drawn) >= 1) {
        s.ran = true;
        s.started = started != 0;
        s.level = drawn;
    }
    return s;
}

TEST(PaddedMember, AGigabyteMemberCostsTheArcadeStartLittleAndLoadsAsItsFormatReadsIt) {
    TempDir plainDir;
    LinkRunFolder(plainDir.path());
    const Started plain = ArcadeIn(plainDir.path(), 1);
    ASSERT_TRUE(plain.ran && plain.started) << plain.printed;
    std::printf("without padding: peak %ld MiB (%ld MiB past the start's beginning), %s\n", plain.peakMiB,
                plain.peakGrowthMiB, plain.level.c_str());

    // Each member padded in every folder it stands in, whichever level and model Arcade draws.
    const char* const LEVELS[] = {"hilltop", "bunker", "gloomy", "ghetto", "irish"};
    const char* const MODELS[] = {"male1", "male2", "female1", "female2"};
    auto inLevels = [&](const char* name) {
        std::vector<std::string> members;
        for (const char* level : LEVELS) members.push_back(std::string("levels/") + level + "/" + name);
        return members;
    };
    auto inModels = [&](const char* name) {
        std::vector<std::string> members;
        for (const char* model : MODELS) members.push_back(std::string("models/") + model + "/" + name);
        return members;
    };
    const struct {
        const char* archive;
        std::vector<std::string> members;
        bool head;  // read as far as its format goes: the match starts as without the padding
    } cases[] = {
        {"graphics.dat", inLevels("waypoint.dat"), true},
        {"graphics.dat", inLevels("level.ldf"), true},
        {"graphics.dat", inLevels("level.3ds"), false},
        {"graphics.dat", inModels("ared.jpg"), false},
        {"graphics.dat", inModels("aneut.jpg"), false},
        {"graphics.dat", inModels("model.pvf"), false},
        {"graphics.dat", {"skybox/sky1.jpg", "skybox/gloomy/sky1.jpg", "skybox/ghetto/skyb1.jpg"}, false},
        {"sound.dat", {"music/track01.wav", "music/track02.wav", "music/track13.wav"}, false},
        {"Voice.dat",
         {"arenas/BUNKER.WAV", "arenas/GLOOMY.WAV", "arenas/IRISH.WAV", "arenas/HILLTOP.WAV", "arenas/GHETTO.WAV"},
         false},
        {"bitmaps.dat", {"bitmaps/hud/timebox.tga"}, false},
        {"menu.dat", {"menu/font2.tga"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + "/" + c.members[0]);
        Started run[2];  // padded, then missing
        for (int lost = 0; lost < (c.head ? 1 : 2); ++lost) {
            TempDir dir;
            LinkRunFolder(dir.path());
            fs::remove(dir.path() / c.archive);
            fs::copy_file(fs::path(TAVRINEL_RUN_DIR) / c.archive, dir.path() / c.archive);
            {
                ScopedWorkingDir inside(dir.path());
                for (const std::string& member : c.members)
                    ASSERT_TRUE(AppendPaddedMember(c.archive, member, PAD_BYTES, lost != 0)) << member;
            }
            run[lost] = ArcadeIn(dir.path(), 1);
        }
        const Started& s = run[0];
        std::printf("%s/%s%s padded: peak %ld MiB (%ld MiB past the start's beginning), %s\n", c.archive,
                    c.members[0].c_str(), c.members.size() > 1 ? " and the like" : "", s.peakMiB, s.peakGrowthMiB,
                    s.started ? s.level.c_str() : "no match");
        EXPECT_GE(s.peakGrowthMiB, 0);
        EXPECT_LT(s.peakGrowthMiB, plain.peakGrowthMiB + 64) << "MiB held at the peak of the start";
        if (c.head) {
            EXPECT_TRUE(s.started) << s.printed;
            continue;
        }
        const Started& missing = run[1];
        EXPECT_EQ(s.started, missing.started) << s.printed << "\n---\n" << missing.printed;
        EXPECT_EQ(s.exitCode, missing.exitCode);
        EXPECT_EQ(s.printed.find("not found") != std::string::npos,
                  missing.printed.find("not found") != std::string::npos)
            << s.printed;
    }
}

}  // namespace
