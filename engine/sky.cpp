/*
 * Builds a textured dome and an optional cloud layer copied from it, and draws both in a small
 * scene of their own. Build lays out the meshes once and keeps undisplaced copies; each visible
 * Render first lets Sway work out new x and z from those copies. The free functions manage the
 * single sky: CreateSky hangs it in sky_scene together with sky_camera, UploadSky hands its
 * textures to a device, and RenderSky copies the game camera's view settings before it updates,
 * collects and renders. Without a sky, UploadSky, PrepareSkyDrawing and RenderSky do nothing.
 */
#include "engine/sky.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>
#include <vector>

#include "engine/mesh_object.h"
#include "engine/render_device.h"
#include "engine/texture.h"

Sky* sky = nullptr;
// The scene and the camera last as long as the program and serve one sky after another. The camera
// is defined second, so at exit it is destroyed before the scene it may still hang in.
Scene sky_scene;
CameraNode sky_camera;

namespace {
constexpr uint32_t SIDE_TEXTURE_FLAGS = 13;
constexpr uint32_t LAYER1_TEXTURE_FLAGS = 1;
constexpr uint32_t LAYER2_TEXTURE_FLAGS = 0;
constexpr float SKY_WELD_GRID = 0.00001f;
constexpr float SWAY_PER_HEIGHT = 0.01f;
constexpr float SWAY_MAX_WEIGHT = 0.5f;

// The u values belong to corners and not to vertices because each ring closes on itself: the
// vertex in column 0 needs u = 0 in the first segment but u = 1 in the last.
struct DomeTriangle {
    int32_t corner[3];
    float u[3];
};

// A layer half without its picture would be drawn with blend 0/0, a black band above the
// horizon (the device draws both faces), so its polygons go. The vertices stay: the sway
// moves layer and dome vertices by the same index.
void DropUntexturedLayerPolygons(Mesh& layer, const Material materials[2], const char* const files[2]) {
    int32_t kept = 0;
    for (int32_t p = 0; p < layer.polygonCount; ++p) {
        Polygon& from = layer.polygons[p];
        // The address of the material tells which half a polygon belongs to, so the layer
        // materials must have been assigned before this runs.
        bool textured = (from.material == &materials[0] && files[0]) || (from.material == &materials[1] && files[1]);
        if (!textured) continue;
        // Swapping closes the gaps and keeps the order of the kept polygons. With upper, lower,
        // upper and only the first file given, index 2 changes places with index 1 and the count
        // becomes 2.
        if (p != kept) {
            Polygon& to = layer.polygons[kept];
            to.Swap(from);
        }
        ++kept;
    }
    // The array keeps its length for delete[]; only the count shrinks.
    layer.polygonCount = kept;
}
}  // namespace

Sky::Sky(const char* side1, const char* side2, const char* side3, const char* side4, const char* layer1,
         const char* layer2, float upperScale_, float lowerScale_, float upperSwaySpeed_, float upperSwayAmplitude_,
         float lowerSwaySpeed_, float lowerSwayAmplitude_, float heightOffset_)
    : upperScale(upperScale_),
      lowerScale(lowerScale_),
      upperSwaySpeed(upperSwaySpeed_),
      upperSwayAmplitude(upperSwayAmplitude_),
      lowerSwaySpeed(lowerSwaySpeed_),
      lowerSwayAmplitude(lowerSwayAmplitude_),
      heightOffset(heightOffset_) {
    kind = NODE_MESH;
    const char* files[6] = {side1, side2, side3, side4, layer1, layer2};
    // Build reads the two scales and the height offset, which the initialiser list has set by now.
    Build(SKY_RADIUS, SKY_SEGMENTS, SKY_RINGS, files);
}

Sky::~Sky() { Release(); }

// Runs at the start of each Build as well as in the destructor, so the pointers are nulled to make
// a second pass harmless. The materials still point at the deleted textures afterwards; Build
// replaces them at once.
void Sky::Release() {
    delete domeMesh;
    delete domeBase;
    delete layerMesh;
    delete layerBase;
    domeMesh = domeBase = layerMesh = layerBase = nullptr;
    for (Texture*& t : sideTextures) {
        delete t;
        t = nullptr;
    }
    for (Texture*& t : layerTextures) {
        delete t;
        t = nullptr;
    }
}

