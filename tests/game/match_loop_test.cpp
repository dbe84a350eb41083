// The match loop on the recording device: the order of a frame's work, Esc ending after the
// frame, WM_QUIT ending only the match, F12's screenshot name, and whole matches of the
// four game types played by seven bots until the points to win or the time limit.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/camera_node.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/scene_node.h"
#include "engine/timer.h"
#include "game/gun.h"
#include "game/splat_pool.h"
#include "game/match_frame.h"
#include "game/player.h"
#include "game/roster.h"
#include "game/ticker.h"
#include "match_fixture.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "support/image.h"

namespace {

// The position of the first entry at or after `from` that begins with `prefix`, or -1.
int Find(const std::vector<std::string>& log, const std::string& prefix, int from = 0) {
    for (int i = std::max(0, from); i < int(log.size()); ++i)
        if (log[size_t(i)].rfind(prefix, 0) == 0) return i;
    return -1;
}

TEST(MatchLoop, OneFrameInItsOrderThenEscEndsTheMatch) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_CTF));
    m.device.log.clear();
    MatchFixture::Key(SDL_SCANCODE_ESCAPE, true);
    m.clock.SetAutoStepNs(1'000'000);
    EXPECT_TRUE(RunMainLoop(m.game.get())) << "Esc ends the match";
    m.clock.SetAutoStepNs(0);
    MatchFixture::Key(SDL_SCANCODE_ESCAPE, false);
    const std::vector<std::string>& log = m.device.log;
    EXPECT_EQ(std::count(log.begin(), log.end(), "Frame 0"), 1) << "one frame was still drawn";
    int begin = Find(log, "Frame 0");
    int clearColour = Find(log, "SetClearColour 0.05 0.05 0.05", begin);
    int viewport = Find(log, "SetViewport -1 -1 641 481", clearColour);
    int clear = Find(log, "Clear 14", viewport);
    int level = Find(log, "DrawMesh", clear);
    int gunLayer = Find(log, "Frame 1", level);
    int gunClear = Find(log, "Clear 14", gunLayer);
    int box = Find(log, "DrawRect", gunClear);
    int end = Find(log, "Frame 2", box);
    EXPECT_EQ(begin, 0);
    for (int at : {clearColour, viewport, clear, level, gunLayer, gunClear, box, end}) EXPECT_GT(at, 0);
    EXPECT_EQ(end, int(log.size()) - 1) << "the frame ends the turn";
    EXPECT_EQ(m.game->numPlayers, 8) << "the first frame built the round";
}

TEST(MatchLoop, TheIrishForestClearsTheWholeScreen) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(4, GAMETYPE_FFA));  // level 4 is arena 2
    m.device.log.clear();
    MatchFixture::Key(SDL_SCANCODE_ESCAPE, true);
    RunMainLoop(m.game.get());
    MatchFixture::Key(SDL_SCANCODE_ESCAPE, false);
    EXPECT_GE(Find(m.device.log, "Clear 15"), 0);
    EXPECT_FLOAT_EQ(m.game->camera->farDistance, 1400);
}

TEST(MatchLoop, QuitMessageEndsOnlyTheMatch) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_FFA));
    m.device.log.clear();
    platform::PostQuitMessage(0);
    EXPECT_FALSE(RunMainLoop(m.game.get()));
    EXPECT_FALSE(platform::WaitingMessage()) << "the quit message is consumed";
    EXPECT_EQ(Find(m.device.log, "Frame 0"), -1);
}

platform::LocalTime FixedTime() {
    platform::LocalTime t;
    t.year = 126;
    t.month = 12;
    t.day = 18;
    t.hour = 9;
    t.minute = 5;
    t.second = 7;
    return t;
}

// The recording device with a screen to grab: black, or `busy` with a pattern that makes a
// JPEG of hundreds of kilobytes.
class GrabbingDevice : public RecordingDevice {
public:
    Image* GrabScreen(int32_t bpp) override {
        RecordingDevice::GrabScreen(bpp);
        auto* image = new Image(640, 480, 24);
        if (busy && image->pixels)
            for (size_t i = 0; i < size_t(image->pixelCount) * 3; ++i) image->pixels[i] = uint8_t(i * 7919 >> 3);
        return image;
    }
    bool busy = false;
    void ReleaseScreen(Image* image) override {
        RecordingDevice::ReleaseScreen(image);
        delete image;
    }
};

