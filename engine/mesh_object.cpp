/*
 * Draws scene nodes that hold a mesh and warms up a device ahead of drawing. An object owns its
 * mesh and level list or borrows both from another. Update copies the mesh's bounds into the node,
 * and the light range test, the on-screen test and the debug box and sphere work from that copy,
 * so a changed mesh needs a new Update. Render picks lights and a level of detail, tests
 * visibility and draws. The warm-up collects meshes, cuts each down to a small sample and draws
 * that out of sight.
 */
#include "engine/mesh_object.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/camera_node.h"
#include "engine/light_node.h"
#include "engine/material.h"
#include "engine/render_device.h"

LodHolder::~LodHolder() {
    while (head) {
        LodEntry* next = head->next;
        delete head;
        head = next;
    }
}

MeshObject::MeshObject() : mesh(new Mesh), lodList(new LodHolder) { kind = NODE_MESH; }

MeshObject::MeshObject(int32_t vertexCount, int32_t polygonCount)
    : mesh(new Mesh(vertexCount, polygonCount)), lodList(new LodHolder) {
    kind = NODE_MESH;
}

MeshObject::~MeshObject() { Release(); }

void MeshObject::Release() {
    // A borrower only forgets the pointers. ownsMesh stays as it was, so a caller that goes on
    // using the object has to set it, as ShareFrom does.
    if (ownsMesh) {
        delete mesh;
        delete lodList;
    }
    mesh = nullptr;
    lodList = nullptr;
}

void MeshObject::ShareFrom(MeshObject* other) {
    // Sharing from itself would have Release clear the very pointers it is about to take.
    if (!other || other == this) return;
    Release();
    mesh = other->mesh;
    lodList = other->lodList;
    ownsMesh = false;
    name = other->name;
    Update();
}

int MeshObject::Update() {
    if (mesh) CopyMeshBounds(*this, *mesh);
    return 1;
}

Mesh* MeshObject::SelectLod(float distance) const {
    if (distance == 0 || !lodList) return nullptr;
    Mesh* chosen = nullptr;
    // The last match in list order wins, so thresholds have to rise along the list. With 50 and
    // 200, a distance of 120 picks the first mesh and 300 the second; 20 picks none, and Render
    // falls back to the object's own mesh.
    for (const LodEntry* e = lodList->head; e; e = e->next)
        if (e->threshold <= distance) chosen = e->mesh;
    return chosen;
}

namespace {
// A box's corners in the order the on-screen test projects them: four at the low z, then
// the same four at the high z.
std::array<Vector3, 8> BoxCorners(const Vector3& a, const Vector3& b) {
    return {{{a.x, a.y, a.z},
             {b.x, a.y, a.z},
             {b.x, b.y, a.z},
             {a.x, b.y, a.z},
             {a.x, a.y, b.z},
             {b.x, a.y, b.z},
             {b.x, b.y, b.z},
             {a.x, b.y, b.z}}};
}

// The corners are in the node's own coordinates, so the device must already hold its world matrix,
// as it does in Render.
void DrawBoxOf(RenderDevice* device, const SceneNode& node) {
    device->SetMaterial(DebugMaterial());
    const std::array<Vector3, 8> c = BoxCorners(node.boundsMin, node.boundsMax);
    static const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : edges) {
        Vertex line[2];
        line[0].position = c[e[0]];
        line[1].position = c[e[1]];
        line[0].SetColour(1, 1, 1);
        line[1].SetColour(1, 1, 1);
        device->DrawLines(line, 2);
    }
}

void DrawSphereOf(RenderDevice* device, float r) {
    device->SetMaterial(DebugMaterial());
    Vertex v;
    v.SetColour(0.5f, 0.5f, 0.6f);
    for (int circle = 0; circle < 3; ++circle) {
        device->Begin(PRIM_LINE_STRIP);
        // Steps of pi / 16 make 32 segments a turn; the 33rd point falls on the first and closes
        // the circle.
        for (int k = 0; k <= 32; ++k) {
            float angle = float(k) * std::numbers::pi_v<float> / 16;
            float s = r * std::sin(angle), c = r * std::cos(angle);
            if (circle == 0) v.position = {s, c, 0};
            if (circle == 1) v.position = {s, 0, c};
            if (circle == 2) v.position = {0, s, c};
            device->Vertex(&v);
        }
        device->Vertex(nullptr);
    }
}
}  // namespace