// Starts from a true sphere, then sets triangles, texture coordinates and materials, then
// squashes, welds and computes normals, copies the layer from the finished dome and adds the
// height offset last. Keep that order: several steps read heights that a later one changes. When
// it returns false, domeMesh is null, which Render, Sway and UpdateBounds check for.
bool Sky::Build(float r, int32_t segments, int32_t rings, const char* const files[6]) {
    Release();
    for (Material& m : sideMaterials) {
        m = Material();
        m.SetColour(1, 1, 1);
        m.SetBlend(BLEND_ONE, BLEND_ZERO);
        m.SetShadeMode(0);
    }
    for (Material& m : layerMaterials) {
        m = Material();
        m.SetColour(1, 1, 1);
        m.alpha = 0;
        m.SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
        m.SetTransparency(2);
        m.SetShadeMode(0);
    }
    for (int i = 0; i < 4; ++i) {
        if (!files[i]) continue;
        sideTextures[i] = new Texture(files[i], PIXEL_RGB565, SIDE_TEXTURE_FLAGS);
        sideMaterials[i].texture = sideTextures[i];
        sideMaterials[i].SetShadeMode(0);
    }
    for (int i = 0; i < 2; ++i) {
        if (files[4 + i]) {
            layerTextures[i] =
                new Texture(files[4 + i], PIXEL_RGB565, i == 0 ? LAYER1_TEXTURE_FLAGS : LAYER2_TEXTURE_FLAGS);
            layerMaterials[i].texture = layerTextures[i];
            layerMaterials[i].SetShadeMode(0);
        } else {
            layerMaterials[i].SetBlend(BLEND_ZERO, BLEND_ZERO);
            layerMaterials[i].SetTransparency(0);
        }
    }

    const int32_t R = segments, S = rings;
    if (R < 3 || S < 3) return false;
    const bool upperSides = files[0] && files[1], lowerSides = files[2] && files[3];

    // Rings from the top down, a row of R vertices each, then the two poles.
    const int32_t vertexCount = (S - 1) * R + 2;
    // With 8 segments and 8 rings there are 7 rows of 8 vertices and 2 poles, 58 in all, so the
    // top pole is index 56 and the bottom one 57.
    const int32_t top = vertexCount - 2, bottom = vertexCount - 1;
    std::vector<Vector3> position(static_cast<size_t>(vertexCount));
    const double pi = std::numbers::pi;
    for (int32_t k = 1; k < S; ++k) {
        // The angle runs down from the top pole. With 8 rings, k = 4 gives pi / 2, so one row lies
        // on the horizon and no triangle crosses it.
        double phi = pi * k / S;
        for (int32_t j = 0; j < R; ++j) {
            double theta = 2 * pi * j / R;
            position[size_t((k - 1) * R + j)] =
                Vector3(float(r * std::sin(phi) * std::sin(theta)), float(r * std::cos(phi)),
                        float(r * std::sin(phi) * std::cos(theta)));
        }
    }
    position[size_t(top)] = {0, r, 0};
    position[size_t(bottom)] = {0, -r, 0};
    auto at = [R](int32_t row, int32_t column) { return row * R + column; };

    // Only the hemispheres whose two side pictures are given get polygons.
    std::vector<DomeTriangle> kept;
    // Room for both halves of each quad and for the two caps: with 8 x 8 that is 6 bands of 16
    // triangles plus 16 in the caps, 112.
    kept.reserve(size_t((S - 1) * R * 2));
    // The mean height of the corners decides the hemisphere, so a triangle with an edge on the
    // horizon goes to the side its third corner is on. The layer is copied from the dome later and
    // therefore lacks the same polygons.
    auto offer = [&](DomeTriangle t) {
        float mean = 0;
        for (int32_t c : t.corner) mean += (c >= 0 && c < vertexCount) ? position[size_t(c)].y : 0;
        mean /= 3;
        if ((upperSides && mean > 0) || (lowerSides && mean < 0)) kept.push_back(t);
    };
    const float fR = float(R);
    for (int32_t i = 0; i + 2 < S; ++i)
        for (int32_t j = 1; j <= R; ++j) {
            // The column wraps but u does not: for j = 8 of 8 the corners use columns 0 and 7 with
            // u = 1 and 0.875.
            int32_t a = j % R, b = j - 1;
            float ua = float(j) / fR, ub = float(j - 1) / fR;
            offer({{at(i + 1, a), at(i, a), at(i, b)}, {ua, ua, ub}});
            offer({{at(i, b), at(i + 1, b), at(i + 1, a)}, {ub, ub, ua}});
        }
    for (int32_t j = 0; j < R; ++j) {
        int32_t next = (j + 1) % R;
        float uj = float(j) / fR, un = float(j + 1) / fR;
        offer({{top, at(0, j), at(0, next)}, {uj, uj, un}});
        offer({{at(S - 2, next), at(S - 2, j), bottom}, {un, uj, uj}});
    }

    Mesh* dome = new Mesh(vertexCount, int32_t(kept.size()));
    // A mesh that did not get the counts asked for is thrown away before domeMesh is set, so the
    // loops below can rely on both counts.
    if (dome->vertexCount != vertexCount || dome->polygonCount != int32_t(kept.size())) {
        delete dome;
        return false;
    }
    domeMesh = dome;
    for (int32_t v = 0; v < vertexCount; ++v) dome->vertices[v].position = position[size_t(v)];
    for (int32_t p = 0; p < dome->polygonCount; ++p) {
        Polygon& polygon = dome->polygons[p];
        for (int k = 0; k < 3; ++k) {
            int32_t index = kept[size_t(p)].corner[k];
            // A bad index is reported and replaced by vertex 0, which keeps the corner pointer
            // inside the array.
            if (index < 0 || index >= vertexCount) {
                std::printf("ACHTUNG! Index: %d / %d, P: %d / %d\n", index, vertexCount, p, dome->polygonCount);
                index = 0;
            }
            polygon.corners[k] = &dome->vertices[index];
            polygon.uv[k] = {kept[size_t(p)].u[k], 0};
            polygon.uv2[k] = {0, 0};
        }
    }

    // Texture coordinates and side materials, from the unsquashed heights: each segment
    // carries one whole side picture, alternating around the horizon.
    for (int32_t p = 0; p < dome->polygonCount; ++p) {
        Polygon& polygon = dome->polygons[p];
        float meanU = 0, meanLatitude = 0;
        for (int k = 0; k < 3; ++k) {
            const Vector3& c = polygon.corners[k]->position;
            // The factor matches the 8 segments the constructor asks for, so u grows by 1 per
            // segment. v is 0 at the top pole, 1 at the horizon and 2 at the bottom pole.
            polygon.uv[k].u *= 8;
            polygon.uv[k].v = (r - c.y) / r;
            meanU += polygon.uv[k].u;
            float distance = c.Length();
            // Latitude as a fraction: 0 at the bottom pole, 0.5 on the horizon, 1 at the top. The
            // distance test avoids a division by zero.
            meanLatitude += float(std::asin(distance > 0 ? c.y / distance : 0) / pi + 0.5);
        }
        meanU /= 3;
        meanLatitude /= 3;
        // Even and odd segments take different pictures. Corners with u of 0, 1 and 1 average 0.67
        // and get material 0 above the horizon or 2 below; in the next segment 1, 2 and 2 average
        // 1.67 and get 1 or 3.
        float f = std::fmod(meanU, 2.0f);
        bool first = f > 0 && f < 1;
        polygon.material = &sideMaterials[meanLatitude > 0.5f ? (first ? 0 : 1) : (first ? 2 : 3)];
    }

    // The coordinates are already fixed, so the picture is squeezed with the dome: an upper scale
    // of 0.5 brings the pole from 100 down to 50 while its v stays 0.
    for (int32_t v = 0; v < vertexCount; ++v) {
        float& y = dome->vertices[v].position.y;
        if (y > 0)
            y *= upperScale;
        else if (y < 0)
            y *= lowerScale;
    }

    // Each polygon uses its picture's 0 .. 1 range, the lower hemisphere too.
    for (int32_t p = 0; p < dome->polygonCount; ++p) {
        TexCoord* uv = dome->polygons[p].uv;
        // Corners with u of 2 and 3 become 0 and 1. This has to follow the choice of material,
        // which needs the u that still counts segments.
        float low = std::fmin(uv[0].u, std::fmin(uv[1].u, uv[2].u));
        float meanV = (uv[0].v + uv[1].v + uv[2].v) / 3;
        for (int k = 0; k < 3; ++k) {
            uv[k].u -= low;
            if (meanV > 1) uv[k].v -= 1;
        }
    }

    // Welding comes before the copies are made because Sway pairs the vertices of dome, base and
    // layer by index. From here on the loops take the vertex count from the mesh, not from the
    // layout above.
    dome->Weld(SKY_WELD_GRID);
    dome->ComputeNormals();
    // Copies the dome's bounds into the node, which needs domeMesh to be set. Called during
    // construction, it still reaches Sky's own Update.
    Update();
    // Seen from inside.
    for (int32_t v = 0; v < dome->vertexCount; ++v) dome->vertices[v].normal = dome->vertices[v].normal.Negated();
    for (int32_t p = 0; p < dome->polygonCount; ++p) dome->polygons[p].normal = dome->polygons[p].normal.Negated();

    domeBase = new Mesh(*dome);
    if (files[4] || files[5]) {
        layerMesh = new Mesh(*dome);
        for (int32_t v = 0; v < layerMesh->vertexCount; ++v) {
            MeshVertex& vertex = layerMesh->vertices[v];
            // The dome's height, read before the layer is flattened. With r = 100 a height of 7
            // gives alpha 0.2, and from 17.5 on it stays at 0.5, so the clouds fade out toward the
            // horizon.
            float height = vertex.position.y;
            vertex.position.x *= 0.8f;
            vertex.position.z *= 0.8f;
            vertex.position.y *= height > 0 ? 0.5f : 0.9f;
            vertex.alpha = std::fmin(std::fabs(height) / (0.35f * r), 0.5f);
        }
        for (int32_t p = 0; p < layerMesh->polygonCount; ++p) {
            Polygon& polygon = layerMesh->polygons[p];
            float meanHeight = 0;
            for (int32_t k = 0; k < polygon.cornerCount; ++k) meanHeight += polygon.corners[k]->position.y;
            meanHeight /= float(polygon.cornerCount);
            int which = meanHeight >= 0 ? 0 : 1;
            polygon.material = &layerMaterials[which];
            for (int32_t k = 0; k < polygon.cornerCount; ++k) {
                const Vector3& c = polygon.corners[k]->position;
                // Projects the picture vertically instead of wrapping it round: with r = 100, x =
                // 40 gives u = 0.8.
                polygon.uv[k] = {2 * c.x / r, 2 * c.z / r};
                // Stretched near the horizon, where the layer is seen edge on.
                if (c.y > -1 && c.y < 1) {
                    polygon.uv[k].u *= 1.5f;
                    polygon.uv[k].v *= 1.5f;
                }
            }
        }
        DropUntexturedLayerPolygons(*layerMesh, layerMaterials, files + 4);
        layerBase = new Mesh(*layerMesh);
    }

    // Added after the base copies are taken; Sway subtracts it again to find the height over the
    // horizon.
    for (int32_t v = 0; v < dome->vertexCount; ++v) dome->vertices[v].position.y += heightOffset;
    if (layerMesh)
        for (int32_t v = 0; v < layerMesh->vertexCount; ++v) layerMesh->vertices[v].position.y += heightOffset;
    dome->Changed();
    if (layerMesh) layerMesh->Changed();
    return true;
}

