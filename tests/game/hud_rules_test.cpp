// The edge cases of the scoreboard, ticker, clock, display and first-person gun, as tables
// where they are values and as short frame runs on the recording device where they are
// behaviour.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/font.h"
#include "engine/scene_node.h"
#include "frontend/sound_bank.h"
#include "game/animation_queue.h"
#include "game/bot.h"
#include "game/first_person_gun.h"
#include "game/flag.h"
#include "game/hud.h"
#include "game/match_fonts.h"
#include "game/match_frame.h"
#include "game/player.h"
#include "game/roster.h"
#include "game/splat_pool.h"
#include "game/ticker.h"
#include "match_fixture.h"
#include "platform/sound.h"

namespace {

TEST(Roster, RatingsAndTheBestSlot) {
    // Both values fit 1.1 for each of the first count less 0.9 for each of the second: 3.3 - 0.9 =
    // 2.4, and 0 - 1.8 = -1.8. A rating may therefore be negative.
    EXPECT_FLOAT_EQ(PlayerRating(3, 1), 2.4f);
    EXPECT_FLOAT_EQ(PlayerRating(0, 2), -1.8f);
    const int32_t none[ROSTER_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1};
    ResetRoster(none);
    SetSlotTeams(none);
    EXPECT_EQ(GetBestSlot(), -1) << "an empty roster";
    // The higher slot is filled in first, so the tie cannot be settled by the order of the calls.
    // Slot 6 has the largest figure, 9, and would win if team -1 did not shut it out.
    SetNamedSlot(5, 0, "Late", 2, 0);
    SetNamedSlot(2, 0, "Early", 2, 0);
    SetNamedSlot(6, -1, "Teamless", 9, 0);
    EXPECT_EQ(GetBestSlot(), 2) << "equal ratings: the lower slot; a slot without a team is not counted";
    // One hit for slot 5 breaks the tie, and the better rating now outweighs the lower slot
    // number.
    CountHit(5, 1);
    EXPECT_EQ(GetBestSlot(), 5);
    // The roster is shared by the whole program, so it is emptied again for the tests that run
    // after this one.
    ResetRoster(none);
    SetSlotTeams(none);
}

TEST(Ticker, StampsLinesAndTeamSquares) {
    struct Case {
        uint32_t ms;
        const char* stamp;
    };
    // 83456 ms is 1 minute, 23 seconds and 456 ms; the last field is hundredths, cut to 45 and not
    // rounded to 46. At 6000000 ms the minutes grow to three digits instead of starting again at
    // 00.
    for (const Case& c : {Case{83456, "01:23:45 - "}, Case{0, "00:00:00 - "}, Case{6000000, "100:00:00 - "}}) {
        ClearTicker();
        PushTickerLine(c.ms, 0, "x");
        EXPECT_EQ(std::string(tickerLines[5]), std::string(c.stamp) + "x") << c.ms;
    }
    ClearTicker();
    for (int32_t i = 1; i <= 7; ++i) PushTickerMessage(1000, i == 7 ? 2 : 1, "line %d", i);
    EXPECT_EQ(std::string(tickerLines[0]), "00:01:00 - line 2") << "the seventh line pushed the first out";
    EXPECT_EQ(tickerColours[5], Vector3()) << "a team other than 0 or 1 is black";
    // A line about either team takes that team's colour.
    const Vector3 red = roster.teamColour[0], blue = roster.teamColour[1];
    // The names are copied into strings before SetTeam changes the shared roster, so that the old
    // values are still there to put back at the end.
    const std::string redName = roster.teamName[0], blueName = roster.teamName[1];
    SetTeam(0, "Red", 0.9f, 0.1f, 0.2f);
    SetTeam(1, "Blue", 0.1f, 0.2f, 0.9f);
    for (int32_t team : {0, 1}) {
        PushTickerLine(1000, team, "team line");
        EXPECT_EQ(tickerColours[5], roster.teamColour[team]) << "team " << team;
    }
    // The red line has moved up one place since the blue one was pushed, and its colour has to
    // move with it.
    EXPECT_EQ(tickerColours[4], roster.teamColour[0]);
    SetTeam(0, redName.c_str(), red.x, red.y, red.z);
    SetTeam(1, blueName.c_str(), blue.x, blue.y, blue.z);
    EXPECT_STREQ(JoinGame("A", 2), "BUG: Illegal team value to JoinGame");
    EXPECT_STREQ(TeamWin(5), "BUG: Illegal team value to TeamWin");
    ClearTicker();
}

TEST(Display, ClockAndDefenceTimer) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_ATTACK_DEFEND));
    GameLocal& g = *m.game;
    // A start other than 0 makes sure the functions subtract it from the time they are given
    // instead of taking that time as the elapsed one.
    g.clockStart = 1000;
    g.defendStart = 1000;
    struct Case {
        uint32_t elapsed;
        int32_t minutes, seconds;
    };
    // The clock counts down from 1199 s, so it opens at 19:59. Elapsed time is cut to whole
    // seconds: 999 ms still shows 19:59, and 61 s leaves 1138 s, or 18:58. Past the end it stays
    // at 0:00 and does not go negative.
    for (const Case& c :
         {Case{0, 19, 59}, Case{999, 19, 59}, Case{61000, 18, 58}, Case{1199000, 0, 0}, Case{5000000, 0, 0}}) {
        int32_t mm, ss;
        ClockShown(&g, 1000 + c.elapsed, mm, ss);
        EXPECT_EQ(mm, c.minutes) << c.elapsed;
        EXPECT_EQ(ss, c.seconds) << c.elapsed;
    }
    // The same rule over 119 s: 1:59 at the start, 59 s left after 60 s, and 0:00 from 119 s on.
    for (const Case& c : {Case{0, 1, 59}, Case{60000, 0, 59}, Case{119000, 0, 0}, Case{500000, 0, 0}}) {
        int32_t mm, ss;
        DefenceShown(&g, 1000 + c.elapsed, mm, ss);
        EXPECT_EQ(mm, c.minutes) << c.elapsed;
        EXPECT_EQ(ss, c.seconds) << c.elapsed;
    }
}

