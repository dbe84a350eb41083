// Paint splats: small textured planes laid where a pellet struck anything but a player.
// Two pools of 32, one per team; a new splat takes a free slot or the oldest one, and every
// splat disappears 30000 ms after it was placed.
#pragma once
#include <cstdint>

#include "engine/vector.h"
#include "game/match_clock.h"

class MeshObject;
class Polygon;
class SceneNode;
class TextureLibrary;

constexpr int32_t SPLAT_POOL_SIZE = 32;
constexpr uint32_t SPLAT_LIFETIME_MS = 30000;
constexpr float SPLAT_SCALE = 0.08f;

struct SplatSlot {
    MeshObject* model = nullptr;
    uint32_t placedAt = 0;  // PoolClock() when placed; 0 = free
};

extern SplatSlot red_splats[SPLAT_POOL_SIZE];
extern SplatSlot blue_splats[SPLAT_POOL_SIZE];

// Loads both splat textures (from `textures`, flags 3) and the plane model twice and makes
// the 64 splat objects, all free. False when the plane model does not load (no pools then).
bool InitSplats(TextureLibrary* textures);
// A new splat object of team 0 (red) or 1 (blue) sharing that team's plane.
MeshObject* MakeSplatObject(int32_t team);
void ReleaseSplats();

// The first free slot, else the oldest (ties keep the lower index), freed and detached.
SplatSlot* AllocateSplat(SplatSlot* pool);
// Frees and detaches every splat at least 30000 ms old.
void ExpireSplats(SplatSlot* pool);
// Lays a splat of the pool on the polygon `object` was hit at: flat on the polygon, facing
// out, one unit off the surface, attached to `levelRoot`. Recomputes and stores the polygon's
// normal from its first three corners. Null without pools or without a hit.
SplatSlot* PlaceSplat(SplatSlot* pool, SceneNode* levelRoot, const Vector3& worldHit, MeshObject* object,
                      Polygon* polygon);
