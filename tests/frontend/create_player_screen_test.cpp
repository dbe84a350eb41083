// The create-player screen: typing through the key callback, the steps, the appearance and
// the new human record, in the store and in player.rec once the store is saved at exit.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/create_player_screen.h"
#include "frontend/game_state.h"
#include "frontend/record_store.h"
#include "platform/messages.h"
#include "screen_fixture.h"

namespace {

// Key presses, one every two frames (down, then up in the next frame).
struct Typing {
    std::vector<std::vector<SDL_Scancode>> keys;  // modifiers first
    int first = 10;
    void Add(const std::string& text) {
        for (char c : text) {
            if (c >= 'a' && c <= 'z') keys.push_back({SDL_Scancode(SDL_SCANCODE_A + (c - 'a'))});
            if (c >= 'A' && c <= 'Z') keys.push_back({SDL_SCANCODE_LSHIFT, SDL_Scancode(SDL_SCANCODE_A + (c - 'A'))});
            if (c >= '1' && c <= '9') keys.push_back({SDL_Scancode(SDL_SCANCODE_1 + (c - '1'))});
            if (c == '0') keys.push_back({SDL_SCANCODE_0});
            if (c == ' ') keys.push_back({SDL_SCANCODE_SPACE});
            if (c == '!') keys.push_back({SDL_SCANCODE_LSHIFT, SDL_SCANCODE_1});
            if (c == '%') keys.push_back({SDL_SCANCODE_LSHIFT, SDL_SCANCODE_5});
            if (c == '\b') keys.push_back({SDL_SCANCODE_BACKSPACE});
            if (c == '\n') keys.push_back({SDL_SCANCODE_RETURN});
        }
    }
    void Step(int frame) const {
        const int i = (frame - first) / 2;
        if (frame < first || i >= int(keys.size())) return;
        if ((frame - first) % 2 == 0)
            for (SDL_Scancode k : keys[size_t(i)]) ScreenTest::KeyDown(k);
        else
            for (auto k = keys[size_t(i)].rbegin(); k != keys[size_t(i)].rend(); ++k) ScreenTest::KeyUp(*k);
    }
    int End() const { return first + 2 * int(keys.size()); }
};

class CreatePlayer : public ScreenTest {
protected:
    // The screen run through `typing`, then a press at (x, y) `after` frames past its end.
    Visit TypeThenPress(CreatePlayerScreen& screen, const Typing& typing, int after, int x, int y) {
        return RunScreen(screen, [&](int frame) {
            typing.Step(frame);
            if (frame == typing.End() + after) Press(x, y);
        });
    }
};

// The third model, female1.
constexpr int FEMALE1[2] = {380, 350};

TEST_F(CreatePlayer, TheFormFillsANewHumanRecordThatReachesPlayerRec) {
    const int32_t before = GetPlayerStore().Count();
    Typing typing;
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += char('a' + i % 26);
    // 40 letters keep 38; Backspace takes the 38th. Then a nickname and a motto with "!"
    // and a "%" that is not typed.
    typing.Add(forty + "\b\n" + "Nick\n" + "Go 100%!\n");
    CreatePlayerScreen screen;
    Visit visit = TypeThenPress(screen, typing, Frames(1500), FEMALE1[0], FEMALE1[1]);
    EXPECT_EQ(visit.code, GAMESTATE_PLAYERSELECT);
    ASSERT_EQ(GetPlayerStore().Count(), before + 1);
    PlayerRecord expected;
    std::memset(&expected, 0, sizeof expected);
    SetRecordText(expected.fullName, forty.substr(0, 37).c_str());
    SetRecordText(expected.nickname, "Nick");
    SetRecordText(expected.motto, "Go 100!");
    expected.model = 2;
    expected.male = 0;
    expected.human = 1;
    const PlayerRecord& added = *GetPlayerStore().Get(before);
    EXPECT_EQ(RecordText(added.fullName), RecordText(expected.fullName));
    EXPECT_EQ(RecordText(added.nickname), "Nick");
    EXPECT_EQ(RecordText(added.motto), "Go 100!");
    EXPECT_EQ(std::memcmp(&added, &expected, sizeof expected), 0) << "every byte the form does not set is 0";

    // What the program does at exit, then the file read back through the store's loader.
    GetPlayerStore().Save();
    PlayerStore reread(folder.dir.File("player.rec").c_str());
    ASSERT_EQ(reread.Count(), before + 1);
    EXPECT_EQ(std::memcmp(reread.Get(before), &expected, sizeof expected), 0);
}

// Each of the four models: the first two are male, the other two female.
TEST_F(CreatePlayer, ThreeEntersAndAModelMakeAnEmptyPlayerOfThatModelsSex) {
    for (int model = 0; model < CREATE_PLAYER_MODELS; ++model) {
        SCOPED_TRACE(::testing::Message() << "model " << model);
        const int32_t before = GetPlayerStore().Count();
        Typing typing;
        typing.Add("\n\n\n");
        CreatePlayerScreen screen;
        Visit visit = TypeThenPress(screen, typing, Frames(1500), CREATE_PLAYER_MODEL_X[model], CREATE_PLAYER_MODEL_Y);
        EXPECT_EQ(visit.code, GAMESTATE_PLAYERSELECT);
        ASSERT_EQ(GetPlayerStore().Count(), before + 1);
        const PlayerRecord& added = *GetPlayerStore().Get(before);
        EXPECT_EQ(RecordText(added.fullName), "");
        EXPECT_EQ(RecordText(added.nickname), "");
        EXPECT_EQ(RecordText(added.motto), "");
        EXPECT_EQ(added.model, model);
        EXPECT_EQ(added.male, model < 2 ? 1 : 0);
        EXPECT_EQ(added.human, 1);
    }
}

TEST_F(CreatePlayer, BackDuringTheNicknameAddsNothingAndThereIsNoIdleTimeOut) {
    const int32_t before = GetPlayerStore().Count();
    Typing typing;
    typing.Add("Full Name\nNi");
    CreatePlayerScreen back;
    Visit visit = TypeThenPress(back, typing, 10, 585, 40);
    EXPECT_EQ(visit.code, GAMESTATE_PLAYERSELECT);
    EXPECT_EQ(GetPlayerStore().Count(), before);
    EXPECT_EQ(Keyboard::GetKeyCallback(), nullptr) << "typing has no effect outside the screen";

    CreatePlayerScreen idle;
    Visit still = RunScreen(idle, [&](int frame) {
        if (frame == Frames(130000)) platform::PostQuitMessage(0);
    });
    EXPECT_EQ(still.code, GAMESTATE_IDLE);
    EXPECT_EQ(still.frames, Frames(130000)) << "never timed out";
    EXPECT_EQ(GetPlayerStore().Count(), before);
}

TEST_F(CreatePlayer, TheTypedTextShowsOneSecondAfterEachPrompt) {
    Typing typing;
    typing.first = 5;
    typing.Add("ab");
    const int enterAt = Frames(3000);
    CreatePlayerScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        typing.Step(frame);
        if (frame == enterAt) KeyDown(SDL_SCANCODE_RETURN);
        if (frame == enterAt + 1) KeyUp(SDL_SCANCODE_RETURN);
        // A key release alone never types.
        if (frame == enterAt + 4) KeyUp(SDL_SCANCODE_Z);
        if (frame == enterAt + Frames(2000)) platform::PostQuitMessage(0);
    });
    auto firstCursor = [&](int from) {
        for (size_t i = size_t(from); i < visit.cursorX.size(); ++i)
            if (visit.cursorX[i] >= 0) return int(i) + 1;
        return -1;
    };
    // Step 0 starts in frame 1, step 1 in the frame after the Enter.
    EXPECT_NEAR(firstCursor(0) * FRAME_MS, 1000 + FRAME_MS, 2 * FRAME_MS);
    const int second = firstCursor(enterAt + 1);
    EXPECT_NEAR((second - (enterAt + 1)) * FRAME_MS, 1000, 2 * FRAME_MS);
    // The cursor of step 0 stood after "ab"; step 1's at its empty field.
    EXPECT_GT(visit.cursorX[size_t(enterAt - 2)], 210 + 2 + 10);
    EXPECT_EQ(visit.cursorX[size_t(second - 1)], 190 + 2);
}

}  // namespace
