// Pellets on a real arena: the path at a fixed frame time, the pools of 40, and what a hit
// on a player does by game type and state (hit out, scores, kill-feed line).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/mesh_object.h"
#include "engine/scene_node.h"
#include "game/bot.h"
#include "game/collision_trace.h"
#include "game/gun.h"
#include "game/map.h"
#include "game/match_clock.h"
#include "game/player.h"
#include "game/roster.h"
#include "game/splat_pool.h"
#include "game/ticker.h"
#include "match_fixture.h"

namespace {

int32_t PelletsInFlight(const Pellet* pool) {
    int32_t n = 0;
    for (int32_t i = 0; i < PELLET_POOL_SIZE; ++i) n += pool[i].launchTime != 0;
    return n;
}

class Pellets : public ::testing::Test {
protected:
    // The local player and one bot of `botTeam`, both past their countdowns.
    void Begin(int32_t gameType, int32_t botTeam) {
        ASSERT_TRUE(m.Start(0, gameType));
        local = m.LocalAlone();
        ASSERT_TRUE(AddBot(m.game.get(), botTeam, ROLE_ATTACKER));
        bot = m.game->players[1];
        for (int32_t i = 0; i < 800 && bot->respawning; ++i) m.Frame();
        ASSERT_EQ(bot->respawning, 0);
        bot->clipSize = bot->clip = bot->reserve = 0;  // it answers with dry fire only
        ClearTicker();
    }
    // The bot 150 units in front of the local player, in the open, both facing each other.
    void FaceOff() {
        Vector3 from = local->root->position;
        Vector3 dir;
        ASSERT_TRUE(OpenDirection(*m.game->map, from, dir));
        Vector3 to = from.Plus(dir.Scaled(150));
        PlaceAt(bot, to.x, from.y, to.z);
        Player::FacePoint(local->root, bot->root->position);
        Player::FacePoint(bot->root, local->root->position);
        bot->frozen = 1;  // it stands where it was put
        // The elevation is pitch - 8 degrees down: from 19 above the root to the target's chest.
        local->pitch = 8 + std::atan(14.0f / 150) * 180 / 3.14159265f;
    }
    void Shoot() {
        MatchFixture::Key(SDL_SCANCODE_SPACE, true);
        m.Frame();
        MatchFixture::Key(SDL_SCANCODE_SPACE, false);
        ASSERT_EQ(PelletsInFlight(red_pellets), 1);
        m.Frames(20);
    }
    MatchFixture m;
    Player* local = nullptr;
    Player* bot = nullptr;
};

TEST_F(Pellets, PathAtAFixedFrameTimeFliesAndDrops) {
    ASSERT_TRUE(m.Start(0, GAMETYPE_FFA));
    local = m.LocalAlone();
    local->pitch = -52;  // sixty degrees up, into the open sky
    ASSERT_TRUE(FireGun(local->gun));
    Pellet& p = red_pellets[0];
    Vector3 start = p.position;
    Vector3 dir = p.direction;
    EXPECT_NEAR(dir.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(dir.y, std::sin(60 * 3.14159265f / 180), 1e-4f);
    m.clock.AdvanceMs(100);
    StepPellet(m.game.get(), &p);
    Vector3 expected = start.Plus(dir.Scaled(200)).Minus({0, 0.49f, 0});
    EXPECT_NEAR(p.position.Minus(expected).Length(), 0, 1e-3f);
    m.clock.AdvanceMs(100);
    StepPellet(m.game.get(), &p);
    expected = expected.Plus(dir.Scaled(200)).Minus({0, 0.98f, 0});
    EXPECT_NEAR(p.position.Minus(expected).Length(), 0, 1e-3f) << "the drop grows with every step";
}

TEST_F(Pellets, The41stShotReusesTheOldest) {
    ASSERT_TRUE(m.Start(0, GAMETYPE_FFA, 1, 200));
    local = m.LocalAlone();
    local->pitch = -52;
    for (int32_t i = 0; i < 40; ++i) {
        m.clock.AdvanceMs(1);
        ASSERT_TRUE(FireGun(local->gun));
    }
    ASSERT_EQ(PelletsInFlight(red_pellets), 40);
    uint32_t second = red_pellets[1].launchTime;
    m.clock.AdvanceMs(1);
    ASSERT_TRUE(FireGun(local->gun));
    EXPECT_EQ(PelletsInFlight(red_pellets), 40);
    EXPECT_GT(red_pellets[0].launchTime, red_pellets[39].launchTime) << "slot 0, the oldest, was taken";
    EXPECT_EQ(red_pellets[1].launchTime, second);
    EXPECT_EQ(PelletsInFlight(blue_pellets), 0);
}

TEST_F(Pellets, HitOnAnEnemyHitsItOutScoresAndPostsTheHit) {
    Begin(GAMETYPE_CTF, TEAM_BLUE);
    FaceOff();
    Shoot();
    EXPECT_EQ(PelletsInFlight(red_pellets), 0);
    EXPECT_EQ(GetSlotScore(0), 1);
    EXPECT_EQ(GetSlotAgainst(1), 1);
    EXPECT_EQ(GetSlotAgainst(0), 0);
    EXPECT_TRUE(bot->respawning) << "hit out and placed again with a countdown";
    std::set<std::string> wordings;
    std::string victim = GetSlotName(1), shooter = GetSlotName(0);
    for (const char* f : {"%s almost choked on %s's pellet.", "%s feels %s's power.", "%s is taken out by %s.",
                          "%s gets painted by %s.", "%s is a sitting duck for %s."}) {
        char text[128];
        std::snprintf(text, sizeof text, f, victim.c_str(), shooter.c_str());
        wordings.insert(text);
    }
    for (const char* f :
         {"%s sends %s off the field with a good hit.", "%s must be a marksman. %s is the latest victim.",
          "Great shot by %s! %s is out.", "%s gets a clean hit on %s."}) {
        char text[128];
        std::snprintf(text, sizeof text, f, shooter.c_str(), victim.c_str());
        wordings.insert(text);
    }
    std::string line = tickerLines[5];
    ASSERT_GT(line.size(), 11u);
    EXPECT_EQ(line.substr(8, 3), " - ");
    EXPECT_TRUE(wordings.count(line.substr(11))) << line;
    EXPECT_EQ(tickerColours[5], (Vector3{1, 0, 0})) << "the shooter's team";
}

TEST_F(Pellets, HitOnAPlayerCountingDownVanishesWithoutEffect) {
    Begin(GAMETYPE_CTF, TEAM_BLUE);
    RespawnPlayer(bot, true);  // as after a hit-out
    m.Frame();
    ASSERT_TRUE(bot->countdownRunning);
    FaceOff();
    Shoot();
    EXPECT_EQ(PelletsInFlight(red_pellets), 0) << "the pellet is gone";
    EXPECT_EQ(GetSlotScore(0), 0);
    EXPECT_EQ(GetSlotAgainst(1), 0);
    EXPECT_EQ(tickerLines[5][0], 0);
    for (const SplatSlot& s : red_splats) EXPECT_EQ(s.placedAt, 0u) << "no splat either";
}

TEST_F(Pellets, TeamMateHitOnlyPostsTheAccident) {
    Begin(GAMETYPE_CTF, TEAM_RED);
    FaceOff();
    Shoot();
    EXPECT_EQ(PelletsInFlight(red_pellets), 0);
    EXPECT_EQ(GetSlotScore(0), 0);
    EXPECT_EQ(GetSlotAgainst(1), 0);
    EXPECT_FALSE(bot->respawning);
    EXPECT_NE(bot->botState, BOT_OUT);
    EXPECT_EQ(std::string(tickerLines[5]).substr(11), std::string(GetSlotName(1)) + " accidentally hit a team member!");
    EXPECT_EQ(tickerLines[4][0], 0) << "one line only";
}

TEST_F(Pellets, FreeForAllHitScoresWithoutAKillFeedLine) {
    Begin(GAMETYPE_FFA, TEAM_RED);
    FaceOff();
    Shoot();
    EXPECT_EQ(GetSlotScore(0), 1);
    EXPECT_EQ(GetSlotAgainst(1), 1);
    EXPECT_TRUE(bot->respawning);
    for (const char* line : tickerLines) EXPECT_EQ(line[0], 0) << line;
}

// A pellet aimed at the middle of the bot's body as it is drawn, at a height of the body,
// with the bot turned so that the shooter sees its front, back or a side.
struct BodyShot {
    const char* name;
    float turn;    // degrees the bot is turned away from facing the shooter
    float height;  // of the drawn body's height, from its feet
};

void PrintTo(const BodyShot& shot, std::ostream* out) { *out << shot.name; }

class PelletsIntoTheBody : public Pellets, public ::testing::WithParamInterface<BodyShot> {};

TEST_P(PelletsIntoTheBody, CountFromEverySide) {
    const BodyShot& shot = GetParam();
    Begin(GAMETYPE_FFA, TEAM_RED);
    FaceOff();
    // It stays turned away: no shot of its own, its next scan for enemies seconds away, and
    // (after a frame where it was put) no step toward its path.
    bot->fireInterval = UINT32_MAX;
    bot->lastScanTime = PoolClock();
    m.Frames(3);
    const Vector3 at = bot->root->position;
    const Vector3 toShooter = NormalizedVector(local->root->position.Minus(at));
    const float a = std::atan2(toShooter.z, toShooter.x) + shot.turn * 3.14159265f / 180;
    Player::FacePoint(bot->root, at.Plus({std::cos(a), 0, std::sin(a)}));
    m.Frames(3);  // drawn so: the animation's pose and the world matrices of this frame
    ASSERT_LT(bot->root->rotation.Row(0).Minus({-std::cos(a), 0, -std::sin(a)}).Length(), 1e-3f)
        << "the bot stands turned as put";

    // The shooter aims its gun at the middle of the bot's drawn body and fires with its key.
    BodyPoint aim;
    ASSERT_TRUE(DrawnBodyPoint(*bot, local->root->position, shot.height, aim)) << "the body reaches that height";
    AimPelletAt(*local, aim.point);
    const Vector3 heading = bot->root->rotation.Row(0);
    Shoot();
    EXPECT_LT(bot->root->rotation.Row(0).Minus(heading).Length(), 1e-4f) << "the bot kept its heading";
    EXPECT_EQ(GetSlotScore(0), 1) << shot.name << ": aimed at height " << aim.point.y << " (the body " << aim.low
                                  << " to " << aim.high << "), " << aim.across << " across";
    EXPECT_EQ(GetSlotAgainst(1), 1);
    EXPECT_TRUE(bot->respawning) << "hit out";
}

INSTANTIATE_TEST_SUITE_P(Sides, PelletsIntoTheBody,
                         ::testing::Values(BodyShot{"FrontChest", 0, 0.72f}, BodyShot{"FrontHips", 0, 0.5f},
                                           BodyShot{"BackChest", 180, 0.72f}, BodyShot{"BackHips", 180, 0.5f},
                                           BodyShot{"LeftChest", 90, 0.72f}, BodyShot{"LeftHips", 90, 0.5f},
                                           BodyShot{"RightChest", -90, 0.72f}, BodyShot{"RightHips", -90, 0.5f}),
                         [](const ::testing::TestParamInfo<BodyShot>& info) { return std::string(info.param.name); });

}  // namespace
