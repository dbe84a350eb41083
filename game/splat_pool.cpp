/*
 * Keeps two fixed pools of splat planes and lays them on surfaces that were hit. InitSplats loads
 * one plane per team, because the texture sits in the mesh's materials, and fills the pools with
 * copies that share it. PlaceSplat takes a slot from AllocateSplat, turns its model onto the
 * polygon and stamps the time; ExpireSplats takes old ones off again. A slot's placedAt alone
 * tells whether it is free, and its model stays with it for reuse.
 */
#include "game/splat_pool.h"

#include <cstring>
#include <initializer_list>

#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/texture.h"
#include "game/match_clock.h"
#include "game/pool_model.h"

SplatSlot red_splats[SPLAT_POOL_SIZE];
SplatSlot blue_splats[SPLAT_POOL_SIZE];

namespace {

ObjectSet3DS* splat_sets[2] = {};
MeshObject* splat_templates[2] = {};

// The model is only taken out of the scene, not deleted, so the next splat in this slot can use
// it.
void Free(SplatSlot& slot) {
    if (slot.model) slot.model->Detach();
    slot.placedAt = 0;
}

void PrepareMaterials(Mesh& mesh, Texture* texture) {
    for (int32_t p = 0; p < mesh.polygonCount; ++p) {
        Material* m = mesh.polygons[p].material;
        if (!m) continue;
        m->SetShadeMode(SHADE_FRUSTUM);
        m->SetTransparency(0);
        m->SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
        m->flags |= MATERIAL_TWO_SIDED;
        m->texture = texture;
    }
}

}  // namespace

bool InitSplats(TextureLibrary* textures) {
    // A repeated call starts from empty pools, so the earlier objects are not lost when the
    // pointers are overwritten.
    ReleaseSplats();
    Texture* red = textures ? textures->Get("bitmaps.dat/bitmaps/bullets/sred1.tga", 3) : nullptr;
    Texture* blue = textures ? textures->Get("bitmaps.dat/bitmaps/bullets/sblue1.tga", 3) : nullptr;
    for (int32_t team = 0; team < 2; ++team) {
        // A private library: the plane carries no texture of its own.
        auto* set = new ObjectSet3DS("bitmaps.dat/bitmaps/bullets/plane.3ds", "./", nullptr);
        // Stored before the load is checked, so that ReleaseSplats can find and free this set when
        // the check fails.
        splat_sets[team] = set;
        MeshObject* first = set->GetMeshObject(0);
        if (set->loadError || !first || !first->mesh) {
            ReleaseSplats();
            return false;
        }
        first->mesh->Scale(SPLAT_SCALE);
        PrepareMaterials(*first->mesh, team == 0 ? red : blue);
        splat_templates[team] = new MeshObject;
        splat_templates[team]->ShareFrom(first);
    }
    for (int32_t i = 0; i < SPLAT_POOL_SIZE; ++i) {
        red_splats[i] = {MakeSplatObject(0), 0};
        blue_splats[i] = {MakeSplatObject(1), 0};
    }
    return true;
}

MeshObject* MakeSplatObject(int32_t team) { return MakePooledCopy(splat_templates[team == 0 ? 0 : 1]); }

void ReleaseSplats() {
    // The copies go first, while the mesh they share still exists; the sets and their contents go
    // last.
    for (SplatSlot* pool : {red_splats, blue_splats})
        for (int32_t i = 0; i < SPLAT_POOL_SIZE; ++i) {
            ReleaseTemplateInstance(pool[i].model);
            pool[i] = SplatSlot();
        }
    for (int32_t team = 0; team < 2; ++team) {
        delete splat_templates[team];
        splat_templates[team] = nullptr;
        if (splat_sets[team]) {
            splat_sets[team]->DeleteContents();
            delete splat_sets[team];
            splat_sets[team] = nullptr;
        }
    }
}

SplatSlot* AllocateSplat(SplatSlot* pool) {
    if (!pool) return nullptr;
    for (int32_t i = 0; i < SPLAT_POOL_SIZE; ++i)
        if (pool[i].placedAt == 0) return &pool[i];
    uint32_t now = PoolClock();
    int32_t oldest = 0;
    // Ages are compared, not time stamps, because unsigned subtraction stays right when the clock
    // wraps: placed at 0xFFFFFFF6 and read at 5, a splat is 15 ms old.
    for (int32_t i = 1; i < SPLAT_POOL_SIZE; ++i)
        if (now - pool[i].placedAt > now - pool[oldest].placedAt) oldest = i;
    Free(pool[oldest]);
    return &pool[oldest];
}

void ExpireSplats(SplatSlot* pool) {
    if (!pool) return;
    uint32_t now = PoolClock();
    for (int32_t i = 0; i < SPLAT_POOL_SIZE; ++i)
        if (pool[i].placedAt != 0 && now - pool[i].placedAt >= SPLAT_LIFETIME_MS) Free(pool[i]);
}

SplatSlot* PlaceSplat(SplatSlot* pool, SceneNode* levelRoot, const Vector3& worldHit, MeshObject* object,
                      Polygon* polygon) {
    // Three corners are needed to work out a normal.
    if (!pool || !object || !polygon || polygon->cornerCount < 3 || !polygon->corners) return nullptr;
    const Vector3& a = polygon->corners[0]->position;
    const Vector3& b = polygon->corners[1]->position;
    const Vector3& c = polygon->corners[2]->position;
    Vector3 normal = TriangleNormal(a, b, c);
    normal.Normalize();
    // The comparison is byte for byte, so the mesh is marked as changed only when the stored
    // normal really differs, not for each hit on the same polygon.
    if (std::memcmp(&polygon->normal, &normal, sizeof normal) != 0) {
        // The mesh's own normal is made the same way: a polygon whose normal was not is drawn
        // with the new one.
        polygon->normal = normal;
        if (object->mesh) object->mesh->Changed();
    }

    SplatSlot* slot = AllocateSplat(pool);
    if (!slot || !slot->model) return nullptr;
    // The normal and one edge of the polygon in world axes: the plane's y axis becomes the
    // normal (it faces +y), its z axis the edge.
    Vector3 origin = Vector3().Transformed(object->world);
    // Transforming a direction as a point also adds the object's translation; subtracting the
    // transformed origin leaves only the turn and scale. The scale is why the normal is normalized
    // again.
    Vector3 worldNormal = normal.Transformed(object->world).Minus(origin);
    worldNormal.Normalize();
    Vector3 edge = b.Minus(a).Transformed(object->world).Minus(origin);
    MeshObject* model = slot->model;
    model->rotation = LookAtMatrix(worldHit, worldHit.Plus(edge), worldNormal.Scaled(-20));
    // The normal has length one here, so this lifts the plane one unit and keeps it from
    // coinciding with the surface.
    model->position = worldHit.Plus(worldNormal);
    if (levelRoot) model->Attach(levelRoot);
    // The stamp is what takes the slot: until it is set, AllocateSplat would hand out the same one
    // again.
    slot->placedAt = PoolClock();
    return slot;
}