TEST(MatchLoop, F12SavesTheScreenUnderTheTimeOfDay) {
    GrabbingDevice device;  // outlives the match, whose textures it holds
    device.Open(640, 480);
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_FFA, 1, 120, &device));
    m.Frame();  // the round start loads the players from the runtime folder
    TempDir shots;
    ScopedWorkingDir there(shots.path());
    platform::SetLocalTimeSource(FixedTime);
    MatchFixture::Key(SDL_SCANCODE_F12, true);
    MatchFixture::Key(SDL_SCANCODE_ESCAPE, true);
    RunMainLoop(m.game.get());
    RunMainLoop(m.game.get());  // a second shot within the same second
    MatchFixture::Key(SDL_SCANCODE_ESCAPE, false);
    MatchFixture::Key(SDL_SCANCODE_F12, false);
    platform::SetLocalTimeSource(nullptr);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(shots.path()))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "tv261218090507.jpg");
    EXPECT_GT(std::filesystem::file_size(shots.path() / names[0]), 100u);
    EXPECT_EQ(std::count(device.log.begin(), device.log.end(), "GrabScreen 3"), 2);
}

// F12 on a full disk leaves nothing under a screenshot's name (no part of a picture, no
// empty file) nor anything beside it; with room again the next F12 saves a whole picture.
TEST(MatchLoop, F12OnAFullDiskLeavesNoBrokenPicture) {
    GrabbingDevice device;
    device.busy = true;
    device.Open(640, 480);
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_FFA, 1, 120, &device));
    m.Frame();
    TempDir shots;
    ScopedWorkingDir there(shots.path());
    platform::SetLocalTimeSource(FixedTime);
    auto listed = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(shots.path()))
            names.push_back(entry.path().filename().string());
        return names;
    };
    for (rlim_t room : {rlim_t(0), rlim_t(16384)}) {
        SCOPED_TRACE(room);
        struct rlimit saved;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit full = saved;
        full.rlim_cur = room;
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        TakeScreenshot(&device, "tv", "jpg");
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(listed(), std::vector<std::string>{});
    }
    TakeScreenshot(&device, "tv", "jpg");
    platform::SetLocalTimeSource(nullptr);
    ASSERT_EQ(listed(), std::vector<std::string>{"tv261218090507.jpg"});
    EXPECT_GT(std::filesystem::file_size(shots.path() / "tv261218090507.jpg"), 16384u) << "more than the room was";
    Image picture((shots.path() / "tv261218090507.jpg").c_str());
    EXPECT_TRUE(picture.IsOk());
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
}

// Whole matches: eight players (the local player standing at its spawn point), 100 ms
// frames, to the points to win or the 20-minute limit.
class WholeMatch : public ::testing::TestWithParam<int32_t> {};

TEST_P(WholeMatch, PlaysToItsEnd) {
    int32_t gameType = GetParam();
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, gameType));
    int32_t frames = 0;
    uint32_t started = 0;
    for (; frames < 13000 && !m.game->gameOver; ++frames) {
        m.Frame(100);
        if (frames == 0) started = m.game->clockStart;
    }
    ASSERT_TRUE(m.game->gameOver) << "after " << frames << " frames";
    EXPECT_EQ(m.game->numPlayers, 8);
    uint32_t length = PoolClock() - started;
    std::string end = end_text;
    if (end == "Times Up!") {
        EXPECT_GE(length, 1199000u);
        EXPECT_LE(length, 1199200u);
    } else if (gameType == GAMETYPE_FFA) {
        int32_t best = GetBestSlot();
        EXPECT_GE(GetSlotScore(best), 12);
        EXPECT_NE(end.find(GetSlotName(best)), std::string::npos) << end;
    } else {
        EXPECT_TRUE(end == "Red team wins." || end == "Blue team wins.") << end;
        EXPECT_TRUE(m.game->redScore >= m.game->pointsToWin || m.game->blueScore >= m.game->pointsToWin);
    }
    EXPECT_EQ(std::string(tickerLines[5]).substr(11), end) << "the end goes into the ticker";
    EXPECT_FLOAT_EQ(roster.scoreboardX, 90);
    EXPECT_FLOAT_EQ(roster.scoreboardY, 80);
    EXPECT_FLOAT_EQ(roster.scoreboardScale, 1.3f);
    // Over: the players stand, the end texts stay.
    Vector3 where = m.game->players[3]->root->position;
    m.Frames(20, 100);
    EXPECT_EQ(m.game->players[3]->root->position, where);
    EXPECT_EQ(std::string(end_text), end);
    RecordProperty("end", end);
    RecordProperty("seconds", int(length / 1000));
}

