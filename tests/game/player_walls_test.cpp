// The feelers on a real arena: a player walking into a wall stays out of it, each feeler
// keeps its own distance, the down feeler holds the player above the floor and ends a fall,
// a move that would cross a wall is taken back, and a player over a gap deeper than the
// feelers' reach does not fall.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene_node.h"
#include "game/collision_trace.h"
#include "game/map.h"
#include "game/player.h"
#include "game/player_update.h"
#include "match_fixture.h"
#include "match_scenes.h"

namespace {

TEST(PlayerWalls, WalkingIntoAWallStaysOutOfIt) {
    for (int32_t level : {1, 3}) {
        SCOPED_TRACE(level);
        MatchFixture m;
        ASSERT_TRUE(m.Start(level, GAMETYPE_CTF));
        Player* local = m.LocalAlone();
        Vector3 wall, normal;
        ASSERT_TRUE(NearbyWall(*m.game->map, local->root->position, 80, 400, wall, normal));
        Vector3 start = local->root->position;
        float before = wall.Minus(start).Length();
        Player::FacePoint(local->root, {wall.x, start.y, wall.z});
        Vector3 forward = local->root->rotation.Row(0).Negated();
        MatchFixture::Key(SDL_SCANCODE_W, true);
        m.Frames(250, 20);  // five seconds at 80 units a second: well past the wall
        MatchFixture::Key(SDL_SCANCODE_W, false);
        m.Frames(10, 20);
        Vector3 here = local->root->position;
        EXPECT_GT(here.Minus(start).Dot(forward), before * 0.5f) << "it walked up to the wall";
        // Still on this side: the wall is still ahead, at least the keep-off distance away
        // less the last smoothed step.
        Ray ray;
        ray.origin = here;
        ray.direction = NormalizedVector(wall.Minus(start));
        ray.direction.y = 0;
        ray.direction.Normalize();
        RayHit hit;
        ASSERT_TRUE(TraceWorld(hit, m.game->map->scene, ray, 400, TRACE_MOVEMENT, TRACE_SKIP_NOTHING));
        EXPECT_GT(ray.hit.Minus(here).Length(), 20.0f);
        EXPECT_LT(ray.hit.Minus(here).Length(), 60.0f);
    }
}

// A player put `d` from the wall, the named feeler pointing at it: the feeler pushes it back
// to its keep-off distance, and only when the wall is nearer than that.
TEST(PlayerWalls, EachFeelerKeepsItsOwnDistanceFromAWall) {
    struct Case {
        const char* feeler;
        int32_t row;  // the root's rotation row that points at the wall
        float sign;
        float keepOff;
    };
    // clang-format off
    const Case cases[] = {
        {"forward", 0, -1, 33.75f},
        {"backward", 0, 1, 22.5f},
        {"right", 2, 1, 29.249998f},
        {"left", 2, -1, 29.249998f},
    };
    // clang-format on
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_CTF));
    Player* local = m.LocalAlone();
    Vector3 wall, normal;
    ASSERT_TRUE(NearbyWall(*m.game->map, local->root->position, 80, 400, wall, normal));
    const Vector3 away = normal;  // out of the wall, toward the open side
    for (const Case& c : cases) {
        for (float d : {20.0f, 25.0f}) {
            SCOPED_TRACE(std::string(c.feeler) + " " + std::to_string(d));
            Vector3 at = wall.Plus(away.Scaled(d));
            PlaceAt(local, at.x, wall.y, at.z);
            // Turn the root so that the feeler's row points straight at the wall.
            Vector3 row = away.Scaled(-c.sign);
            Vector3 row0 = c.row == 0 ? row : Vector3(-row.z, 0, row.x);
            Matrix4 r;
            r.SetRow(0, row0);
            r.SetRow(1, {0, 1, 0});
            r.SetRow(2, {row0.z, 0, -row0.x});
            local->root->rotation = r;
            ASSERT_NEAR(r.Row(c.row).Scaled(c.sign).Dot(away), -1.0f, 1e-4f) << "the feeler points at the wall";
            CollideWithWalls(local);
            float push = local->move.Dot(away);
            float expected = d < c.keepOff ? c.keepOff - d : 0;
            EXPECT_NEAR(push, expected, 0.05f);
        }
    }
}

TEST(PlayerWalls, TheDownFeelerHoldsThePlayer22AndAHalfAboveTheFloorAndEndsAFall) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_CTF));
    Player* local = m.LocalAlone();
    Vector3 ground = local->root->position;
    Ray ray;
    ray.origin = ground;
    ray.direction = {0, -1, 0};
    RayHit hit;
    ASSERT_TRUE(TraceWorld(hit, m.game->map->scene, ray, 200, TRACE_MOVEMENT, TRACE_SKIP_NOTHING));
    const Vector3 floor = ray.hit;
    struct Case {
        float height;
        bool found;     // ground within the feeler's reach
        bool grounded;  // nearer than the keep-off distance: the fall ends
        float push;
    };
    for (const Case& c : {Case{20, true, true, 2.5f}, Case{22, true, true, 0.5f}, Case{25, true, false, 0},
                          Case{27, false, false, 0}}) {
        SCOPED_TRACE(c.height);
        PlaceAt(local, floor.x, floor.y + c.height, floor.z);
        local->airborne = 1;  // as during a fall
        EXPECT_EQ(CollideWithWalls(local), c.found);
        EXPECT_EQ(local->airborne == 0, c.grounded);
        EXPECT_NEAR(local->move.y, c.push, 0.05f) << "held 22.5 above the floor";
    }
}

// The move of one frame is traced from where the player was: one that would cross a wall
// puts the player back there, one that stops short of it is kept.
TEST(PlayerWalls, AMoveThatCrossesAWallPutsThePlayerBack) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(1, GAMETYPE_CTF));
    Player* local = m.LocalAlone();
    Vector3 wall, normal;
    ASSERT_TRUE(NearbyWall(*m.game->map, local->root->position, 150, 400, wall, normal));
    struct Case {
        float step;  // toward the wall, from 100 before it
        bool putBack;
    };
    for (const Case& c : {Case{40, false}, Case{200, true}}) {
        SCOPED_TRACE(c.step);
        Vector3 start = wall.Plus(normal.Scaled(100));
        start.y = local->root->position.y;
        PlaceAt(local, start.x, start.y, start.z);
        Player::FacePoint(local->root, {wall.x, start.y, wall.z});
        local->frozen = 0;
        local->airborne = 0;
        local->verticalSpeed = 0;  // no gravity: only the step
        local->move = normal.Scaled(-c.step);
        MoveWithGravity(local, false);
        Vector3 moved = local->root->position.Minus(start);
        if (c.putBack) {
            EXPECT_EQ(local->root->position, start) << "put back where it was";
        } else {
            EXPECT_GT(moved.Dot(normal.Negated()), c.step * 0.5f) << "it moved toward the wall";
        }
    }
}

TEST(PlayerWalls, OverADeepGapThePlayerDoesNotFallAndStaysAirborne) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(0, GAMETYPE_CTF));
    Player* local = m.LocalAlone();
    PlaceAt(local, local->root->position.x, 3000, local->root->position.z);
    m.Frame();
    ASSERT_TRUE(local->airborne);
    float fall = local->fallSpeed;
    m.Frames(10);
    EXPECT_TRUE(local->airborne);
    EXPECT_NEAR(local->fallSpeed, fall + 1.0f, 1e-4f) << "0.1 more every frame";
    EXPECT_NEAR(local->root->position.y, 3000, 0.01f);
}

}  // namespace
