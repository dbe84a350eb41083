// Respawning on the real arenas: the spawn point farthest from everybody else, the team's
// first one when alone, and the reset that follows (a carried flag goes home and can be
// taken again); what hitting out does to each kind of player.
#include <gtest/gtest.h>

#include "engine/mesh_object.h"
#include "game/bot.h"
#include "game/flag.h"
#include "game/map.h"
#include "game/player.h"
#include "match_fixture.h"

namespace {

TEST(PlayerRespawn, AloneTakesTheTeamsFirstSpawnPoint) {
    struct Case {
        int32_t gameType;
        int32_t team;
        int32_t spawn;  // index into the team spawn points, or -1 for free-for-all point 0
    };
    for (const Case& c :
         {Case{GAMETYPE_CTF, TEAM_RED, 4}, Case{GAMETYPE_CTF, TEAM_BLUE, 0}, Case{GAMETYPE_FFA, TEAM_RED, -1}}) {
        MatchFixture m;
        ASSERT_TRUE(m.Start(1, c.gameType));
        Player* local = m.LocalAlone();
        local->team = c.team;
        RespawnPlayer(local, false);
        const Map& map = *m.game->map;
        Vector3 spot = c.spawn < 0 ? map.ffaSpawnPoints[0] : map.teamSpawnPoints[c.spawn];
        EXPECT_FLOAT_EQ(local->root->position.x, spot.x) << c.gameType << " " << c.team;
        EXPECT_FLOAT_EQ(local->root->position.z, spot.z);
        EXPECT_FLOAT_EQ(local->root->position.y, spot.y + HalfHeight(local));
        EXPECT_EQ(local->countdownStep, -99);
    }
}

TEST(PlayerRespawn, PicksTheSpawnPointFarthestFromTheOthers) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(0, GAMETYPE_FFA));
    m.Frame();  // the round start: the local player and seven bots
    ASSERT_EQ(m.game->numPlayers, 8);
    const Map& map = *m.game->map;
    // Everybody but player 3 stands on spawn point 5; point 2 is farthest from it.
    Player* p = m.game->players[3];
    for (int32_t i = 0; i < 8; ++i)
        if (i != 3)
            PlaceAt(m.game->players[i], map.ffaSpawnPoints[5].x, map.ffaSpawnPoints[5].y, map.ffaSpawnPoints[5].z);
    int32_t farthest = 0;
    float best = 0;
    for (int32_t c = 0; c < 8; ++c) {
        float d = map.ffaSpawnPoints[c].Minus(map.ffaSpawnPoints[5]).Length();
        if (d > best) {
            best = d;
            farthest = c;
        }
    }
    RespawnPlayer(p, true);
    EXPECT_FLOAT_EQ(p->root->position.x, map.ffaSpawnPoints[farthest].x);
    EXPECT_FLOAT_EQ(p->root->position.z, map.ffaSpawnPoints[farthest].z);
    EXPECT_EQ(p->countdownStep, 4);
    EXPECT_TRUE(p->respawning && p->frozen);
    EXPECT_TRUE(p->mesh->flags & NODEFLAG_HIDDEN);

    // Others standing on every candidate: the first one is taken.
    for (int32_t i = 0; i < 8; ++i)
        if (i != 3)
            PlaceAt(m.game->players[i], map.ffaSpawnPoints[i].x, map.ffaSpawnPoints[i].y, map.ffaSpawnPoints[i].z);
    PlaceAt(m.game->players[0], map.ffaSpawnPoints[3].x, map.ffaSpawnPoints[3].y, map.ffaSpawnPoints[3].z);
    RespawnPlayer(p, false);
    EXPECT_FLOAT_EQ(p->root->position.x, map.ffaSpawnPoints[0].x);
    EXPECT_FLOAT_EQ(p->root->position.z, map.ffaSpawnPoints[0].z);
}

// A respawn while carrying a flag sends it home and lets the player take a flag again.
TEST(PlayerRespawn, HittingOutMarksTheLocalPlayerSendsABotOutAndLeavesANetworkPlayerToItsMachine) {
    struct Case {
        PlayerType type;
        bool hitOut;
        int32_t botState;
    };
    for (const Case& c : {Case{PLAYER_LOCAL, true, BOT_START}, Case{PLAYER_BOT, false, BOT_OUT},
                          Case{PLAYER_NETWORK, false, BOT_START}}) {
        SCOPED_TRACE(c.type);
        MatchFixture m;
        ASSERT_TRUE(m.Start(1, GAMETYPE_CTF));
        Player player(m.game.get(), TEAM_BLUE);
        player.type = c.type;
        player.botState = BOT_START;
        player.hasFlag = 1;
        player.flag = m.game->redFlag;
        m.game->redFlag->held = 1;
        m.game->redFlag->holder = &player;
        HitOutPlayer(&player);
        EXPECT_EQ(bool(player.hitOut), c.hitOut);
        EXPECT_EQ(player.botState, c.botState);
        EXPECT_FALSE(player.hasFlag) << "every type lets the flag go";
        EXPECT_EQ(player.flag, nullptr);
        EXPECT_FALSE(m.game->redFlag->held);
        EXPECT_EQ(m.game->redFlag->holder, nullptr);
    }
}

TEST(PlayerRespawn, ResetSendsTheFlagHomeAndFreesTheCarrier) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_CTF));
    Player* local = m.LocalAlone();
    Flag* blue = m.game->blueFlag;
    const Vector3 base = m.game->map->blueBase;
    PlaceAt(local, base.x, base.y + HalfHeight(local), base.z);
    m.Update(local);
    ASSERT_TRUE(local->hasFlag);
    ASSERT_TRUE(blue->held);
    RespawnPlayer(local, false);
    EXPECT_FALSE(blue->held);
    EXPECT_FALSE(local->hasFlag);
    EXPECT_EQ(local->flag, nullptr);
    EXPECT_EQ(blue->model->position, base);
    PlaceAt(local, base.x, base.y + HalfHeight(local), base.z);
    m.Update(local);
    EXPECT_TRUE(local->hasFlag) << "the flag can be taken again";
}

}  // namespace
