// What one model file yields: its cameras, mesh objects, lights and materials, the Scene
// they hang in and the textures they use. The set owns only its lists; the loaded objects
// outlive it unless DeleteContents deletes them.
#pragma once
#include <cstdint>

#include "engine/camera_node.h"
#include "engine/key_track.h"
#include "engine/light_node.h"
#include "engine/material.h"
#include "engine/mesh_object.h"
#include "engine/owned_string.h"
#include "engine/pointer_list.h"
#include "engine/scene_node.h"

class TextureLibrary;

// The largest model or level file a set loads, many times the largest the content holds; a
// longer file is refused before it is read.
constexpr uint32_t MODEL_FILE_MAX_BYTES = uint32_t(64) << 20;

class ObjectSet {
public:
    ObjectSet() = default;
    virtual ~ObjectSet();
    ObjectSet(const ObjectSet&) = delete;
    ObjectSet& operator=(const ObjectSet&) = delete;

    int32_t GetMeshObjectCount() const { return meshObjects.count; }
    int32_t GetLightCount() const { return lights.count; }
    // Position 0 is the item read last; null past the end.
    MeshObject* GetMeshObject(int32_t index) const { return meshObjects.Get(index); }
    LightNode* GetLight(int32_t index) const { return lights.Get(index); }
    CameraNode* GetCamera(int32_t index) const { return cameras.Get(index); }
    Scene* GetScene() const { return scene; }
    // Deletes every loaded object, the scene, the materials and the library's textures.
    void DeleteContents();

    uint32_t loadError = 0;
    OwnedString fileName;       // empty until the file has been opened
    OwnedString textureFolder;  // likewise
    Scene* scene = nullptr;
    PointerList<CameraNode> cameras;
    PointerList<MeshObject> meshObjects;
    PointerList<LightNode> lights;
    PointerList<Material> materials;
    TextureLibrary* textureLibrary = nullptr;
    int32_t endFrame = 0;
    // The plain nodes a load makes for camera targets and dummies; they hang in the scene
    // and go with DeleteContents like the rest.
    PointerList<SceneNode> helperNodes;

protected:
    // A library the set made itself is freed with the set (its textures are not).
    bool ownsLibrary = false;
};

enum KeyframeNodeKind : int32_t {
    KFNODE_MESH = 0,
    KFNODE_LIGHT = 1,
    KFNODE_CAMERA = 3,
    KFNODE_NONE = 4,    // fresh node and dummy
    KFNODE_TARGET = 5,  // camera or light target
    KFNODE_OBJECT = 6,  // object with no mesh, camera or light
};

constexpr uint16_t NODE_ID_NONE = 0xfffe;
constexpr uint16_t PARENT_ID_NONE = 0xffff;

// One model node as the file's object and keyframer sections describe it. The node owns
// its tracks.
struct KeyframeNode {
    KeyframeNode() = default;
    ~KeyframeNode();
    KeyframeNode(const KeyframeNode&) = delete;
    KeyframeNode& operator=(const KeyframeNode&) = delete;

    SceneNode* object = nullptr;
    OwnedString name;
    int32_t kind = KFNODE_NONE;
    uint16_t nodeId = NODE_ID_NONE;
    uint16_t parentId = PARENT_ID_NONE;
    KeyTrack* positionTrack = nullptr;
    KeyTrack* rotationTrack = nullptr;
    KeyTrack* rollTrack = nullptr;  // radians
    KeyTrack* fovTrack = nullptr;   // degrees
};

class ObjectSet3DS : public ObjectSet {
public:
    // Loads at once; callers test loadError (set too for a file longer than
    // MODEL_FILE_MAX_BYTES). A null library means a private one.
    ObjectSet3DS(const char* fileName, const char* textureFolder, TextureLibrary* library = nullptr);
    ~ObjectSet3DS() override;

    SceneNode* FindObjectByNodeId(uint16_t id) const;
    // The object of the first target node whose object's name begins with `name`.
    SceneNode* FindTargetObject(const char* name) const;
    // Poses every node at an integer frame from its tracks.
    void SetFrame(float frame);

    PointerList<KeyframeNode> nodes;

private:
    void Load(const char* fileName, const char* textureFolder, TextureLibrary* library);
    void LinkNodes();
};
