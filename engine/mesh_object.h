// The scene node that draws a Mesh: every model, level part, gun, flag and icon.
#pragma once
#include <memory>
#include <span>

#include "engine/mesh.h"
#include "engine/scene_node.h"

struct LodEntry {
    LodEntry* next = nullptr;
    Mesh* mesh = nullptr;
    float threshold = 0;
};

// Heads an object's level-of-detail list; the list owns neither entries' meshes.
struct LodHolder {
    ~LodHolder();
    LodEntry* head = nullptr;
};

class MeshObject : public SceneNode {
public:
    MeshObject();
    MeshObject(int32_t vertexCount, int32_t polygonCount);
    ~MeshObject() override;

    // Bounds from the mesh, copied into the node. Returns 1.
    int Update() override;
    int Render(RenderDevice* device, CameraNode* camera) override;

    // Uses another object's mesh and LOD list without owning them (the template outlives
    // its sharers), takes its name and updates.
    void ShareFrom(MeshObject* other);
    Mesh* SelectLod(float distance) const;
    bool IsOnScreen(RenderDevice* device, CameraNode* camera) const;
    void DrawBox(RenderDevice* device) const;
    void DrawSphere(RenderDevice* device) const;
    bool OwnsMesh() const { return ownsMesh; }

    Mesh* mesh = nullptr;
    LodHolder* lodList = nullptr;

private:
    void Release();
    bool ownsMesh = true;
};

// What mesh objects and the sky share, as mesh-kind nodes that draw one mesh:
// The mesh's bounds, computed now, into the node's flags, box and radius.
void CopyMeshBounds(SceneNode& node, Mesh& mesh);
// The copy alone, for a mesh whose bounds were just computed.
void TakeMeshBounds(SceneNode& node, const Mesh& mesh);
// Every polygon as a closed white line strip.
void DrawMeshOutline(RenderDevice* device, const Mesh& mesh);
// The debug drawings of `bits` in their order: box, sphere, axes, pivot axes, then the
// vertex and face normals of `mesh` (when there is one).
void DrawNodeDebug(RenderDevice* device, const SceneNode& node, const Mesh* mesh, uint32_t bits);

// Draws for every mesh of the scene's tree (hidden ones and their levels of detail too),
// and those of `more` (objects its frames will show that are not in the tree now: pooled
// copies attached only while in use), its SampleDrawingStates once, under the mesh's own
// world matrix, with the fog and ambient light the scene draws with, where nothing reaches
// the screen: a device that makes its drawing state for a material, a kind of vertex or a
// kind of world matrix on first use has made every state a frame of this scene can need. It leaves the scene's fog and
// ambient light set, as the scene's Render does, no lights, and the view and projection pointing away; the scene's next
// Render sets them again.
void PrepareSceneDrawing(RenderDevice* device, Scene* scene, std::span<MeshObject* const> more = {});

// What PrepareSceneDrawing does for `objects` (their meshes and levels of detail), under
// `world` instead of their own matrices: for objects that a frame may draw under a matrix of
// another kind than theirs now (one that shears or scales where theirs turns and moves).
void PrepareObjectDrawing(RenderDevice* device, Scene* scene, std::span<MeshObject* const> objects,
                          const Matrix4& world);

// A small mesh that makes on a device the drawing states `mesh` makes: of each material its
// polygons use, the polygon of fewest corners (one whose corners are all the mesh's own
// vertices where there is one; another keeps its corners outside, as null), and, when
// none of those gives an opaque polygon's corner a vertex colour but the mesh does, an
// opaque polygon that has one, so that the device picks the same kind of vertex record.
// Null when the mesh draws nothing. What the warm-up draws instead of the whole mesh.
std::unique_ptr<Mesh> SampleDrawingStates(const Mesh& mesh);

// One mesh as a frame draws it, under `world`.
struct MeshToPrepare {
    const Matrix4* world;
    Mesh* mesh;
};
// What PrepareSceneDrawing does, for meshes a frame of `scene` draws that are not objects of
// its tree (the sky's); null meshes are skipped.
void PrepareMeshDrawing(RenderDevice* device, Scene* scene, std::span<const MeshToPrepare> meshes);
