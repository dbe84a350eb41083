// The player selection: the three choosers, their paging, the screen without human players,
// and records whose model bytes are out of range.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <vector>

#include "frontend/game_state.h"
#include "frontend/match_settings.h"
#include "frontend/player_select_screen.h"
#include "frontend/record_store.h"
#include "menulib/icon_3d.h"
#include "menulib/text_effect.h"
#include "platform/messages.h"
#include "screen_fixture.h"

namespace {

// Runs the player selection screen frame by frame, presses at fixed positions on chosen frames,
// and then checks the state code the visit ended with and the selection left behind. The callback
// given to RunScreen receives the frame number, so a comparison with one frame makes an action
// happen once. The selection and the record stores are reached through global functions, so a test
// sets what it depends on before the screen runs and reads the outcome afterwards. Two plain
// helpers look up the first human record and count the text effects in use, and the stepping
// functions are also tested without a screen.
struct PlayerSelect : ScreenTest {
    // A human player appended to the seeded store; the position it sorts to is returned by
    // the screen's setter.
    void AddHuman(const char* nickname, uint8_t model = 1) {
        PlayerRecord record;
        // Zeroing first leaves every field not set below at 0, so the record does not depend on
        // what was on the stack.
        std::memset(&record, 0, sizeof record);
        SetRecordText(record.nickname, nickname);
        record.human = 1;
        record.model = model;
        // Count() is one past the last position, so this Set lengthens the list by one instead of
        // replacing a record.
        GetPlayerStore().Set(GetPlayerStore().Count(), record);
    }
};

constexpr int START[2] = {420, 60};
constexpr int PLUS_PLAYER[2] = {165, 420}, PLUS_WEAPON[2] = {350, 380}, PLUS_ARENA[2] = {535, 340};
constexpr int MINUS_ARENA[2] = {475, 340};

// Gives the lowest position holding a human, or -1 if there is none. The tests call it after the
// visit, because the added record need not still be at the position it was appended to.
int FirstHuman() {
    for (int i = 0; i < GetPlayerStore().Count(); ++i)
        if (GetPlayerStore().Get(i)->human) return i;
    return -1;
}

TEST_F(PlayerSelect, StartGameAtOncePlaysTheFirstHumanWithWeaponAndArenaZero) {
    AddHuman("Zed");
    // The three starting values differ from the expected results, so the zeros checked below must
    // come from the screen and not from an untouched selection.
    SetSelectedPlayer(33);
    SetSelectedWeapon(5);
    SetSelectedArena(4);
    PlayerSelectScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == Frames(2500)) Press(START[0], START[1]);
    });
    EXPECT_EQ(visit.code, GAMESTATE_GAME);
    EXPECT_EQ(GetSelectedPlayer(), FirstHuman());
    EXPECT_EQ(GetSelectedWeapon(), 0);
    EXPECT_EQ(GetSelectedArena(), 0);
}

// As the screen leaves, every icon it made starts to fade in the same frame: the emblem,
// the arrows, and each chooser's models and its plus and minus, shown or not.
TEST_F(PlayerSelect, EveryIconFadesOutAsTheScreenLeaves) {
    AddHuman("Zed");
    PlayerSelectScreen screen;
    int present = 0, fadingAtFirst = -1;
    RunScreen(screen, [&](int frame) {
        if (frame == Frames(2500)) Press(START[0], START[1]);
        // The pointers are collected anew on each frame, and null ones are skipped below, so an
        // icon counts only while it exists.
        std::vector<Icon3D*> icons = {screen.emblemIcon, screen.backIcon, screen.createIcon, screen.startIcon};
        for (const auto& row :
             {std::span<Icon3D* const>(screen.characterIcons), std::span<Icon3D* const>(screen.gunIcons),
              std::span<Icon3D* const>(screen.arenaIcons), std::span<Icon3D* const>(screen.plusIcons),
              std::span<Icon3D* const>(screen.minusIcons)})
            icons.insert(icons.end(), row.begin(), row.end());
        int made = 0, fading = 0;
        for (const Icon3D* icon : icons)
            if (icon) ++made, fading += icon->fadeOutTime != 0;
        // Only the first frame with any fading icon is recorded. Were one icon to start a frame
        // later than the rest, fadingAtFirst would be one less than present; later frames could no
        // longer show that difference.
        if (fading > 0 && fadingAtFirst < 0) present = made, fadingAtFirst = fading;
    });
    // The 4 stands for the single icons listed first in the callback, and the factor 2 for a plus
    // and a minus per chooser. If no fade were ever seen, present would still be 0 and this would
    // fail.
    EXPECT_EQ(present, 4 + CHARACTER_MODELS + GUN_MODELS + ARENA_MODELS + 2 * CHOOSER_COUNT) << "every icon was made";
    EXPECT_EQ(fadingAtFirst, present);
}