TEST(Display, TimeUpAfter1199sAndTheSameFramesWinnerReplacesIt) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_CTF));
    m.Frame();
    // Jumping the clock spares some twenty minutes of frames. The time then stands just short of
    // 1199 s, and the 1000 ms frame further down carries it over.
    m.clock.AdvanceMs(1198000);
    m.Frame();
    EXPECT_EQ(m.game->timeUp, 0);
    m.Frame(1000);
    EXPECT_EQ(m.game->timeUp, 1) << "the clock shows 00:00";
    EXPECT_FALSE(m.game->gameOver);
    m.game->redScore = 3;  // the point that ends the match comes in the frame that sees the time up
    m.Frame();
    EXPECT_TRUE(m.game->gameOver);
    EXPECT_STREQ(end_text, "Red team wins.");
    // Both lines reach the ticker in the order they happened, while end_text keeps only the
    // winner. The first 11 characters are the stamp.
    EXPECT_EQ(std::string(tickerLines[4]).substr(11), "Times Up!");
    EXPECT_EQ(std::string(tickerLines[5]).substr(11), "Red team wins.");
}

TEST(Display, BlueWinsWhenBothTeamsReachThePointsInOneFrame) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_CTF));
    m.Frame();
    // Both scores are written before a single frame runs, so one frame has to settle the match,
    // and a level score still ends with a winner.
    m.game->redScore = m.game->blueScore = 3;
    m.Frame();
    EXPECT_STREQ(end_text, "Blue team wins.");
}

// The point that wins Attack And Defend: "RED SCORES!" and the countdown of every player's
// return come up over the final scoreboard, enlarged in the middle of the display. Through
// the four seconds they show, every glyph of theirs lies on the display and on no glyph of
// the board or of the end texts, and the board is drawn whole (as many glyphs as before).
TEST(Display, TheWinningPointsMessageAndTheFinalBoardAreBothWhole) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_ATTACK_DEFEND));
    m.Frames(5, 20);
    m.clock.AdvanceMs(6000);  // past the rules panel and the round's countdown
    m.Frames(5, 20);
    ASSERT_GE(m.game->numPlayers, 6) << "a board of both teams, several rows each";
    // The recorded rectangles carry no text, only a material, so the font's material is what tells
    // a centre glyph from a glyph of the board.
    const Material* big = &GetFont(FONT_BIGFONT)->material;
    const Material* normal = &GetFont(FONT_NORMAL1)->material;
    m.game->redScore = m.game->pointsToWin - 1;
    // The last point goes through ScoreTeamPoint instead of being written to redScore, because the
    // message and the players' return, which this test is about, come with it.
    ScoreTeamPoint(m.game->players[0], 0);
    int32_t shown = 0, boardGlyphs = -1;
    // 250 frames of 20 ms are 5 s, which covers the four seconds of the message and the frames
    // after it has gone.
    for (int32_t frame = 0; frame < 250; ++frame) {
        m.Frame(20);
        ASSERT_TRUE(m.game->gameOver);
        std::vector<RecordingDevice::RecordedRect> lines, board;
        for (const RecordingDevice::RecordedRect& r : m.device.recordedRects) {
            if (r.material == big) lines.push_back(r);
            if (r.material == normal) board.push_back(r);
        }
        // The end texts come in from the frame after the one that ends the match.
        if (frame == 1) boardGlyphs = int32_t(board.size());
        // Frame 1 gives the number the later frames are held to, so a board that lost glyphs to
        // make room for the message would show up as a smaller count.
        if (frame >= 1) {
            EXPECT_EQ(int32_t(board.size()), boardGlyphs) << "frame " << frame;
        }
        if (!lines.empty()) ++shown;
        for (const auto& l : lines) {
            EXPECT_TRUE(l.left >= 0 && l.top >= 0 && l.right <= 640 && l.bottom <= 480)
                << "a centre glyph off the display in frame " << frame;
            for (const auto& b : board)
                if (l.left < b.right && b.left < l.right && l.top < b.bottom && b.top < l.bottom) {
                    ADD_FAILURE() << "frame " << frame << " (\"" << hud_centre_text << "\", \"" << hud_second_text
                                  << "\"): a centre glyph at " << l.left << "," << l.top << "-" << l.right << ","
                                  << l.bottom << " covers a board glyph at " << b.left << "," << b.top << "-" << b.right
                                  << "," << b.bottom;
                    // One overlap is enough to fail; going on would report the same fault for many
                    // glyphs in each of the remaining frames.
                    return;
                }
        }
    }
    // Four seconds are 200 frames of 20 ms; 150 leaves some slack but still fails if the message
    // is dropped or cut short.
    EXPECT_GT(shown, 150) << "RED SCORES! shows for four seconds";
    EXPECT_STREQ(end_text, "Red team wins.");
}

