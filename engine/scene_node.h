// The tree of drawable things. Every node has a local rotation about a pivot and a
// position relative to its parent; Scene::Update turns those into world matrices.
#pragma once
#include <cstdint>

#include "engine/bounds.h"
#include "engine/matrix4.h"
#include "engine/owned_string.h"

class RenderDevice;
class Scene;
class CameraNode;

enum NodeKind : int32_t {
    NODE_PLAIN = 0,
    NODE_SCENE = 1,
    NODE_CAMERA = 2,
    NODE_LIGHT = 3,
    NODE_MESH = 4,  // mesh objects and the sky
    NODE_NAMETAG = 5,
    NODE_EXTRA = 6,  // listed on the scene's extra list; no class of this kind exists
    NODE_KIND7 = 7,  // range-culled like meshes; no class of this kind exists
};

enum NodeFlags : uint32_t {
    NODEFLAG_HIDDEN = 1,      // not listed for drawing
    NODEFLAG_NO_DESCEND = 2,  // the walk does not enter the children
};

enum DrawMode : int32_t { DRAW_HIDDEN = 0, DRAW_WIREFRAME = 1, DRAW_SOLID = 2 };

enum DebugDrawFlags : uint32_t {
    DEBUG_BOX = 1,
    DEBUG_SPHERE = 2,
    DEBUG_AXES = 4,
    DEBUG_VERTEX_NORMALS = 8,
    DEBUG_FACE_NORMALS = 16,
    DEBUG_PIVOT_AXES = 32,
};

class SceneNode {
public:
    SceneNode() = default;
    // Detaches the node; children still hanging below it become free roots of their own.
    virtual ~SceneNode();
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    virtual int Update() { return 0; }
    virtual int Render(RenderDevice* device, CameraNode* camera);

    // Becomes the parent's first child; a node linked anywhere is detached first. A parent
    // inside this node's own subtree (which would make a cycle) is refused.
    bool Attach(SceneNode* parent);
    bool Detach();
    void SetLookAtTarget(SceneNode* target) { lookAtTarget = target; }
    // Rewrites rows 0-2 of `rotation` so that row 2 points from the world position at
    // `point`.
    void LookAt(const Vector3& point, const Vector3& up);
    void LookAtNode(SceneNode* target);
    void DrawPivotAxes(RenderDevice* device, float length) const;

    Vector3 WorldPosition() const { return world.Translation(); }
    bool IsAncestorOf(const SceneNode* node) const;
    // Sets `scene` for this node and its whole subtree. A whole subtree always shares one
    // scene, so a subtree already in `newScene` is left alone unless `force` is given.
    void SetSceneOfSubtree(Scene* newScene, bool force = false);
    // Links an unlinked node as this node's first child without the cycle test and without
    // setting scenes: for a loader that has checked the whole graph and sets the scenes once
    // at the end (SetSceneOfSubtree with force).
    void AdoptChild(SceneNode* child);

    int32_t kind = NODE_PLAIN;
    uint32_t flags = 0;
    Scene* scene = nullptr;
    SceneNode* nextSibling = nullptr;
    SceneNode* prevSibling = nullptr;
    SceneNode* parent = nullptr;
    SceneNode* firstChild = nullptr;
    SceneNode* lookAtTarget = nullptr;
    OwnedString name;
    SceneNode* listNext = nullptr;
    uint32_t lightMask = 0xFFFFFFFFu;
    int32_t drawMode = DRAW_SOLID;
    uint32_t debugFlags = 0;
    uint32_t boundsFlags = BOUNDS_DEFAULT;
    Vector3 boundsMin, boundsMax;
    float radius = 0;
    Vector3 position;
    Vector3 pivot;
    Matrix4 rotation;
    Matrix4 world;
    Matrix4 localFrame;
};

// Three line segments along the axes of the current world matrix: x red, y green, z blue.
void DrawAxes(RenderDevice* device, float length);

struct FogSettings {
    float r = 0.5f, g = 0.5f, b = 0.5f;
    int32_t enabled = 0;
    float start = 0.5f;
    float end = 1.0f;
    float density = 0.005f;
};

static_assert(sizeof(FogSettings) == 28);

class Scene : public SceneNode {
public:
    Scene();

    // World matrices, twice, so look-at nodes use their new rotation.
    int Update() override;
    // Rebuilds the render, light and extra lists for one camera, with distance culling.
    int CollectVisible(CameraNode* camera);
    // Fog, ambient, view and projection to the device, then every listed node draws; 0
    // without a device, without a camera or with a camera of another scene. A scene is
    // never on a render list itself, so its drawing slot and this are one.
    int Render(RenderDevice* device, CameraNode* camera) override;

    // Counts of the lists, for users that walk them.
    static int32_t ListLength(const SceneNode* head);

    FogSettings fog;
    Vector3 ambient{0.1f, 0.1f, 0.1f};
    uint32_t debugMask = 65535;
    SceneNode* renderList = nullptr;
    SceneNode* lightList = nullptr;
    SceneNode* extraList = nullptr;
    int32_t renderedCount = 0;
};