void CopyMeshBounds(SceneNode& node, Mesh& mesh) {
    mesh.ComputeBounds();
    TakeMeshBounds(node, mesh);
}

void TakeMeshBounds(SceneNode& node, const Mesh& mesh) {
    node.boundsFlags = mesh.flags;
    node.boundsMin = mesh.boundsMin;
    node.boundsMax = mesh.boundsMax;
    node.radius = mesh.radius;
}

void DrawMeshOutline(RenderDevice* device, const Mesh& mesh) {
    device->SetMaterial(DebugMaterial());
    Vertex v;
    v.SetColour(1, 1, 1);
    for (int32_t i = 0; i < mesh.polygonCount; ++i) {
        const Polygon& p = mesh.polygons[i];
        if (p.cornerCount <= 0) continue;
        device->Begin(PRIM_LINE_STRIP);
        // One step past the last corner wraps to the first: a triangle gives 0, 1, 2, 0. A null
        // corner is passed over, and the line joins its neighbours.
        for (int32_t c = 0; c <= p.cornerCount; ++c) {
            const MeshVertex* corner = p.corners[c % p.cornerCount];
            if (!corner) continue;
            v.position = corner->position;
            device->Vertex(&v);
        }
        device->Vertex(nullptr);
    }
}

// Box and sphere come from the node's bounds and the normals from the mesh passed in, so the two
// can disagree when Render has drawn a level of detail.
void DrawNodeDebug(RenderDevice* device, const SceneNode& node, const Mesh* mesh, uint32_t bits) {
    if (!device) return;
    if (bits & DEBUG_BOX) DrawBoxOf(device, node);
    if (bits & DEBUG_SPHERE) DrawSphereOf(device, node.radius);
    if (bits & DEBUG_AXES) DrawAxes(device, 2.0f);
    if (bits & DEBUG_PIVOT_AXES) node.DrawPivotAxes(device, 2.0f);
    if (mesh && (bits & DEBUG_VERTEX_NORMALS)) mesh->DrawVertexNormals(device, {1.0f, 0.4f, 0.4f}, 1.0f);
    if (mesh && (bits & DEBUG_FACE_NORMALS)) mesh->DrawFaceNormals(device, {0.5f, 0.5f, 0.9f}, 1.0f);
}

// Returns 0 for a missing device or camera and for an object off the screen, 1 otherwise, hidden
// ones included. Only objects that pass the screen test count in renderedCount.
int MeshObject::Render(RenderDevice* device, CameraNode* camera) {
    if (!device || !camera) return 0;
    if (drawMode == DRAW_HIDDEN) return 1;
    // Set before the screen test, which projects corners given in the object's own coordinates.
    device->SetWorldMatrix(&world);
    if (drawMode == DRAW_SOLID) {
        device->ClearLights();
        const Vector3 here = WorldPosition();
        for (SceneNode* n = scene ? scene->lightList : nullptr; n; n = n->listNext) {
            if (!(n->lightMask & lightMask)) continue;
            // A range-limited light is skipped when its sphere does not overlap the object's:
            // radii of 30 and 10 with 40 between the positions count as apart. Other lights reach
            // any distance.
            if ((n->boundsFlags & BOUNDS_RANGE_LIMITED) &&
                n->WorldPosition().Minus(here).Length() >= n->radius + radius)
                continue;
            // The cast is unchecked, so lightList must hold LightNodes only.
            device->AddLight(static_cast<LightNode*>(n));
        }
    }
    float distance = WorldPosition().Minus(camera->WorldPosition()).Length();
    Mesh* drawn = SelectLod(distance);
    if (!drawn) drawn = mesh;
    if (!IsOnScreen(device, camera)) return 0;
    if (scene) ++scene->renderedCount;

    if (drawn) drawn->RefreshVertexNormals();
    if (drawMode == DRAW_SOLID && drawn)
        device->DrawMesh(drawn);
    else if (drawMode == DRAW_WIREFRAME && drawn)
        DrawMeshOutline(device, *drawn);

    // The scene's mask can only take debug bits away: flags 6 under mask 2 leave 2. Without a
    // scene the object's flags pass whole.
    DrawNodeDebug(device, *this, drawn, (scene ? scene->debugMask : 0xFFFFFFFFu) & debugFlags);
    return 1;
}