TEST(Display, RulesPanelForTheFirst5sAndAgainOnTab) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_CTF));
    EXPECT_NE(rules_shown_at, 0u);
    // 249 frames of 20 ms make 4980 ms, just inside the limit, and the two that follow make 5020.
    // A value of 0 in rules_shown_at means the panel is hidden.
    m.Frames(249, 20);
    EXPECT_NE(rules_shown_at, 0u) << "still within 5000 ms";
    m.Frames(2, 20);
    EXPECT_EQ(rules_shown_at, 0u);
    MatchFixture::Key(SDL_SCANCODE_TAB, true);
    m.Frame();
    // The key is let go after the one frame that sees it, as Key works on the class and not on
    // this match, and a key left down could reach later tests.
    MatchFixture::Key(SDL_SCANCODE_TAB, false);
    EXPECT_NE(rules_shown_at, 0u);
}

// Counts the glyphs the centre texts draw: one rectangle per glyph.
int32_t CentreGlyphs(MatchFixture& m) {
    // The log is emptied first and the texts are drawn directly, without a frame, so the count
    // holds nothing but this one call and no time passes.
    m.device.log.clear();
    DrawCentreTexts(m.game.get());
    return int32_t(std::count(m.device.log.begin(), m.device.log.end(), std::string("DrawRect")));
}

TEST(Display, SuicidePromptHidesHitOutAndTheCountdown) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_CTF));
    rules_shown_at = 0;
    SetCentreText("HIT OUT!", 4);
    std::strcpy(hud_second_text, "3");
    // Spaces draw nothing: "HIT OUT!" gives 7 glyphs and "3" one more. The prompt is counted the
    // same way, 17 for its first line and 19 for its second.
    EXPECT_EQ(CentreGlyphs(m), 8) << "HIT OUT! and 3";
    suicide_armed = 1;
    suicide_armed_at = PoolClock();
    EXPECT_EQ(CentreGlyphs(m), 17 + 19) << "SUICIDE KEY PRESSED and Press again to confirm";
    m.clock.AdvanceMs(4000);
    // The drawing call itself notices that 4000 ms have passed and clears suicide_armed. The two
    // texts were only hidden, not erased, so their 8 glyphs come back.
    EXPECT_EQ(CentreGlyphs(m), 8) << "the prompt disarms after 4000 ms";
    EXPECT_EQ(suicide_armed, 0);
}

TEST(Display, CountdownThreeTwoOneOneSecondApartWithItsVoices) {
    MatchFixture m;
    ASSERT_TRUE(platform::OpenSoundDevice()) << "no sound output (SDL_AUDIODRIVER=dummy is expected)";
    ASSERT_TRUE(m.Start(1, GAMETYPE_CTF));
    Player* local = m.LocalAlone();
    EffectsBank* bank = GetEffectSounds();
    ASSERT_NE(bank, nullptr);
    RespawnPlayer(local, true);
    std::string shown;
    // The start is read right after RespawnPlayer, with no frame between, so the times below count
    // from the beginning of this countdown.
    uint32_t start = PoolClock(), changedAt[4] = {};
    int32_t changes = 0;
    for (int32_t i = 0; i < 250 && local->respawning; ++i) {
        m.Frame(20);
        // Four changes are expected: to 3, 2, 1 and then to the empty string. The limit also keeps
        // the index inside changedAt.
        if (shown != hud_second_text && changes < 4) {
            shown = hud_second_text;
            changedAt[changes++] = PoolClock() - start;
            if (!shown.empty()) {
                int32_t variation = shown[0] - '1';  // "THREE" 2, "TWO" 1, "ONE" 0
                EXPECT_TRUE(bank->groups[EFFECT_COUNTDOWN].sounds[variation]->IsPlaying()) << shown;
            }
        }
        if (shown.empty() && changes == 4) {
            EXPECT_FALSE(local->frozen) << "moving starts again at 0";
        }
    }
    ASSERT_EQ(changes, 4);
    // 1020 ms is 51 frames of 20 ms, so the changes are due near 1020, 2040, 3060 and 4080 ms,
    // each within three frames.
    for (int32_t k = 0; k < 4; ++k) EXPECT_NEAR(double(changedAt[k]), 1020.0 * (k + 1), 60.0) << k;
}

