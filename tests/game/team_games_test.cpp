// Team games played by the bots alone (the local player stands at its spawn point) reach
// their scoring events within a bounded simulated time on every arena: a capture in
// Capture The Flag, the president hit out in Assassin and the end of a defence period in
// Attack And Defend.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/scene_node.h"
#include "engine/timer.h"
#include "game/player.h"
#include "game/ticker.h"
#include "match_fixture.h"

namespace {

constexpr uint32_t FRAME_MS = 50;
constexpr int32_t LIMIT_FRAMES = 10 * 60 * 1000 / FRAME_MS;  // ten simulated minutes

class TeamGames : public ::testing::TestWithParam<int32_t> {};

// A capture within the match's twenty minutes, in the match the fixture's seed gives. The
// bots' course is chaotic (any change to what the match draws sends it elsewhere), but bots
// that start out from their own bases, take the flag there and carry it home by a way
// capture within a few minutes on every arena.
class CaptureTheFlagGames : public ::testing::TestWithParam<int32_t> {};
constexpr int32_t MATCH_FRAMES = 20 * 60 * 1000 / FRAME_MS;

TEST_P(CaptureTheFlagGames, ReachesACapture) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(GetParam(), GAMETYPE_CTF));
    bool captured = false;
    int32_t frames = 0;
    for (; frames < MATCH_FRAMES && !captured && !m.game->gameOver; ++frames) {
        m.Frame(FRAME_MS);
        captured = std::strstr(tickerLines[5], " flag!") && std::strstr(tickerLines[5], " captures the ");
    }
    EXPECT_TRUE(captured) << "level " << GetParam() << ": no capture in twenty minutes";
    RecordProperty("seconds", frames * int32_t(FRAME_MS) / 1000);
}

// The president hit out.
class AssassinGames : public ::testing::TestWithParam<int32_t> {};

TEST_P(AssassinGames, ReachesAPresidentHitOut) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(GetParam(), GAMETYPE_ASSASSIN));
    m.Frame(FRAME_MS);
    Player* president = m.game->players[6];
    ASSERT_EQ(president->role, ROLE_PRESIDENT);
    bool out = false;
    int32_t frames = 0;
    for (; frames < LIMIT_FRAMES && !out; ++frames) {
        int32_t red = m.game->redScore;
        m.Frame(FRAME_MS);
        out = president->hitOut || president->botState == BOT_OUT || (m.game->redScore > red && president->respawning);
    }
    EXPECT_TRUE(out) << "level " << GetParam() << " after " << frames * FRAME_MS / 1000 << " s";
}

TEST_P(TeamGames, AttackAndDefendReachesTheEndOfADefencePeriod) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(GetParam(), GAMETYPE_ATTACK_DEFEND));
    int32_t frames = 0;
    for (; frames < 3 * 60 * 1000 / int32_t(FRAME_MS) && m.game->redScore + m.game->blueScore == 0; ++frames)
        m.Frame(FRAME_MS);
    EXPECT_EQ(m.game->redScore + m.game->blueScore, 1) << "level " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Arenas, TeamGames, ::testing::Range(0, 5));
INSTANTIATE_TEST_SUITE_P(Arenas, CaptureTheFlagGames, ::testing::Range(0, 5));
INSTANTIATE_TEST_SUITE_P(Arenas, AssassinGames, ::testing::Range(0, 5));

}  // namespace