// Takes the screen rectangle and depth range around the eight projected corners and refuses the
// box only when these lie wholly beyond one side, so a box near a corner of the view may pass
// without being visible.
bool MeshObject::IsOnScreen(RenderDevice* device, CameraNode* camera) const {
    if (!device || !camera) return false;
    DeviceRect view;
    device->GetViewport(&view);
    Vector3 low(1e6f, 1e6f, 1e6f), high(-1e6f, -1e6f, -1e6f);
    for (const Vector3& corner : BoxCorners(boundsMin, boundsMax)) {
        Vector3 p;
        device->Project(&p, &corner);
        // In a view from 0 to 640 a corner at x = 700 becomes -60, equally far from the centre at
        // 320 on the other side.
        if (p.z < 0) {
            // Behind the eye the projection comes out mirrored through the centre.
            p.x = float(2 * view.x + view.width) - p.x;
            p.y = float(2 * view.y + view.height) - p.y;
        }
        low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
        high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
    }
    if (low.x > float(view.x + view.width) || high.x < float(view.x)) return false;
    if (low.y > float(view.y + view.height) || high.y < float(view.y)) return false;
    if (low.z > camera->farDistance || high.z < camera->nearDistance) return false;
    return true;
}

void MeshObject::DrawBox(RenderDevice* device) const {
    if (device) DrawBoxOf(device, *this);
}

void MeshObject::DrawSphere(RenderDevice* device) const {
    if (device) DrawSphereOf(device, radius);
}

namespace {

// An object's mesh and its levels of detail, under `world`.
void AddMeshes(MeshObject& object, const Matrix4* world, std::vector<MeshToPrepare>& meshes) {
    // The world pointer is stored, not the matrix, so it must stay valid until PrepareMeshDrawing
    // has run.
    if (object.mesh) meshes.push_back({world, object.mesh});
    if (object.lodList)
        for (const LodEntry* e = object.lodList->head; e; e = e->next)
            if (e->mesh) meshes.push_back({world, e->mesh});
}

void CollectMeshes(SceneNode* node, std::vector<MeshToPrepare>& meshes) {
    for (SceneNode* n = node; n; n = n->nextSibling) {
        // Hidden ones too: pooled copies are shown later.
        if (auto* object = dynamic_cast<MeshObject*>(n)) AddMeshes(*object, &object->world, meshes);
        // Siblings are walked in the loop and only children recurse, so the call depth follows the
        // depth of the tree, not its width.
        if (n->firstChild) CollectMeshes(n->firstChild, meshes);
    }
}

}  // namespace

void PrepareSceneDrawing(RenderDevice* device, Scene* scene, std::span<MeshObject* const> more) {
    if (!device || !scene) return;
    std::vector<MeshToPrepare> meshes;
    CollectMeshes(scene->firstChild, meshes);
    for (MeshObject* object : more)
        if (object) AddMeshes(*object, &object->world, meshes);
    PrepareMeshDrawing(device, scene, meshes);
}

void PrepareObjectDrawing(RenderDevice* device, Scene* scene, std::span<MeshObject* const> objects,
                          const Matrix4& world) {
    if (!device || !scene) return;
    std::vector<MeshToPrepare> meshes;
    for (MeshObject* object : objects)
        if (object) AddMeshes(*object, &world, meshes);
    PrepareMeshDrawing(device, scene, meshes);
}

namespace {

bool IsInside(const Mesh& mesh, const Polygon& p) {
    return std::all_of(p.corners, p.corners + p.cornerCount, [&](const MeshVertex* c) { return IsVertexOf(mesh, c); });
}

}  // namespace