void Sky::Upload(RenderDevice* device) {
    for (Texture* t : sideTextures)
        if (t) t->Upload(device);
    for (Texture* t : layerTextures)
        if (t) t->Upload(device);
}

int Sky::UpdateBounds() {
    if (domeMesh) CopyMeshBounds(*this, *domeMesh);
    return 1;
}

// Moves each vertex on a horizontal circle around its base position, with one speed and amplitude
// per hemisphere. A hemisphere whose speed or amplitude is 0 stays at its base, and when both are
// idle the meshes are not touched.
void Sky::Sway() {
    bool upper = upperSwaySpeed != 0 && upperSwayAmplitude != 0;
    bool lower = lowerSwaySpeed != 0 && lowerSwayAmplitude != 0;
    if (!(upper || lower) || !domeMesh || !domeBase) return;
    float upperAngle = layerTime * upperSwaySpeed, lowerAngle = layerTime * lowerSwaySpeed;
    bool layered = layerMesh && layerBase;
    for (int32_t v = 0; v < domeMesh->vertexCount && v < domeBase->vertexCount; ++v) {
        // Only x and z are ever swayed, so y minus the offset remains a valid height from frame to
        // frame.
        float h = domeMesh->vertices[v].position.y - heightOffset;
        float dx = 0, dz = 0;
        if (h < 0 && lower) {
            // With amplitude 4, a vertex at height -30 circles with radius 1.2, and from -50 down
            // with radius 2. On the horizon the weight is 0, so the two hemispheres do not tear
            // apart.
            float w = std::fmin(-SWAY_PER_HEIGHT * h, SWAY_MAX_WEIGHT);
            dx = std::sin(lowerAngle) * lowerSwayAmplitude * w;
            dz = std::cos(lowerAngle) * lowerSwayAmplitude * w;
        } else if (h > 0 && upper) {
            float w = std::fmin(SWAY_PER_HEIGHT * h, SWAY_MAX_WEIGHT);
            dx = std::sin(upperAngle) * upperSwayAmplitude * w;
            dz = std::cos(upperAngle) * upperSwayAmplitude * w;
        }
        // Base plus offset, not a running sum, so rounding errors cannot build up over time.
        domeMesh->vertices[v].position.x = domeBase->vertices[v].position.x + dx;
        domeMesh->vertices[v].position.z = domeBase->vertices[v].position.z + dz;
        if (layered && v < layerMesh->vertexCount && v < layerBase->vertexCount) {
            layerMesh->vertices[v].position.x = layerBase->vertices[v].position.x + dx;
            layerMesh->vertices[v].position.z = layerBase->vertices[v].position.z + dz;
        }
    }
    domeMesh->Changed();
    if (layered) layerMesh->Changed();
}