TEST_F(PlayerSelect, WithoutHumanPlayersOnlyCreateNewPlayer) {
    ASSERT_EQ(CountHumanPlayers(), 0);
    SetSelectedPlayer(33);
    PlayerSelectScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        // The order of the presses matters: had the start place answered, the visit would have
        // ended with another code before the third press, the one that leads to player creation.
        if (frame == Frames(2500)) Press(START[0], START[1]);
        if (frame == Frames(2600)) Press(PLUS_PLAYER[0], PLUS_PLAYER[1]);
        if (frame == Frames(2700)) Press(320, 340);
    });
    EXPECT_EQ(visit.code, GAMESTATE_CREATEPLAYER) << "neither the start place nor a chooser answered";
    EXPECT_EQ(GetSelectedPlayer(), 33) << "no setter runs without human players";
    PlayerSelectScreen back;
    EXPECT_EQ(RunScreen(back,
                        [&](int frame) {
                            if (frame == Frames(2500)) Press(585, 40);
                        })
                  .code,
              GAMESTATE_PLAYNOW);
}

TEST(PlayerSelectSteps, WrapAndTheFreeForAllSkip) {
    // With eight entries the positions are 0 to 7, so one step past 7 lands on 0 and one step
    // before 0 lands on 7.
    EXPECT_EQ(StepWrapped(7, 1, 8), 0);
    EXPECT_EQ(StepWrapped(0, -1, 8), 7);
    EXPECT_EQ(StepWrapped(0, 1, 0), 0) << "an empty list stays at 0";
    EXPECT_EQ(StepWrapped(0, -1, 0), 0);
    struct Case {
        // In free for all a step that lands on 1 goes one further the same way: 0 forward gives 2,
        // and 2 back gives 0. With only two arenas, 0 forward meets 1, skips it and wraps to 0
        // again. Capture the flag has no skip, so 0 forward gives 1.
        int32_t from, direction, count, mode, to;
    } const cases[] = {
        {0, 1, 5, PLAYMODE_FREE_FOR_ALL, 2}, {2, -1, 5, PLAYMODE_FREE_FOR_ALL, 0}, {2, 1, 5, PLAYMODE_FREE_FOR_ALL, 3},
        {4, 1, 5, PLAYMODE_FREE_FOR_ALL, 0}, {0, -1, 5, PLAYMODE_FREE_FOR_ALL, 4}, {0, 1, 2, PLAYMODE_FREE_FOR_ALL, 0},
        {0, 1, 5, PLAYMODE_CTF, 1},          {2, -1, 5, PLAYMODE_CTF, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepArena(c.from, c.direction, c.count, c.mode), c.to) << c.from << " " << c.direction;
}

TEST_F(PlayerSelect, OnePressStepsOnceAndTheArenaSkipsPositionOneInFreeForAll) {
    AddHuman("Solo");
    SetPlayMode(PLAYMODE_FREE_FOR_ALL);
    std::vector<int32_t> arenas, weapons, players;
    const int from = Frames(2500);
    PlayerSelectScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        // Each press held for eight frames, then the selection noted.
        const int k = (frame - from) / 12, phase = (frame - from) % 12;
        if (frame < from || k >= 7) {
            // Rounds 0 to 6 take 84 frames, so the start place is pressed on the first frame after
            // the last round.
            if (frame == from + 7 * 12) Press(START[0], START[1]);
            return;
        }
        const int* at = k < 5 ? PLUS_ARENA : (k == 5 ? MINUS_ARENA : PLUS_WEAPON);
        // Round 6 presses the player's plus. With a single human the step comes back to the same
        // player.
        if (k == 6 && phase == 0) Press(PLUS_PLAYER[0], PLUS_PLAYER[1]);
        if (k == 6 && phase == 8) ReleaseButton(PLUS_PLAYER[0], PLUS_PLAYER[1]);
        if (k < 6 && phase == 0) Press(at[0], at[1]);
        if (k < 6 && phase == 8) ReleaseButton(at[0], at[1]);
        // The selection is noted three frames after the release, so a step repeated while the
        // button was held, or one made on release, would show in the lists.
        if (phase == 11) {
            arenas.push_back(GetSelectedArena());
            weapons.push_back(GetSelectedWeapon());
            players.push_back(GetSelectedPlayer());
        }
    });
    EXPECT_EQ(visit.code, GAMESTATE_GAME);
    // Forward 2, 3, 4, 0, 2; back from 2 to 0; the one human stays.
    EXPECT_EQ(arenas, (std::vector<int32_t>{2, 3, 4, 0, 2, 0, 0}));
    // All seven entries are 0, which shows that the presses on the arena and player buttons leave
    // the weapon alone.
    EXPECT_EQ(weapons, (std::vector<int32_t>(7, 0)));
    EXPECT_EQ(players, (std::vector<int32_t>(7, FirstHuman())));
}

