// Bots on a real arena: they patrol the waypoints, fire at an enemy they can see (in the open
// and nearer than 600) and at nothing they cannot, never at a team mate outside free-for-all,
// and are respawned with a point against after standing exactly still for more than 8000 ms.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "engine/scene_node.h"
#include "game/bot.h"
#include "game/gun.h"
#include "game/map.h"
#include "game/player.h"
#include "game/roster.h"
#include "game/splat_pool.h"
#include "game/waypoint_graph.h"
#include "match_fixture.h"
#include "match_scenes.h"

namespace {

struct BotScene {
    void Begin(int32_t level, int32_t gameType, int32_t botTeam) {
        ASSERT_TRUE(m.Start(level, gameType));
        local = m.LocalAlone();
        ASSERT_TRUE(AddBot(m.game.get(), botTeam, ROLE_ATTACKER));
        bot = m.game->players[1];
        for (int32_t i = 0; i < 800 && bot->respawning; ++i) m.Frame();
        ASSERT_FALSE(bot->respawning);
    }
    // The local player `distance` in front of the bot, in the open.
    void InSight(float distance) {
        Vector3 from = bot->root->position;
        Vector3 dir;
        ASSERT_TRUE(OpenDirection(*m.game->map, from, 0, distance + 100, dir));
        Vector3 to = from.Plus(dir.Scaled(distance));
        PlaceAt(local, to.x, from.y, to.z);
    }
    MatchFixture m;
    Player* local = nullptr;
    Player* bot = nullptr;
};

TEST(Bots, PatrolTheWaypointPaths) {
    BotScene s;
    s.Begin(1, GAMETYPE_CTF, TEAM_RED);
    std::set<std::pair<int32_t, int32_t>> visited;
    float travelled = 0;
    Vector3 last = s.bot->root->position;
    for (int32_t i = 0; i < 600; ++i) {  // 30 s
        s.m.Frame(50);
        visited.insert({s.bot->cursor.path, s.bot->cursor.pathPoint});
        travelled += s.bot->root->position.Minus(last).Length();
        last = s.bot->root->position;
    }
    EXPECT_GE(visited.size(), 4u) << "the cursor moved along the paths";
    EXPECT_GT(travelled, 1500.0f) << "walking 80, running 200 units a second";
    Vector3 target;
    EXPECT_TRUE(WaypointTarget(waypoint_graph, s.bot->cursor, target));
}

// A bot walks for 1 to 3 times 12 s and runs for a quarter of that. Each update draws the
// period afresh, so a stretch ends at the first update past its shortest period that draws
// it: a run ends soon after 3 s (never before), a walk soon after 12 s.
TEST(Bots, RunInStretchesAQuarterAsLongAsTheirWalks) {
    BotScene s;
    s.Begin(1, GAMETYPE_CTF, TEAM_RED);
    int32_t running = s.bot->running;
    uint32_t since = s.bot->runToggleTime;
    int runs = 0, walks = 0;
    for (int32_t i = 0; i < 2400; ++i) {  // 120 s
        s.m.Frame(50);
        if (s.bot->running == running) continue;
        const uint32_t stretch = s.bot->runToggleTime - since;
        if (running) {
            ++runs;
            EXPECT_GE(stretch, 3000u) << "run " << runs;
            EXPECT_LT(stretch, 6000u) << "run " << runs;
        } else {
            ++walks;
            EXPECT_GE(stretch, 12000u) << "walk " << walks;
            EXPECT_LT(stretch, 24000u) << "walk " << walks;
        }
        running = s.bot->running;
        since = s.bot->runToggleTime;
    }
    EXPECT_GE(runs, 3);
    EXPECT_GE(walks, 3);
}

TEST(Bots, FireAtAnEnemyInTheOpen) {
    BotScene s;
    s.Begin(0, GAMETYPE_CTF, TEAM_BLUE);
    s.InSight(300);
    // Rounds taken from the clip: every shot takes one, whether its pellet is still in flight
    // or has already hit.
    auto fired = [&] { return s.bot->clipSize - s.bot->clip; };
    ASSERT_EQ(fired(), 0);
    // Within the fire interval of 5000 ms or the next extra scan (every 2-4 s).
    int32_t frames = 0;
    for (; frames < 260 && fired() == 0; ++frames) s.m.Frame(20);
    EXPECT_EQ(fired(), 1);
    EXPECT_EQ(PelletsInFlight(blue_pellets), 1);
    EXPECT_EQ(s.bot->aimPoint, s.local->root->position);
    Vector3 forward = s.bot->root->rotation.Row(0).Negated();
    Vector3 toTarget = NormalizedVector(s.local->root->position.Minus(s.bot->root->position));
    EXPECT_GT(forward.Dot(toTarget), 0.99f) << "it turned toward the target";
    // At most one more before two seconds have passed (the extra scan's shortest wait).
    s.m.Frames(95, 20);
    EXPECT_LE(fired(), 2) << "rounds taken within 1.9 s of the first shot";
}

// A bot sees a target only when its sight ray lands within 37.5 of the target and the target
// stands nearer than 600: the bot, held where it stands, fires within six seconds at what it
// sees and never at what it does not.
TEST(Bots, SeeOnlyWhatTheSightRayReachesWithin600) {
    struct Case {
        const char* where;
        float distance;
        bool behindAWall;
        bool fires;
    };
    for (const Case& c : {Case{"in the open at 300", 300, false, true}, Case{"in the open at 590", 590, false, true},
                          Case{"in the open at 650", 650, false, false}, Case{"80 behind a wall", 80, true, false}}) {
        SCOPED_TRACE(c.where);
        BotScene s;
        s.Begin(0, GAMETYPE_CTF, TEAM_BLUE);
        s.bot->frozen = 1;
        Vector3 from = s.bot->root->position;
        if (c.behindAWall) {
            Vector3 wall, normal;
            ASSERT_TRUE(NearbyWall(*s.m.game->map, from, 60, 300, wall, normal));
            Vector3 to = wall.Minus(normal.Scaled(c.distance));
            PlaceAt(s.local, to.x, from.y, to.z);
        } else {
            s.InSight(c.distance);
        }
        ASSERT_LT(s.local->root->position.Minus(from).Length(), c.behindAWall ? 600.0f : c.distance + 1);
        int32_t fired = 0;
        for (int32_t i = 0; i < 300 && !fired; ++i) {  // six seconds
            s.m.Frame(20);
            fired = s.bot->clipSize - s.bot->clip;
        }
        EXPECT_EQ(fired > 0, c.fires);
    }
}

TEST(Bots, NeverFireAtATeamMateOutsideFreeForAll) {
    for (int32_t gameType : {GAMETYPE_CTF, GAMETYPE_FFA}) {
        SCOPED_TRACE(gameType);
        BotScene s;
        s.Begin(0, gameType, TEAM_RED);
        s.InSight(300);
        int32_t most = 0;
        for (int32_t i = 0; i < 250; ++i) {  // 5 s
            s.m.Frame(20);
            most = std::max(most, PelletsInFlight(red_pellets));
        }
        if (gameType == GAMETYPE_FFA)
            EXPECT_GE(most, 1) << "in free-for-all the same player is fair game";
        else
            EXPECT_EQ(most, 0);
    }
}

TEST(Bots, StandingExactlyStillMoreThan8sRespawnsWithAPointAgainst) {
    BotScene s;
    s.Begin(4, GAMETYPE_CTF, TEAM_RED);
    // High over the arena: no ground within the feeler range, so it does not fall.
    PlaceAt(s.bot, s.bot->root->position.x, 2000, s.bot->root->position.z);
    uint32_t stoppedAt = 0, respawnedAt = 0;
    Vector3 last = s.bot->root->position;
    for (int32_t i = 0; i < 1500 && !respawnedAt; ++i) {
        // Held as a stuck bot is: it takes no step of its own.
        s.bot->botState = BOT_START;
        s.m.Frame(20);
        if (s.bot->respawning) {
            respawnedAt = PoolClock();
            break;
        }
        if (!(s.bot->root->position == last))
            stoppedAt = 0;
        else if (!stoppedAt)
            stoppedAt = PoolClock() - 20;
        last = s.bot->root->position;
    }
    ASSERT_NE(respawnedAt, 0u);
    ASSERT_NE(stoppedAt, 0u) << "it stood exactly still";
    EXPECT_GT(respawnedAt - stoppedAt, 8000u);
    EXPECT_LE(respawnedAt - stoppedAt, 8060u);
    EXPECT_EQ(GetSlotAgainst(1), 1);
}

}  // namespace