// Returns 0 only without a device or camera; a hidden sky or one without a mesh counts as success.
int Sky::Render(RenderDevice* device, CameraNode* camera) {
    if (!device || !camera) return 0;
    if (drawMode == DRAW_HIDDEN) return 1;
    device->SetWorldMatrix(&world);
    Sway();
    if (scene) ++scene->renderedCount;
    if (!domeMesh) return 1;
    if (drawMode == DRAW_SOLID) {
        device->DrawMesh(domeMesh);
        if (layerMesh) {
            // The translucent layer blends with what is already behind it, so the dome goes first
            // and the flush separates the two draws.
            device->Frame(FRAME_FLUSH);
            device->DrawMesh(layerMesh);
        }
    } else if (drawMode == DRAW_WIREFRAME) {
        DrawMeshOutline(device, *domeMesh);
    }
    // The bits that both the scene and the node have set.
    DrawNodeDebug(device, *this, domeMesh, (scene ? scene->debugMask : 0) & debugFlags);
    return 1;
}

void CreateSky(const char* side1, const char* side2, const char* side3, const char* side4, const char* layer1,
               const char* layer2, float upperScale, float lowerScale, float upperSwaySpeed, float upperSwayAmplitude,
               float lowerSwaySpeed, float lowerSwayAmplitude, float heightOffset) {
    // One sky at a time: a second would stay hanging in the scene, drawn and never freed.
    DestroySky();
    sky = new Sky(side1, side2, side3, side4, layer1, layer2, upperScale, lowerScale, upperSwaySpeed,
                  upperSwayAmplitude, lowerSwaySpeed, lowerSwayAmplitude, heightOffset);
    sky_camera.Attach(&sky_scene);
    sky->Attach(&sky_scene);
    // The planes enclose the dome, whose radius is 100, as seen from the origin.
    sky_camera.SetNear(0.0001f);
    sky_camera.SetFar(1000);
}

