// What a match does with content or records it cannot use: missing files leave pieces out
// (logged) instead of crashing, record bytes outside their tables fall back to the first
// entry, an empty waypoint graph leaves bots standing, a store without characters for the
// bots does not hang the match start, and long names stay inside their buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/texture.h"
#include "frontend/record_store.h"
#include "game/bot.h"
#include "game/first_person_gun.h"
#include "game/flag.h"
#include "game/gun.h"
#include "game/match_frame.h"
#include "game/player.h"
#include "game/roster.h"
#include "game/ticker.h"
#include "game/waypoint_graph.h"
#include "match_fixture.h"

namespace {

void IgnoreMissingTexture(const char*) {}

TEST(MatchRobustness, AnEmptyFolderGivesAMatchThatIsNotRunningAndNoCrash) {
    TempDir empty;
    ScopedWorkingDir there(empty.path());
    SetMissingTextureHandler(IgnoreMissingTexture);
    Log log(empty.File("dabber.log").c_str());
    RecordingDevice device;
    {
        GameLocal game(&log);
        game.renderContext->width = 640;
        game.renderContext->height = 480;
        game.renderContext->device = &device;
        EXPECT_FALSE(InitStartGame(&game)) << "the fonts are missing: the match is left out";
        EXPECT_FALSE(StartGame(&game, 1, 0, 0, 0, GAMETYPE_CTF, 120));
        EXPECT_FALSE(game.running);
        EXPECT_FALSE(AddBot(&game, TEAM_RED, ROLE_NONE)) << "no character model";
        EXPECT_EQ(game.numPlayers, 0);
        SetupRoundPlayers(&game);
        EXPECT_EQ(game.players[0]->mesh, nullptr);
        game.restartRound = 0;
        UpdateGameFrame(&game);  // only the centre texts
        Player* local = game.players[0];
        local->clip = 5;
        EXPECT_TRUE(FireGun(local->gun)) << "a pellet without a model still flies";
        FirstPersonGun gun(&game, 1, 0);
        EXPECT_EQ(gun.model, nullptr);
        gun.Animate(&game, 0);
        gun.RenderScene(&game);
        Flag flag(&game, TEAM_RED, {1, 2, 3});
        EXPECT_EQ(flag.model, nullptr);
        ResetFlag(&flag);
        flag.FollowHolder(1);
    }
    SetMissingTextureHandler(nullptr);
    std::string text = ReadWholeFile(empty.File("dabber.log"));
    EXPECT_NE(text.find("Loading Resource File Failed!"), std::string::npos);
    EXPECT_NE(text.find("[FONT_NORMAL] Failed"), std::string::npos);
    EXPECT_NE(text.find("ShutDown Game"), std::string::npos);
}

TEST(MatchRobustness, ModelAndGunBytesOutsideTheirTablesTakeTheFirstEntry) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_CTF, 7));  // a gun byte past the three guns: the pump gun
    EXPECT_EQ(m.game->gun->isPump, 1);
    ASSERT_NE(m.game->gun->model, nullptr);
    PlayerRecord* record = GetPlayerStore().Get(m.game->botCharacters[1]);
    ASSERT_NE(record, nullptr);
    uint8_t kept = record->model;
    record->model = 200;  // as a hand-edited player.rec may hold
    m.game->characterModel = -5;
    m.Frame();
    record->model = kept;
    ASSERT_EQ(m.game->numPlayers, 8);
    EXPECT_EQ(m.game->players[0]->model, 0);
    EXPECT_EQ(m.game->players[1]->model, 0);
    EXPECT_NE(m.game->players[1]->mesh, nullptr);
}

TEST(MatchRobustness, ABotOnALevelWithoutPathsStandsWithoutAPath) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_FFA));
    m.LocalAlone();
    waypoint_graph.Reset();
    ASSERT_TRUE(AddBot(m.game.get(), TEAM_RED, ROLE_NONE));
    Player* bot = m.game->players[1];
    EXPECT_EQ(bot->cursor.pathPoint, -1);
    m.Frames(300, 20);
    EXPECT_EQ(bot->cursor.pathPoint, -1);
}

TEST(MatchRobustness, AStoreWithoutCharactersForTheBotsStillStarts) {
    PlayerStore& store = GetPlayerStore();
    {
        MatchFixture m;  // its own seeded records, then hand-edited: one stored character only
        for (int32_t i = 0; i < store.Count(); ++i) store.Get(i)->human = i == 3 ? 0 : 1;
        ASSERT_TRUE(m.Start(1, GAMETYPE_CTF));
        for (int32_t i = 1; i < 8; ++i) EXPECT_EQ(m.game->botCharacters[i], 3) << "identities repeat when they must";
    }
    {
        MatchFixture none;  // no stored character at all
        for (int32_t i = 0; i < store.Count(); ++i) store.Get(i)->human = 1;
        ASSERT_TRUE(none.Start(1, GAMETYPE_CTF));
        for (int32_t i = 1; i < 8; ++i) EXPECT_EQ(none.game->botCharacters[i], -1);
        none.Frame();
        EXPECT_EQ(none.game->numPlayers, 8) << "bots without a record are still added";
        EXPECT_STREQ(GetSlotName(1), "No name");
    }
    MatchFixture reseeded;  // leaves the store as the other tests expect it
}

TEST(MatchRobustness, LongNamesAreCutAtEachBuffer) {
    char peer[100];
    std::memset(peer, 'N', sizeof peer);  // no terminator within the peer's bytes
    std::string name(peer, 80);
    SetNamedSlot(2, 0, name.c_str(), 0, 0);
    EXPECT_EQ(std::strlen(GetSlotName(2)), size_t(ROSTER_NAME_SIZE - 1));
    std::string a(60, 'a'), b(60, 'b');
    const char* text = PlayerHit(a.c_str(), b.c_str());
    EXPECT_EQ(std::strlen(text), size_t(ANNOUNCEMENT_SIZE - 1));
    PushTickerMessage(83456, 0, "%s", text);
    EXPECT_EQ(std::strlen(tickerLines[5]), size_t(TICKER_LINE_SIZE - 1));
    EXPECT_EQ(std::string(tickerLines[5]).substr(0, 11), "01:23:45 - ");
    ClearSlot(2);
}

}  // namespace
