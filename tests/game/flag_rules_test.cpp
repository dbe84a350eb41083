// The rules of the three team games on a real arena, case by case: who takes, returns and
// captures a flag, what scores, and the credits a capture gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/mesh_object.h"
#include "game/bot.h"
#include "game/flag.h"
#include "game/map.h"
#include "game/match_frame.h"
#include "game/player.h"
#include "game/roster.h"
#include "game/splat_pool.h"
#include "game/ticker.h"
#include "match_fixture.h"

namespace {

// One arena with three players, built fresh for every case. Begin has to run first: until then the
// pointers below are null. They point at objects reached through the fixture's game, so they serve
// only as long as m lives.
struct RuleScene {
    // The local player (red), a red bot and a blue bot (the president in Assassin), all
    // past their countdowns and held where they are put.
    void Begin(int32_t gameType) {
        ASSERT_TRUE(m.Start(1, gameType));
        local = m.LocalAlone();
        // The order of the two calls matters: the first bot is read back as players[1] and the
        // second as players[2], and the cases count on slot 1 being red and slot 2 blue when they
        // check names and credits.
        ASSERT_TRUE(AddBot(m.game.get(), TEAM_RED, gameType == GAMETYPE_ASSASSIN ? ROLE_ASSASSIN : ROLE_ATTACKER));
        ASSERT_TRUE(AddBot(m.game.get(), TEAM_BLUE, gameType == GAMETYPE_ASSASSIN ? ROLE_PRESIDENT : ROLE_ATTACKER));
        redBot = m.game->players[1];
        blueBot = m.game->players[2];
        // The bound of 800 frames keeps a countdown that never ends from hanging the test; the
        // assertion after the loop tells that apart from a normal finish.
        for (int32_t i = 0; i < 800 && (redBot->respawning || blueBot->respawning); ++i) m.Frame();
        ASSERT_FALSE(redBot->respawning || blueBot->respawning);
        redBot->frozen = blueBot->frozen = 1;
        red = m.game->redFlag;
        blue = m.game->blueFlag;
        map = m.game->map;
        // The wait above ran real frames, which may leave lines, texts and points behind.
        // Everything the cases read back is cleared here, so that a score of 1 or a last ticker
        // line can only come from the case itself.
        ClearTicker();
        hud_centre_text[0] = 0;
        m.game->redScore = m.game->blueScore = 0;
        for (int32_t s = 0; s < 3; ++s) roster.slotScore[s] = roster.slotAgainst[s] = 0;
    }
    // Stands the player on a point (its root half its height above it) and runs its update.
    void TouchAt(Player* p, const Vector3& point) {
        PlaceAt(p, point.x, point.y + HalfHeight(p), point.z);
        m.Update(p);
    }
    // The newest ticker line without its stamp. "00:01:00 - " is 11 characters, which holds while
    // the minutes have two digits. A line of 11 characters or fewer, such as a cleared one, gives
    // an empty string instead of a pointer past its end.
    std::string LastLine() const { return std::string(tickerLines[5]).size() > 11 ? tickerLines[5] + 11 : ""; }