// Takes both nodes out of sky_scene but frees only the sky; the camera is a static object. Nulling
// the pointer lets this be called again or without a sky.
void DestroySky() {
    if (!sky) return;
    sky_camera.Detach();
    sky->Detach();
    delete sky;
    sky = nullptr;
}

void UploadSky(RenderDevice* device) {
    if (sky) sky->Upload(device);
}

void PrepareSkyDrawing(RenderDevice* device) {
    if (!sky || !device) return;
    device->SetState(STATE_BACKDROP, 0);
    // Brings sky->world up to date before its address is handed on. The second mesh is null when
    // no layer file was given.
    sky_scene.Update();
    const MeshToPrepare meshes[] = {{&sky->world, sky->domeMesh}, {&sky->world, sky->layerMesh}};
    PrepareMeshDrawing(device, &sky_scene, meshes);
    device->SetState(STATE_BACKDROP, 1);
}

void RenderSky(RenderDevice* device, CameraNode* gameCamera, float time) {
    if (!sky || !gameCamera) return;
    // Slows the clock for Sway: a time of 500 becomes 5, which at a sway speed of 0.2 is an angle
    // of 1 radian.
    sky->layerTime = time * 0.01f;
    sky_camera.rotation = gameCamera->rotation;
    sky_camera.SetFieldOfView(gameCamera->fieldOfView);
    sky_camera.position = {0, 0, 0};
    if (device) device->SetState(STATE_BACKDROP, 0);
    // The camera settings must be in place before the update turns them into matrices, and the
    // lists must be rebuilt before Render walks them.
    sky_scene.Update();
    sky_scene.CollectVisible(&sky_camera);
    sky_scene.Render(device, &sky_camera);
    if (device) {
        device->Frame(FRAME_FLUSH);
        device->SetState(STATE_BACKDROP, 1);
    }
}