TEST(Display, TheAssassinPresidentIsNotPlacedAgain) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_ASSASSIN));
    m.LocalAlone();
    ASSERT_TRUE(AddBot(m.game.get(), TEAM_BLUE, ROLE_PRESIDENT));
    Player* president = m.game->players[1];
    for (int32_t i = 0; i < 800 && president->respawning; ++i) m.Frame();
    president->frozen = 1;
    // The two frames that follow have separate parts: after the first the president is still out
    // and not respawning, and by the second red has its point, which brings everybody back, the
    // president included.
    HitOutPlayer(president);
    m.Frame();
    EXPECT_TRUE(president->hitOut);
    EXPECT_FALSE(president->respawning) << "the frame leaves the president out";
    m.Frame();
    EXPECT_EQ(m.game->redScore, 1) << "the red point that follows places everybody";
    EXPECT_TRUE(president->respawning);
}

TEST(FirstPersonGun, PumpGunCocksAfterEachShotAndHasNoCo2) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_FFA, 0));
    FirstPersonGun& gun = *m.game->gun;
    EXPECT_EQ(gun.isPump, 1);
    EXPECT_EQ(gun.pictures[BOX_CO2_BACK], nullptr);
    EXPECT_EQ(gun.pictures[BOX_CO2_METER], nullptr);
    // The match starts with the reload animation once the first range has nearly played.
    ASSERT_EQ(gun.action, GUN_ACTION_RELOAD);
    ASSERT_NE(gun.model, nullptr);
    // Animate is called directly, so no match time passes. The action stays at reload until the
    // new range has been queued, and the bound ends the loop if that never happens.
    for (int32_t i = 0; i < 50 && gun.action == GUN_ACTION_RELOAD; ++i) gun.Animate(m.game.get(), 0);
    EXPECT_EQ(gun.animQueue->frames.front(), 0);
    EXPECT_EQ(gun.animQueue->frames.back(), 6);
    // Three fire requests while the reload plays: one fire animation, then the cocking.
    for (int32_t i = 0; i < 3; ++i) {
        // The action field is the request. Setting it again while the earlier frames are still
        // playing must not queue a second shot, which the exact list below would reveal.
        gun.action = GUN_ACTION_FIRE;
        gun.Animate(m.game.get(), 0);
    }
    for (int32_t i = 0; i < 50 && gun.action == GUN_ACTION_FIRE; ++i) gun.Animate(m.game.get(), 0);
    // The shot is 7 to 10 with the last frame standing five times in all, followed at once by the
    // cocking from 11 to 20.
    std::deque<int32_t> expected = {7, 8, 9, 10, 10, 10, 10, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    EXPECT_EQ(gun.animQueue->frames, expected);
    // The queue is played down to two frames or fewer before the next call, which then adds the
    // idle frame at its end.
    for (int32_t i = 0; i < 50 && gun.animQueue->Length() >= 3; ++i) gun.Animate(m.game.get(), 0);
    gun.Animate(m.game.get(), 0);
    EXPECT_EQ(gun.animQueue->frames.back(), 7) << "then idle, once";
}

TEST(FirstPersonGun, Co2GunHoldsItsLastFireFrameEightTimes) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_FFA, 2));
    FirstPersonGun& gun = *m.game->gun;
    EXPECT_EQ(gun.isPump, 0);
    EXPECT_NE(gun.pictures[BOX_CO2_METER], nullptr);
    ASSERT_NE(gun.model, nullptr);
    for (int32_t i = 0; i < 50 && gun.action == GUN_ACTION_RELOAD; ++i) gun.Animate(m.game.get(), 0);
    gun.action = GUN_ACTION_FIRE;
    for (int32_t i = 0; i < 50 && gun.action == GUN_ACTION_FIRE; ++i) gun.Animate(m.game.get(), 0);
    // Frame 10 stands nine times: once as the end of the shot and eight more while it is held.
    // Nothing from 11 on follows, since this gun is not cocked.
    std::deque<int32_t> expected = {7, 8, 9, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    EXPECT_EQ(gun.animQueue->frames, expected);
}

}  // namespace
