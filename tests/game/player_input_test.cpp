// The local player driven through the platform's key and mouse events on a real arena:
// strafing, crawling, turning, no key moves in the air, the fire key's rate, the suicide key,
// the mouse's pitch, reloading, a frozen player, dry fire and the out-of-ammunition blink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/scene_node.h"
#include "game/animation_queue.h"
#include "game/first_person_gun.h"
#include "game/gun.h"
#include "game/map.h"
#include "game/match_frame.h"
#include "game/player.h"
#include "game/roster.h"
#include "match_fixture.h"

namespace {

int32_t PelletsInFlight(const Pellet* pool) {
    int32_t n = 0;
    for (int32_t i = 0; i < PELLET_POOL_SIZE; ++i) n += pool[i].launchTime != 0;
    return n;
}

// Whether the first-person gun was asked for its reload animation: the request still
// waits, or the gun has queued the animation's frames already (it takes a request in the
// frame that made it when its queue runs short).
bool GunAskedToReload(const FirstPersonGun& gun) {
    const auto& queued = gun.animQueue->frames;
    return gun.action == GUN_ACTION_RELOAD || std::find(queued.begin(), queued.end(), gun.frames[0]) != queued.end();
}

class PlayerInput : public ::testing::Test {
protected:
    void Begin(int32_t ammunition = 120) {
        ASSERT_TRUE(m.Start(0, GAMETYPE_CTF, 1, ammunition));
        local = m.LocalAlone();
        ASSERT_FALSE(local->frozen);
        // In front of the red base, facing across the open field: the shots fly on for a
        // second, whatever stands near the team's spawn points.
        const Vector3& base = m.game->map->redBase;
        PlaceAt(local, base.x, base.y + HalfHeight(local), base.z + 190);
        m.Frames(10);  // settled on the floor there
    }
    void TearDown() override {
        for (SDL_Scancode key : {SDL_SCANCODE_SPACE, SDL_SCANCODE_D, SDL_SCANCODE_LEFT, SDL_SCANCODE_R, SDL_SCANCODE_W,
                                 SDL_SCANCODE_O, SDL_SCANCODE_F5, SDL_SCANCODE_C})
            MatchFixture::Key(key, false);
        MatchFixture::Button(SDL_BUTTON_LEFT, false);
    }
    MatchFixture m;
    Player* local = nullptr;
};

TEST_F(PlayerInput, StrafeRightMovesAlongTheRightAxisOnly) {
    Begin();
    Vector3 start = local->root->position;
    Vector3 right = local->root->rotation.Row(2);
    Vector3 forward = local->root->rotation.Row(0).Negated();
    MatchFixture::Key(SDL_SCANCODE_D, true);
    m.Frames(10);
    MatchFixture::Key(SDL_SCANCODE_D, false);
    Vector3 moved = local->root->position.Minus(start);
    EXPECT_GT(moved.Dot(right), 5.0f);
    EXPECT_NEAR(moved.Dot(forward), 0.0f, 0.01f);
    EXPECT_EQ(local->root->rotation.Row(2), right) << "strafing does not turn";
}

TEST_F(PlayerInput, CrawlingSlowsForwardAndStrafeToThreeTenths) {
    Begin();
    struct Case {
        SDL_Scancode key;
        int32_t axis;  // 0 forward, 2 right
        float sign;
    };
    for (const Case& c : {Case{SDL_SCANCODE_W, 0, -1}, Case{SDL_SCANCODE_D, 2, 1}}) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        float moved[2] = {};
        for (int32_t crawl = 0; crawl < 2; ++crawl) {
            Vector3 start = local->root->position;
            Vector3 axis = local->root->rotation.Row(c.axis).Scaled(c.sign);
            if (crawl) MatchFixture::Key(SDL_SCANCODE_C, true);
            MatchFixture::Key(c.key, true);
            m.Frames(10);
            EXPECT_EQ(local->crawling, crawl);
            MatchFixture::Key(c.key, false);
            MatchFixture::Key(SDL_SCANCODE_C, false);
            m.Frames(30);  // the smoothed step dies away
            moved[crawl] = local->root->position.Minus(start).Dot(axis);
        }
        ASSERT_GT(moved[0], 5.0f);
        EXPECT_NEAR(moved[1] / moved[0], 0.3f, 0.01f) << moved[1] << " of " << moved[0];
    }
}