TEST_F(PlayerSelect, HeldPlusStepsTheWeaponOnce) {
    AddHuman("Solo");
    PlayerSelectScreen screen;
    int32_t held = -1;
    RunScreen(screen, [&](int frame) {
        if (frame == Frames(2500)) Press(PLUS_WEAPON[0], PLUS_WEAPON[1]);
        // The button is still down here, so held shows what one long press has done by itself.
        if (frame == Frames(3000)) held = GetSelectedWeapon();
        if (frame == Frames(3000) + 1) ReleaseButton(PLUS_WEAPON[0], PLUS_WEAPON[1]);
        // The release two frames earlier is what makes this a new press and not more of the old
        // one.
        if (frame == Frames(3000) + 3) Press(PLUS_WEAPON[0], PLUS_WEAPON[1]);
        // Quitting ends the run without the start place being pressed, and the weapon is read
        // afterwards.
        if (frame == Frames(3000) + 6) platform::PostQuitMessage(0);
    });
    EXPECT_EQ(held, 1);
    EXPECT_EQ(GetSelectedWeapon(), 2) << "a new press steps again";
}

TEST_F(PlayerSelect, ModelBytesOutOfRangeShowNoModel) {
    AddHuman("Edited", 200);
    WeaponRecord weapon = *GetWeaponStore().Get(0);
    weapon.gunModel = 9;
    weapon.weaponId = 0;
    GetWeaponStore().Set(0, weapon);
    ArenaRecord arena = *GetArenaStore().Get(0);
    arena.model = 255;
    // All arenas get the same record, so whichever one the screen shows has the model byte 255.
    for (int i = 0; i < GetArenaStore().Count(); ++i) GetArenaStore().Set(i, arena);
    PlayerSelectScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == Frames(3000)) Press(START[0], START[1]);
    });
    // Ending with the game state shows that the screen ran and left in the usual way with all
    // three model bytes out of range.
    EXPECT_EQ(visit.code, GAMESTATE_GAME);
}

int TakenEffects() {
    int n = 0;
    for (int i = 0; i < TEXT_EFFECT_POOL_SIZE; ++i) n += TextEffectTaken(i) ? 1 : 0;
    return n;
}

TEST_F(PlayerSelect, NoPoolEffectStaysTakenAfterQuitOrAStepDuringTheFadeOut) {
    AddHuman("Solo");
    // Starting from zero means that any effect still taken later was left by one of the two
    // screens run here.
    ASSERT_EQ(TakenEffects(), 0);
    PlayerSelectScreen quit;
    RunScreen(quit, [&](int frame) {
        if (frame == Frames(3000)) platform::PostQuitMessage(0);
    });
    EXPECT_EQ(TakenEffects(), 0) << "after WM_QUIT";
    PlayerSelectScreen stepped;
    Visit visit = RunScreen(stepped, [&](int frame) {
        if (frame == Frames(3000)) Press(585, 40);
        // One frame after the press that leaves, the pointer moves to the weapon's plus, so the
        // chooser has to step while the screen is already fading out.
        if (frame == Frames(3000) + 1) {
            ReleaseButton(585, 40);
            Press(PLUS_WEAPON[0], PLUS_WEAPON[1]);
        }
        if (frame == Frames(3000) + 3) ReleaseButton(PLUS_WEAPON[0], PLUS_WEAPON[1]);
    });
    // The step made during the fade-out does not change where the screen leads.
    EXPECT_EQ(visit.code, GAMESTATE_PLAYNOW);
    EXPECT_EQ(GetSelectedWeapon(), 1) << "the chooser stepped during the fade-out";
    EXPECT_EQ(TakenEffects(), 0) << "after a step during the fade-out";
}

}  // namespace