    MatchFixture m;
    Player *local = nullptr, *redBot = nullptr, *blueBot = nullptr;
    Flag *red = nullptr, *blue = nullptr;
    Map* map = nullptr;
};

TEST(FlagRules, CaptureTheFlagCases) {
    struct Case {
        const char* what;
        // Kept apart from the check so that the table reads as cause and effect. An ASSERT that
        // fails inside act leaves only that lambda, and check still runs on the scene as it then
        // stands.
        std::function<void(RuleScene&)> act;
        std::function<void(RuleScene&)> check;
    };
    const Case cases[] = {
        {"a red player touching the red flag at its base does nothing",
         [](RuleScene& t) { t.TouchAt(t.local, t.map->redBase); },
         [](RuleScene& t) {
             EXPECT_FALSE(t.red->held);
             EXPECT_FALSE(t.local->hasFlag);
         }},
        {"a flag exactly 20 from its base is still at home",
         [](RuleScene& t) {
             // The limit itself is tried: the flag's model is moved 20 along x and the player is
             // put right on it, so reach plays no part in the result.
             t.red->model->position = t.map->redBase.Plus({20, 0, 0});
             t.TouchAt(t.local, t.red->model->position);
         },
         [](RuleScene& t) { EXPECT_FALSE(t.red->held); }},
        {"a blue player touching the red flag carries it off",
         [](RuleScene& t) { t.TouchAt(t.blueBot, t.map->redBase); },
         [](RuleScene& t) {
             EXPECT_TRUE(t.red->held);
             // Who carries a flag is kept on both sides, as held and holder on the flag and
             // hasFlag on the player, so a pickup has to change all three.
             EXPECT_EQ(t.red->holder, t.blueBot);
             EXPECT_TRUE(t.blueBot->hasFlag);
             EXPECT_EQ(t.LastLine(), std::string(GetSlotName(2)) + " took the red flag!");
         }},
        {"a blue player's root 34 from the red flag takes it",
         [](RuleScene& t) {
             // PlaceAt is used directly, without the half height TouchAt adds, so the root is
             // level with the base and the whole distance of 34 lies along x.
             PlaceAt(t.blueBot, t.map->redBase.x + 34, t.map->redBase.y, t.map->redBase.z);
             t.m.Update(t.blueBot);
         },
         [](RuleScene& t) { EXPECT_EQ(t.red->holder, t.blueBot); }},
        {"36 from the red flag is out of reach",
         [](RuleScene& t) {
             // Together with the case of 34 this brackets the reach: the limit lies somewhere
             // between 34 and 36, and a change of it beyond either value fails one of the two.
             PlaceAt(t.blueBot, t.map->redBase.x + 36, t.map->redBase.y, t.map->redBase.z);
             t.m.Update(t.blueBot);
         },
         [](RuleScene& t) {
             EXPECT_FALSE(t.red->held);
             EXPECT_FALSE(t.blueBot->hasFlag);
         }},
        {"a capture scores one and credits every red player five times",
         [](RuleScene& t) {
             // A capture takes two touches: the first picks up the blue flag, the second brings it
             // to the red base, where the red flag still stands. The assertion between them keeps
             // a failed pickup from looking like a failed capture.
             t.TouchAt(t.local, t.map->blueBase);
             ASSERT_TRUE(t.local->hasFlag);
             t.TouchAt(t.local, t.map->redBase);
         },
         [](RuleScene& t) {
             EXPECT_EQ(t.m.game->redScore, 1);
             // The carrier in slot 0 and the red bot in slot 1, which did nothing, get the same 5,
             // while blue's slot 2 stays at 0. The team's own score rises by 1 only.
             EXPECT_EQ(GetSlotScore(0), 5);
             EXPECT_EQ(GetSlotScore(1), 5);
             EXPECT_EQ(GetSlotScore(2), 0);
             // A capture has to undo the pickup on both sides and put the flag's model back on its
             // base, or the next touch would start from a stale carrier.
             EXPECT_FALSE(t.local->hasFlag);
             EXPECT_FALSE(t.blue->held);
             EXPECT_EQ(t.blue->model->position, t.map->blueBase);
             EXPECT_EQ(t.LastLine(), std::string(GetSlotName(0)) + " captures the Blue flag!");
             EXPECT_STREQ(hud_centre_text, "RED SCORES!");
         }},
        {"no capture while the capturer's own flag is carried",
         [](RuleScene& t) {
             t.TouchAt(t.local, t.map->blueBase);
             t.TouchAt(t.blueBot, t.map->redBase);
             ASSERT_TRUE(t.red->held);
             // The bot is taken away from the red base before the local player arrives there, and
             // set 300 from its own base, so that the red flag being carried is what decides the
             // case.
             PlaceAt(t.blueBot, t.map->blueBase.x + 300, t.map->blueBase.y, t.map->blueBase.z);
             t.TouchAt(t.local, t.map->redBase);
         },
         [](RuleScene& t) {
             EXPECT_EQ(t.m.game->redScore, 0);
             EXPECT_TRUE(t.local->hasFlag);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Scores, carriers and flag positions change in every case, so each one gets its own match
        // and none depends on the order of the table.
        RuleScene t;
        t.Begin(GAMETYPE_CTF);
        c.act(t);
        c.check(t);
    }
}

TEST(FlagRules, AttackAndDefendCases) {
    {
        SCOPED_TRACE("touching the blue flag scores for red at once; nobody carries it");
        RuleScene t;
        t.Begin(GAMETYPE_ATTACK_DEFEND);
        t.TouchAt(t.local, t.map->blueBase);
        EXPECT_EQ(t.m.game->redScore, 1);
        EXPECT_FALSE(t.blue->held);
        EXPECT_FALSE(t.local->hasFlag);
        // Only the local player was updated, yet both bots are respawning too: the point acts on
        // all the players from within the update of the one who scored.
        EXPECT_TRUE(t.local->respawning && t.redBot->respawning && t.blueBot->respawning) << "everybody respawns";
        EXPECT_STREQ(hud_centre_text, "RED SCORES!");
    }
    {
        SCOPED_TRACE("a team point brings the players out of the round back into it");
        RuleScene t;
        t.Begin(GAMETYPE_ATTACK_DEFEND);
        // Set by hand, as no hit is needed to test the return. The Assassin case further down sets
        // the same field and expects the opposite.
        t.redBot->outOfRound = t.blueBot->outOfRound = 1;
        t.TouchAt(t.local, t.map->blueBase);
        EXPECT_EQ(t.m.game->redScore, 1);
        EXPECT_FALSE(t.redBot->outOfRound);
        EXPECT_FALSE(t.blueBot->outOfRound);
    }
    {
        SCOPED_TRACE("119 s without a red point score for blue");
        RuleScene t;
        t.Begin(GAMETYPE_ATTACK_DEFEND);
        uint32_t start = t.m.game->defendStart;
        uint32_t scoredAt = 0;
        // 1300 frames of 100 ms are 130 s, enough to pass the 119 s with room to spare. The loop
        // stops at the first blue point, and scoredAt stays 0 as long as there is none.
        for (int32_t i = 0; i < 1300 && !scoredAt; ++i) {
            t.m.Frame(100);
            if (t.m.game->blueScore == 1) scoredAt = PoolClock();
        }
        ASSERT_NE(scoredAt, 0u);
        // Measured from defendStart, not from the start of the match, because Begin has already
        // used up an unknown number of frames. The point can only be seen at the end of a 100 ms
        // frame, hence the range instead of one value.
        EXPECT_GE(scoredAt - start, 119000u);
        EXPECT_LE(scoredAt - start, 119200u) << "within two frames of the period's end";
        EXPECT_EQ(t.m.game->redScore, 0);
        EXPECT_GE(t.m.game->defendStart, scoredAt - 100) << "a new period begins";
    }
}

TEST(FlagRules, AssassinCases) {
    {
        SCOPED_TRACE("a red player carries the blue flag home and captures");
        RuleScene t;
        t.Begin(GAMETYPE_ASSASSIN);
        t.TouchAt(t.local, t.map->blueBase);
        ASSERT_TRUE(t.local->hasFlag);
        // Red plays this game as in Capture The Flag, with a pickup, a carry home and 5 credits
        // for each red slot; the next case shows that blue scores by the touch alone.
        t.TouchAt(t.local, t.map->redBase);
        EXPECT_EQ(t.m.game->redScore, 1);
        EXPECT_EQ(GetSlotScore(0), 5);
        EXPECT_EQ(GetSlotScore(1), 5);
    }
    {
        SCOPED_TRACE("a blue player touching the red flag scores and never carries it");
        RuleScene t;
        t.Begin(GAMETYPE_ASSASSIN);
        t.TouchAt(t.blueBot, t.map->redBase);
        EXPECT_EQ(t.m.game->blueScore, 1);
        EXPECT_FALSE(t.red->held);
        EXPECT_FALSE(t.blueBot->hasFlag);
        EXPECT_STREQ(hud_centre_text, "BLUE SCORES!");
    }
    {
        SCOPED_TRACE("an Assassin point leaves the players out of the round where they are");
        RuleScene t;
        t.Begin(GAMETYPE_ASSASSIN);
        t.redBot->outOfRound = 1;
        t.TouchAt(t.blueBot, t.map->redBase);
        EXPECT_EQ(t.m.game->blueScore, 1);
        EXPECT_TRUE(t.redBot->outOfRound);
    }
    {
        SCOPED_TRACE("the president hit out scores for red");
        RuleScene t;
        t.Begin(GAMETYPE_ASSASSIN);
        // The president is the blue bot that Begin added. Its own update comes first and has to
        // leave it hit out; the score is read after the local player's update, and exactly 1 means
        // the two updates together count the point once.
        HitOutPlayer(t.blueBot);
        t.m.Update(t.blueBot);
        ASSERT_TRUE(t.blueBot->hitOut);
        t.m.Update(t.local);
        EXPECT_EQ(t.m.game->redScore, 1);
    }
}

}  // namespace