TEST_F(PlayerInput, AnAirbornePlayerDoesNotMoveByKeys) {
    Begin();
    // High over the arena: no ground within the feelers' reach, so it neither falls nor lands.
    PlaceAt(local, local->root->position.x, 3000, local->root->position.z);
    m.Frame();
    ASSERT_TRUE(local->airborne);
    Vector3 here = local->root->position;
    for (SDL_Scancode key : {SDL_SCANCODE_W, SDL_SCANCODE_S, SDL_SCANCODE_A, SDL_SCANCODE_D}) {
        SCOPED_TRACE(SDL_GetScancodeName(key));
        MatchFixture::Key(key, true);
        m.Frames(10);
        MatchFixture::Key(key, false);
        m.Frames(5);
        EXPECT_TRUE(local->airborne);
        EXPECT_NEAR(local->root->position.Minus(here).Length(), 0.0f, 0.01f);
    }
}

TEST_F(PlayerInput, TurnKeyAndMouseTurnLeftAndStrafeHeldBlocksTheKey) {
    Begin();
    Vector3 forward = local->root->rotation.Row(0).Negated();
    MatchFixture::Key(SDL_SCANCODE_LEFT, true);
    m.Frames(5);
    MatchFixture::Key(SDL_SCANCODE_LEFT, false);
    Vector3 turned = local->root->rotation.Row(0).Negated();
    EXPECT_LT(turned.Dot(forward), 0.999f) << "the key turned the player";
    // To the left: the old forward now lies on the player's right.
    EXPECT_GT(forward.Dot(local->root->rotation.Row(2)), 0.0f);

    // Turn and strafe held together: neither turns nor strafes.
    Vector3 here = local->root->position;
    Matrix4 before = local->root->rotation;
    MatchFixture::Key(SDL_SCANCODE_Z, true);
    MatchFixture::Key(SDL_SCANCODE_LEFT, true);
    m.Frames(5);
    MatchFixture::Key(SDL_SCANCODE_LEFT, false);
    MatchFixture::Key(SDL_SCANCODE_Z, false);
    EXPECT_EQ(local->root->rotation.Row(0), before.Row(0));
    EXPECT_NEAR(local->root->position.Minus(here).Length(), 0.0f, 0.01f);

    // The mouse moved left of the centre turns left too; the cursor goes back to the centre.
    forward = local->root->rotation.Row(0).Negated();
    MatchFixture::MouseTo(300, 240);
    m.Frame();
    EXPECT_GT(forward.Dot(local->root->rotation.Row(2)), 0.0f);
    EXPECT_EQ(local->mouseX, 300);
    m.Frame();
    EXPECT_EQ(local->mouseX, 320) << "the update put the cursor back in the centre";
}

// A vertical mouse move looks down (below the centre) or up (above it) in the frame it is
// read; once the mouse rests again the smoothed step still dies away, and both of its
// terms apply and cancel, so the pitch stays where the move left it.
TEST_F(PlayerInput, AVerticalMouseMoveLooksAndTheMouseAtRestLeavesThePitch) {
    Begin();
    struct Case {
        int32_t y;
        float sign;  // of the pitch's change: positive looks down
    };
    for (const Case& c : {Case{250, 1}, Case{230, -1}}) {
        SCOPED_TRACE(c.y);
        local->pitch = 0;
        m.Frames(10);  // the mouse at rest: the smoothed steps die away
        ASSERT_NEAR(local->pitch, 0.0f, 1e-3f);
        MatchFixture::MouseTo(320, c.y);
        m.Frame();
        float moved = local->pitch;
        EXPECT_GT(moved * c.sign, 1.0f) << "the move turned the view";
        ASSERT_LT(std::fabs(moved), 50.0f) << "clear of the limits";
        m.Frames(20);
        EXPECT_NEAR(local->pitch, moved, 1e-3f) << "the pitch drifted with the mouse at rest";
    }
}

