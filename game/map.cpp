/*
 * Turns a level file into a lit, divided scene ready for drawing and collision, and takes it apart
 * again at the end. Load stores the object set only once it has loaded, so after a failed first
 * load the destructor finds no level to free. Spawn points and bases are read separately, from a
 * block with a fixed layout. Render does nothing until Load has made the scene that the level's
 * root hangs under.
 */
#include "game/map.h"

#include <unordered_set>
#include <vector>

#include "engine/camera_node.h"
#include "engine/light_node.h"
#include "engine/mesh_division.h"
#include "engine/object_set.h"
#include "engine/scene_node.h"
#include "frontend/match_settings.h"
#include "game/byte_cursor.h"
#include "game/collision_trace.h"
#include "game/level_bake.h"
#include "game/log.h"
#include "support/codecs/codec_io.h"

float LightIntensity(int32_t n) {
    // Signed 32-bit arithmetic that wraps like the original's.
    int32_t mixed = int32_t(uint32_t(n) * 84913u + 37171u);
    // For n = 7 the mixed value is 631562, the shift gives 19736, the remainder by 11 is 2, and
    // the factor is 0.52.
    return float((mixed >> 5) % 11) * 0.06f + 0.4f;
}

LevelLightPreset LevelLightFor(int32_t arenaSetting) {
    switch (arenaSetting) {
        case 1: return {{0, 8000, 0}, {0.45f, 0.45f, 0.45f}};
        case 2: return {{0, 100, 0}, {0.9f, 0.9f, 0.9f}};
        default: return {{0, 8000, 4000}, {0.45f, 0.45f, 0.45f}};
    }
}

bool Map::Load(const char* file, const char* unusedName, const char* textureFolder, TextureLibrary* library) {
    (void)unusedName;
    if (log) log->Printf("%s, %s", file ? file : "", textureFolder ? textureFolder : "");
    auto* set = new ObjectSet3DS(file, textureFolder, library);
    if (set->loadError) {
        set->DeleteContents();
        delete set;
        return false;
    }
    objectSet = set;
    sharedLibrary = library;
    for (int32_t i = 0; i < set->GetMeshObjectCount(); ++i)
        if (MeshObject* object = set->GetMeshObject(i); object && object->mesh) object->mesh->Weld(0.0001f);

    if (log) log->Printf("test");
    LevelLightPreset light = LevelLightFor(GetSelectedArena());
    // The bake goes through the set's own mesh list, which the pieces made by the division do not
    // join, so it has to run before the division.
    BakeLevelLighting(set, light.position, light.colour);
    if (log) log->Printf("test");
    DivideObjectSetMeshes(set, 32);

    for (int32_t i = 0; i < set->GetLightCount(); ++i) {
        LightNode* node = set->GetLight(i);
        if (!node) continue;
        // Numbering starts at 7, so the first light gets 0.52: its range shrinks to 52% and its
        // inner range to 26%.
        float f = LightIntensity(i + 7);
        node->SetInnerRange(node->innerRange * f * 0.5f);
        node->SetRange(node->range * f);
        node->SetIntensity(1.0f);
        node->colour.ScaleBy(0.5f);
    }

    if (log) log->Printf("test");
    BuildCollisionList(set->GetScene());
    scene = new Scene;
    if (Scene* root = set->GetScene()) {
        root->Attach(scene);
        root->ambient = {0.1f, 0.1f, 0.1f};
    }
    scene->ambient = {0.1f, 0.1f, 0.1f};
    loaded = 1;
    if (log) log->Printf("test");
    return true;
}

void Map::LoadSettingsFromMemory(const uint8_t* data, size_t size) {
    // In the file's order; a short file fills what it holds and nothing after its end.
    ByteCursor in(data, size);
    bool more = true;
    // Once a read fails, `more` stays false and blocks all later ones. With 100 bytes, eight team
    // points use 96; the four left are too few for another point and must not be taken for a level
    // word either.
    auto point = [&](Vector3& v) { more = more && in.Left() >= 12 && in.Float(v.x) && in.Float(v.y) && in.Float(v.z); };
    for (Vector3& v : teamSpawnPoints) point(v);
    for (Vector3& v : ffaSpawnPoints) point(v);
    point(blueBase);
    point(redBase);
    for (int32_t& word : levelWords) more = more && in.Int32(word);
}

bool Map::LoadSettings(const char* file) {
    FileBytes bytes;
    if (bytes.ReadHead(file, LEVEL_SETTINGS_SIZE)) LoadSettingsFromMemory(bytes.data, bytes.size);
    return true;
}

void Map::Render(RenderDevice* device, CameraNode* camera) {
    if (!scene || !camera) return;
    camera->Attach(scene);
    scene->Update();
    scene->CollectVisible(camera);
    scene->Render(device, camera);
}

Map::~Map() {
    if (objectSet) {
        // The collision list points into the level.
        BuildCollisionList(nullptr);
        // Division hangs its pieces in the level's scene, outside the set's lists.
        std::unordered_set<SceneNode*> listed;
        // DeleteContents is left to deal with these, so the walk below must not pick them for
        // deletion.
        for (auto* link = objectSet->meshObjects.head; link; link = link->next) listed.insert(link->item);
        std::vector<SceneNode*> pieces;
        std::vector<SceneNode*> walk;
        // The stack holds heads of sibling chains. Starting at the root's first child keeps the
        // walk inside the level, away from nodes that others attached to `scene` beside the root.
        if (Scene* root = objectSet->GetScene()) walk.push_back(root->firstChild);
        while (!walk.empty()) {
            SceneNode* n = walk.back();
            walk.pop_back();
            for (; n; n = n->nextSibling) {
                if (n->firstChild) walk.push_back(n->firstChild);
                if (dynamic_cast<MeshObject*>(n) && !listed.count(n)) pieces.push_back(n);
            }
        }
        // Deleting waits until the walk is over, because the walk still follows the nodes' sibling
        // and child links.
        for (SceneNode* piece : pieces) delete piece;
        // The textures of a shared library belong to its owner.
        if (sharedLibrary && objectSet->textureLibrary == sharedLibrary) objectSet->textureLibrary = nullptr;
        objectSet->DeleteContents();
        delete objectSet;
    }
    delete scene;
}
