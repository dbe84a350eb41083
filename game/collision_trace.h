// All collision of a match is one query: a ray against the level's mesh nodes, collected
// once when the level loads, and the eight player slots filled while they are wanted.
#pragma once
#include <cstdint>

#include "engine/ray.h"

class MeshObject;
class SceneNode;
struct AnimationBlend;

constexpr int32_t COLLISION_LIST_SIZE = 1024;
constexpr int32_t COLLISION_STATIC_LIMIT = 1016;
constexpr int32_t COLLISION_DYNAMIC_SLOTS = 8;

// Which named objects a trace ignores.
enum TraceMode : int32_t {
    TRACE_ALL = 0,       // a bot's line of sight: nothing is skipped, not even skipName
    TRACE_MOVEMENT = 1,  // movement and feelers: players, flags, water and skipName
    TRACE_PELLET = 2,    // pellets: water, lights, rail-bounce helpers and skipName
};

// What callers pass as skipName when only the mode's fixed names should be skipped.
constexpr const char* TRACE_SKIP_NOTHING = "DONTBOTHER";

// The static entries first, then the dynamic slots (null = empty).
extern SceneNode* collidable_nodes[COLLISION_LIST_SIZE];
extern int32_t collidable_count;

// Empties the list, collects the scene's cameras, meshes and kind-7 nodes and clears the
// dynamic slots.
void BuildCollisionList(SceneNode* root);
// Appends the node and its following siblings (and, unless a node's flags carry bit 1, their
// children) while fewer than 1016 are listed; the rest are silently left out.
void CollectCollidables(SceneNode* node);
// Slot 0-7, the player's slot; other slots are ignored. With the blend its animation made
// the mesh's positions from (while the blend holds for the mesh), a trace that reaches the
// mesh looks at its polygons through the boxes its animation's stored frames give them
// (game/animation_bounds.h) and makes the normals only of the polygons it tests.
void SetDynamicCollider(int32_t slot, MeshObject* mesh, const AnimationBlend* blend = nullptr);
void ClearDynamicCollider(int32_t slot);

// The nearest polygon hit over the listed mesh nodes. A node whose bounding sphere lies
// farther from the origin than range + its radius is skipped; a node that passes counts at
// any distance. On a hit the ray's hit point is the world point. The scene root is not read.
bool TraceWorld(RayHit& hit, SceneNode* root, Ray& ray, float range, int32_t mode, const char* skipName);

// Within a frame of the match the level's nodes stand still: while one of these lives, the
// index that finds a trace's nodes by position is compared with the list's nodes once (when
// the outermost one is made) instead of before every trace. Scopes may nest.
class CollisionFrame {
public:
    CollisionFrame();
    ~CollisionFrame();
    CollisionFrame(const CollisionFrame&) = delete;
    CollisionFrame& operator=(const CollisionFrame&) = delete;
};

// The sphere test is the engine's: the entry point, or the exit point from inside.
inline bool RayHitsSphere(Ray& ray, const Sphere& sphere) { return IntersectRaySphere(ray, sphere); }
// The engine's polygon test with each edge widened by TRACE_EDGE_MARGIN: a ray through a
// vertex or an edge shared by neighbouring polygons must not slip between them by rounding
// (a player standing on a floor vertex).
constexpr float TRACE_EDGE_MARGIN = 0.001f;
inline bool RayHitsPolygon(Ray& ray, const Polygon& polygon) {
    return IntersectRayPolygon(ray, polygon, TRACE_EDGE_MARGIN);
}