TEST_F(PlayerInput, HeldFireKeyShootsOncePer200Ms) {
    Begin();
    int32_t clip = local->clip;
    MatchFixture::Key(SDL_SCANCODE_SPACE, true);
    m.Frames(50, 20);  // one second: shots at 0, 200, 400, 600 and 800 ms
    MatchFixture::Key(SDL_SCANCODE_SPACE, false);
    EXPECT_EQ(clip - local->clip, 5);
    EXPECT_EQ(PelletsInFlight(red_pellets), 5);

    clip = local->clip;
    m.Frames(20, 20);
    MatchFixture::Button(SDL_BUTTON_LEFT, true);
    m.Frames(50, 20);
    MatchFixture::Button(SDL_BUTTON_LEFT, false);
    EXPECT_EQ(clip - local->clip, 5) << "a mouse button fires the same way";
}

TEST_F(PlayerInput, SuicideKeyOnceDoesNothingTwiceWithin4sRespawns) {
    Begin();
    Vector3 here = local->root->position;
    MatchFixture::Key(SDL_SCANCODE_F5, true);
    m.Frame();
    MatchFixture::Key(SDL_SCANCODE_F5, false);
    EXPECT_EQ(suicide_armed, 1);
    m.Frames(4100 / 20, 20);
    EXPECT_EQ(suicide_armed, 0) << "the prompt disarms after 4000 ms";
    MatchFixture::Key(SDL_SCANCODE_F5, true);
    m.Frame();
    MatchFixture::Key(SDL_SCANCODE_F5, false);
    EXPECT_EQ(GetSlotAgainst(0), 0);
    EXPECT_FALSE(local->respawning);
    EXPECT_NEAR(local->root->position.Minus(here).Length(), 0.0f, 0.01f);

    m.Frames(100, 20);  // two seconds later: the second press within 4000 ms
    MatchFixture::Key(SDL_SCANCODE_F5, true);
    m.Frame();
    MatchFixture::Key(SDL_SCANCODE_F5, false);
    EXPECT_EQ(GetSlotAgainst(0), 1);
    EXPECT_TRUE(local->respawning);
    EXPECT_EQ(suicide_armed, 0);
}

TEST_F(PlayerInput, HeldReloadKeyRefillsEveryFrame) {
    Begin();
    MatchFixture::Key(SDL_SCANCODE_SPACE, true);
    m.Frames(30, 20);
    MatchFixture::Key(SDL_SCANCODE_SPACE, false);
    ASSERT_EQ(local->clip, 117);
    int32_t reserve = local->reserve;
    m.game->gun->action = GUN_ACTION_NONE;
    MatchFixture::Key(SDL_SCANCODE_R, true);
    MatchFixture::Key(SDL_SCANCODE_SPACE, true);
    m.Frames(30, 20);  // firing while the key is held: the clip is refilled each frame
    MatchFixture::Key(SDL_SCANCODE_SPACE, false);
    m.Frame();
    MatchFixture::Key(SDL_SCANCODE_R, false);
    EXPECT_EQ(local->clip, 120);
    EXPECT_EQ(local->reserve, reserve - 6);
}

