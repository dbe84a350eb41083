// The feelers on a real arena: a player walking into a wall stays out of it, and one over
// a gap deeper than their reach does not fall.
#include <gtest/gtest.h>

#include "engine/scene_node.h"
#include "game/collision_trace.h"
#include "game/map.h"
#include "game/player.h"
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
