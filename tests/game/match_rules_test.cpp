// The match's own rules, each on its own: the bots' identities and the games they count, how
// long a pellet flies, how a hit-out local player comes
// back in each game type, when free-for-all ends and when the first-person gun takes a
// request. Matches on the recording device with the clock stepped.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frontend/match_settings.h"
#include "frontend/record_store.h"
#include "frontend/records.h"
#include "game/animation_queue.h"
#include "game/first_person_gun.h"
#include "game/gun.h"
#include "game/match_frame.h"
#include "game/player.h"
#include "game/roster.h"
#include "game/splat_pool.h"
#include "match_fixture.h"
#include "match_scenes.h"

namespace {

constexpr int32_t BOT_COUNT = 7;

// Every stored character but the first `keep` non-human ones is made a human player's, so
// that the bots' identities come from exactly `keep` characters.
std::vector<int32_t> KeepCharacters(int32_t keep) {
    PlayerStore& store = GetPlayerStore();
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < store.Count(); ++i) {
        PlayerRecord* record = store.Get(i);
        if (record->human) continue;
        if (int32_t(kept.size()) < keep)
            kept.push_back(i);
        else
            record->human = 1;
    }
    return kept;
}

TEST(MatchRules, TheSevenBotsAreSevenDistinctCharacters) {
    MatchFixture m;
    // Seven characters for seven bots: any identity drawn twice would leave one out.
    std::vector<int32_t> kept = KeepCharacters(BOT_COUNT);
    ASSERT_EQ(int32_t(kept.size()), BOT_COUNT);
    ASSERT_TRUE(m.Start(1, GAMETYPE_CTF));
    EXPECT_EQ(m.game->botCharacters[0], -1);
    std::set<int32_t> drawn(m.game->botCharacters + 1, m.game->botCharacters + 1 + BOT_COUNT);
    EXPECT_EQ(drawn, std::set<int32_t>(kept.begin(), kept.end())) << "each character once";
}

TEST(MatchRules, EveryPlayerOfTheRoundCountsAGameOnItsRecord) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_CTF));
    PlayerStore& store = GetPlayerStore();
    std::vector<int32_t> before;
    for (int32_t i = 0; i < store.Count(); ++i) before.push_back(store.Get(i)->games);
    m.Frame();  // the round's players and bots
    ASSERT_EQ(m.game->numPlayers, 1 + BOT_COUNT);
    std::vector<int32_t> expected = before;
    expected[size_t(GetSelectedPlayer())] += 1;
    for (int32_t i = 1; i <= BOT_COUNT; ++i) expected[size_t(m.game->botCharacters[i])] += 1;
    for (int32_t i = 0; i < store.Count(); ++i) EXPECT_EQ(store.Get(i)->games, expected[size_t(i)]) << "record " << i;
}

TEST(MatchRules, APelletIsFreedOnceMoreThanTenSecondsHavePassedSinceItsLaunch) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(0, GAMETYPE_FFA));
    Player* local = m.LocalAlone();
    local->pitch = -52;  // sixty degrees up, into the open sky: it meets nothing for a long while
    ASSERT_TRUE(FireGun(local->gun));
    ASSERT_EQ(PelletsInFlight(red_pellets), 1);
    const uint32_t launched = red_pellets[0].launchTime;
    while (PoolClock() - launched < PELLET_LIFETIME_MS) {
        m.Frame(20);
        ASSERT_EQ(PelletsInFlight(red_pellets), 1) << "still flying " << PoolClock() - launched << " ms after";
    }
    EXPECT_EQ(PoolClock() - launched, 10000u);
    m.Frame(1);
    EXPECT_EQ(PelletsInFlight(red_pellets), 0) << "freed 10001 ms after its launch";
}

TEST(MatchRules, AHitOutLocalPlayerCountsDownAgainExceptInAttackAndDefend) {
    struct Case {
        int32_t gameType;
        bool countdown;
    };
    for (const Case& c : {Case{GAMETYPE_ATTACK_DEFEND, false}, Case{GAMETYPE_ASSASSIN, true}, Case{GAMETYPE_CTF, true},
                          Case{GAMETYPE_FFA, true}}) {
        SCOPED_TRACE(c.gameType);
        MatchFixture m;
        ASSERT_TRUE(m.Start(1, c.gameType));
        Player* local = m.LocalAlone();
        for (int32_t i = 0; i < 1000 && local->respawning; ++i) m.Frame();
        ASSERT_FALSE(local->respawning);
        HitOutPlayer(local);
        ASSERT_TRUE(local->hitOut);
        m.Frame();
        EXPECT_FALSE(local->hitOut);
        EXPECT_STREQ(hud_centre_text, "HIT OUT!");
        EXPECT_EQ(bool(local->respawning), c.countdown);
        EXPECT_EQ(bool(local->frozen), c.countdown) << "without the countdown it moves on at once";
        EXPECT_EQ(local->countdownStep, c.countdown ? 4 : -99);
    }
}

TEST(MatchRules, FreeForAllEndsWhenTheBestScoreReachesThePointsToWin) {
    struct Case {
        int32_t score;
        bool over;
    };
    for (const Case& c : {Case{11, false}, Case{12, true}, Case{13, true}}) {
        SCOPED_TRACE(c.score);
        MatchFixture m;
        ASSERT_TRUE(m.Start(1, GAMETYPE_FFA));
        ASSERT_EQ(m.game->pointsToWin, 12);
        m.LocalAlone();
        ASSERT_FALSE(m.game->gameOver);
        roster.slotScore[0] = c.score;
        m.Frame();
        EXPECT_EQ(bool(m.game->gameOver), c.over);
        if (c.over) {
            EXPECT_NE(std::string(end_text).find(GetSlotName(0)), std::string::npos) << end_text;
        }
    }
}

TEST(MatchRules, TheGunTakesARequestOnlyWhenFewerThanThreeKeyFramesRemain) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_FFA, 2));
    FirstPersonGun& gun = *m.game->gun;
    ASSERT_NE(gun.model, nullptr);
    struct Case {
        int32_t queued;  // before the step, which plays one
        bool taken;
    };
    for (const Case& c : {Case{1, true}, Case{2, true}, Case{3, true}, Case{4, false}, Case{6, false}}) {
        SCOPED_TRACE(c.queued);
        gun.animQueue->Clear(0);
        for (int32_t i = 0; i < c.queued; ++i) gun.animQueue->Push(gun.frames[2]);
        gun.action = GUN_ACTION_FIRE;
        gun.Animate(m.game.get(), 0);
        EXPECT_EQ(gun.action == GUN_ACTION_NONE, c.taken);
        if (c.taken)
            EXPECT_GT(gun.animQueue->Length(), 8) << "the fire animation and its eight holds";
        else
            EXPECT_EQ(gun.animQueue->Length(), c.queued - 1) << "the request waits";
    }
}

}  // namespace