TEST_F(PlayerInput, EmptyReserveReloadsNothing) {
    Begin(2);  // a respawn fills the reserve with one clip: two rounds
    auto fireTwo = [&] {
        MatchFixture::Key(SDL_SCANCODE_SPACE, true);
        m.Frames(20, 20);
        MatchFixture::Key(SDL_SCANCODE_SPACE, false);
    };
    auto reload = [&] {
        MatchFixture::Key(SDL_SCANCODE_R, true);
        m.Frame();
        MatchFixture::Key(SDL_SCANCODE_R, false);
    };
    fireTwo();
    m.Frames(30);  // the gun's pending animations play out
    ASSERT_FALSE(GunAskedToReload(*m.game->gun));
    reload();
    ASSERT_EQ(local->clip, 2);
    ASSERT_EQ(local->reserve, 0);
    EXPECT_TRUE(GunAskedToReload(*m.game->gun)) << "a reload from the reserve plays the animation";
    fireTwo();
    ASSERT_EQ(local->clip, 0);
    m.Frames(30);
    ASSERT_FALSE(GunAskedToReload(*m.game->gun));
    reload();
    EXPECT_EQ(local->clip, 0);
    EXPECT_FALSE(GunAskedToReload(*m.game->gun)) << "no reload animation";
}

TEST_F(PlayerInput, FrozenPlayerTurnsAndLooksButNeitherMovesFallsNorFires) {
    ASSERT_TRUE(m.Start(0, GAMETYPE_CTF));
    SetupRoundPlayers(m.game.get());
    m.game->restartRound = 0;
    local = m.game->players[0];
    ASSERT_TRUE(local->frozen);
    // Lifted clear of the floor: a frozen player does not fall either.
    PlaceAt(local, local->root->position.x, local->root->position.y + 10, local->root->position.z);
    Vector3 here = local->root->position;
    Vector3 forward = local->root->rotation.Row(0);
    int32_t clip = local->clip;
    for (SDL_Scancode key : {SDL_SCANCODE_W, SDL_SCANCODE_LEFT, SDL_SCANCODE_O, SDL_SCANCODE_SPACE})
        MatchFixture::Key(key, true);
    m.Frames(20);
    for (SDL_Scancode key : {SDL_SCANCODE_W, SDL_SCANCODE_LEFT, SDL_SCANCODE_O, SDL_SCANCODE_SPACE})
        MatchFixture::Key(key, false);
    ASSERT_TRUE(local->frozen);
    EXPECT_EQ(local->root->position, here);
    EXPECT_LT(local->root->rotation.Row(0).Dot(forward), 0.999f);
    EXPECT_LT(local->pitch, -5.0f) << "looked up";
    EXPECT_EQ(local->clip, clip);
    EXPECT_EQ(PelletsInFlight(red_pellets), 0);
}

TEST_F(PlayerInput, DryFireLaunchesNothingAndTheEmptyClipBlinks) {
    Begin(2);
    MatchFixture::Key(SDL_SCANCODE_SPACE, true);
    m.Frames(10, 20);
    EXPECT_EQ(local->clip, 1);
    EXPECT_EQ(m.game->ammoBlinkOn, 0);
    m.Frames(10, 20);
    EXPECT_EQ(local->clip, 0);
    EXPECT_EQ(PelletsInFlight(red_pellets), 2);
    EXPECT_EQ(m.game->ammoBlinkOn, 1) << "the trigger's release starts the blink";
    uint32_t started = m.game->ammoBlinkStart;
    EXPECT_FALSE(FireGun(local->gun)) << "dry fire";
    m.Frames(20, 20);
    MatchFixture::Key(SDL_SCANCODE_SPACE, false);
    EXPECT_EQ(PelletsInFlight(red_pellets), 2);
    EXPECT_EQ(m.game->ammoBlinkOn, 1);
    EXPECT_NE(m.game->ammoBlinkStart, started) << "the display steps the blink";
    MatchFixture::Key(SDL_SCANCODE_R, true);
    m.Frame();
    MatchFixture::Key(SDL_SCANCODE_R, false);
    EXPECT_EQ(local->clip, 2);
    EXPECT_EQ(m.game->ammoBlinkOn, 0) << "a filled clip stops the blink";
}

}  // namespace