INSTANTIATE_TEST_SUITE_P(GameTypes, WholeMatch,
                         ::testing::Values(GAMETYPE_CTF, GAMETYPE_ASSASSIN, GAMETYPE_ATTACK_DEFEND, GAMETYPE_FFA));

// The drawing states of the meshes drawn, as a device tells them apart: each polygon's
// material, whether the mesh's opaque polygons carry a vertex colour (which picks the kind
// of vertex record), and whether the world matrix turns and moves, nearly enough to light
// in the mesh's own space, or shears or scales.
using DrawingState = std::tuple<const Material*, bool, bool>;

bool Sheared(const Matrix4& w) {
    const float* m = w.m;
    auto dot = [m](int a, int b) {
        return m[a * 4] * m[b * 4] + m[a * 4 + 1] * m[b * 4 + 1] + m[a * 4 + 2] * m[b * 4 + 2];
    };
    for (float d : {dot(0, 0) - 1, dot(1, 1) - 1, dot(2, 2) - 1, dot(0, 1), dot(0, 2), dot(1, 2)})
        if (!(std::fabs(d) < 0.03f)) return true;
    return false;
}

class MeshSetDevice : public RecordingDevice {
public:
    void DrawMesh(Mesh* mesh) override {
        RecordingDevice::DrawMesh(mesh);
        if (!mesh || !mesh->vertices || mesh->vertexCount <= 0) return;
        bool coloured = false;
        for (int32_t i = 0; i < mesh->polygonCount; ++i) {
            const Polygon& p = mesh->polygons[i];
            if (!p.material || p.material->IsTransparent() || !p.corners) continue;
            for (int32_t k = 0; k < p.cornerCount; ++k)
                if (const MeshVertex* v = p.corners[k]; v && IsVertexOf(*mesh, v) && HasVertexColour(*v))
                    coloured = true;
        }
        const bool sheared = Sheared(worldMatrix);
        for (int32_t i = 0; i < mesh->polygonCount; ++i) {
            const Polygon& p = mesh->polygons[i];
            if (p.material && p.cornerCount >= 3 && p.corners && p.uv && p.uv2)
                drawn.insert({p.material, coloured, sheared});
        }
    }
    std::set<DrawingState> drawn;
};

// Every drawing state that a frame of the match draws (the level, the players, the flags,
// the gun, the sky, the pellets in flight and the splats they leave) was drawn when the
// round was set up, so that a device that makes its drawing states on first use makes none
// during the match: three minutes of a free-for-all of eight on each arena, 100 ms frames.
class MatchDrawing : public ::testing::TestWithParam<int32_t> {};

TEST_P(MatchDrawing, EveryStateAFrameDrawsWasDrawnWhenTheRoundWasSetUp) {
    MatchFixture m;
    MeshSetDevice device;
    device.Open(640, 480);
    ASSERT_TRUE(m.Start(GetParam(), GAMETYPE_FFA, 1, 120, &device));
    m.Frame(100);  // the round's start, which sets it up, and its first frame
    device.drawn.clear();
    PrepareMatchDrawing(m.game.get());
    const std::set<DrawingState> prepared = device.drawn;
    device.drawn.clear();
    int32_t pellets = 0, splats = 0;
    for (int32_t frame = 0; frame < 1800; ++frame) {
        m.Frame(100);
        device.log.clear();
        device.drawnMeshes.clear();
        for (int32_t i = 0; i < PELLET_POOL_SIZE; ++i) pellets += red_pellets[i].launchTime != 0;
        for (int32_t i = 0; i < SPLAT_POOL_SIZE; ++i) splats += red_splats[i].placedAt != 0;
    }
    ASSERT_GT(pellets, 0) << "pellets flew";
    ASSERT_GT(splats, 0) << "splats were laid";
    int32_t late = 0;
    for (const DrawingState& state : device.drawn) late += prepared.count(state) == 0;
    EXPECT_EQ(late, 0) << "of " << device.drawn.size() << " drawing states drawn during the match";
}

INSTANTIATE_TEST_SUITE_P(Arenas, MatchDrawing, ::testing::Values(0, 1, 2, 3, 4));

}  // namespace