// Picks a polygon per material in one pass, may add a coloured one, then copies the chosen
// polygons into a mesh sized for them. Null can also mean that the sample did not get the sizes it
// asked for.
std::unique_ptr<Mesh> SampleDrawingStates(const Mesh& mesh) {
    if (!mesh.vertices || mesh.vertexCount <= 0 || !mesh.polygons || mesh.polygonCount <= 0) return nullptr;
    // Per material, in order of first use: the polygon with the fewest corners, one whose
    // corners are all the mesh's own where there is one.
    struct Pick {
        const Material* material;
        int32_t polygon;
        bool inside;
    };
    std::vector<Pick> picks;
    int32_t coloured = -1;  // an opaque polygon drawn with a vertex colour
    for (int32_t i = 0; i < mesh.polygonCount; ++i) {
        const Polygon& p = mesh.polygons[i];
        // What passes here has the corners and both coordinate arrays that the copy below reads
        // without checking.
        if (!p.material || p.cornerCount < 3 || !p.corners || !p.uv || !p.uv2) continue;
        const bool inside = IsInside(mesh, p);
        const bool colour = inside && std::any_of(p.corners, p.corners + p.cornerCount,
                                                  [](const MeshVertex* c) { return HasVertexColour(*c); });
        if (inside && colour && coloured < 0 && !p.material->IsTransparent()) coloured = i;
        auto pick = std::find_if(picks.begin(), picks.end(), [&](const Pick& q) { return q.material == p.material; });
        if (pick == picks.end()) {
            picks.push_back({p.material, i, inside});
            continue;
        }
        const int32_t corners = mesh.polygons[pick->polygon].cornerCount;
        // An inside polygon beats an outside one whatever their corner counts: an inside quad
        // replaces an outside triangle, never the reverse. Between equals fewer corners win, and a
        // tie keeps the earlier.
        if ((inside && !pick->inside) || (inside == pick->inside && p.cornerCount < corners))
            *pick = {p.material, i, inside};
    }
    if (picks.empty()) return nullptr;
    std::vector<int32_t> chosen;
    bool colourChosen = false;
    for (const Pick& q : picks) {
        chosen.push_back(q.polygon);
        colourChosen = colourChosen || q.polygon == coloured;
    }
    if (coloured >= 0 && !colourChosen) {
        // Whether any corner of the opaque polygons drawn has a colour decides the vertex
        // records: one of the chosen may have a coloured corner already.
        bool any = false;
        for (int32_t i : chosen) {
            const Polygon& p = mesh.polygons[i];
            if (p.material->IsTransparent() || !IsInside(mesh, p)) continue;
            for (int32_t k = 0; k < p.cornerCount; ++k) any = any || HasVertexColour(*p.corners[k]);
        }
        // Its material already has a pick, so that material then appears twice in the sample.
        if (!any) chosen.push_back(coloured);
    }
    int32_t vertices = 0;
    for (int32_t i : chosen) vertices += mesh.polygons[i].cornerCount;
    auto sample = std::make_unique<Mesh>(vertices, int32_t(chosen.size()));
    if (sample->vertexCount != vertices || sample->polygonCount != int32_t(chosen.size())) return nullptr;
    MeshVertex* next = sample->vertices;
    for (size_t s = 0; s < chosen.size(); ++s) {
        const Polygon& from = mesh.polygons[chosen[s]];
        Polygon& to = sample->polygons[s];
        to.Resize(from.cornerCount);
        if (to.cornerCount != from.cornerCount) return nullptr;
        to.material = from.material;
        to.normal = from.normal;
        // A corner outside the mesh is drawn as none: null stays outside the sample too.
        const bool inside = IsInside(mesh, from);
        for (int32_t k = 0; k < from.cornerCount; ++k) {
            to.uv[k] = from.uv[k];
            to.uv2[k] = from.uv2[k];
            // The corners must point at the sample's own vertices, or a polygon inside the mesh
            // would count as outside the sample.
            if (inside) {
                *next = *from.corners[k];
                to.corners[k] = next;
            } else {
                to.corners[k] = nullptr;
            }
            // Steps for outside corners too, since the vertex count covers every chosen corner;
            // their slots stay unused.
            ++next;
        }
    }
    return sample;
}

void PrepareMeshDrawing(RenderDevice* device, Scene* scene, std::span<const MeshToPrepare> meshes) {
    if (!device || !scene) return;
    device->SetFog(&scene->fog);
    device->ambient = scene->ambient;
    // An eye far above everything, with a view depth too short to reach any of it.
    Matrix4 away;
    away.m[13] = 1e7f;
    device->SetViewMatrix(&away);
    device->SetPerspective(1.0f, 1.0f, 1e-6f, 1e-5f);
    device->ClearLights();
    for (const MeshToPrepare& m : meshes) {
        if (!m.world || !m.mesh) continue;
        const std::unique_ptr<Mesh> sample = SampleDrawingStates(*m.mesh);
        if (!sample) continue;
        device->SetWorldMatrix(m.world);
        device->DrawMesh(sample.get());
    }
    // Transparent polygons are drawn at a flush: draw them now, where they are not seen.
    device->Frame(FRAME_FLUSH);
}
