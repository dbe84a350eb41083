/*
 * Flies 3D models through a shared scene by turning a moving 2D point into a position on a camera
 * ray. The constructor loads and prepares a model and parks it; StartFlight arms the flight, and
 * Render then moves the object and refreshes its reflection coordinates without drawing it.
 * Drawing happens in RenderIcons for the whole scene, so that call belongs after the Render calls
 * of a frame. The ray globals hold just the latest result and are overwritten by each
 * ComputeIconRay call.
 */
#include "menulib/icon_3d.h"

#include <cmath>
#include <cstdio>

#include "engine/material.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/render_device.h"
#include "engine/texture.h"
#include "menulib/flight_curve.h"

// One place for the shared scene so that it is built before the camera and light that hang
// in it, and taken down after them.
Scene icon_scene;
CameraNode icon_camera;
LightNode icon_light;
Vector3 icon_ray_origin;
Vector3 icon_ray_direction;

Icon3D::Icon3D(const char* modelFile, const char* textureFolder, Texture* env) : environment(env) {
    icon_scene.rotation = IdentityMatrix();
    icon_camera.Attach(&icon_scene);
    icon_camera.SetFar(8000);
    icon_camera.rotation = IdentityMatrix();
    icon_light.Attach(&icon_scene);
    icon_light.position = {-100, 200, -50};
    icon_light.SetIntensity(1.0f);
    icon_light.SetRange(16000);
    icon_light.SetInnerRange(1000);

    model = new ObjectSet3DS(modelFile, textureFolder);
    MeshObject* object = model->loadError ? nullptr : model->GetMeshObject(0);
    // Returning here leaves status at 1, which turns SetSpin, Render and Upload away; the
    // destructor still frees the model.
    if (!object || !object->mesh) return;
    object->Attach(&icon_scene);
    // Welding has to precede ComputeVertexNormals, which sums over the polygons sharing a vertex:
    // separate vertices at one position would each keep a normal of their own and show a hard
    // edge.
    object->mesh->Weld(0.0001f);
    if (Material** materials = object->mesh->CollectMaterials()) {
        for (Material** m = materials; *m; ++m) {
            Material* mat = *m;
            if (!mat->texture) continue;
            // The reflection goes in the second texture because Render has ApplyEnvironmentMap
            // write texture set 1.
            mat->texture2 = environment;
            mat->textureMode = 2;
            mat->alpha = 1.0f;
            mat->SetShadeMode(2);
            mat->SetTransparency(0);
            mat->SetBlend(BLEND_ONE, BLEND_ZERO);
            mat->SetColour(1, 1, 1);
        }
        delete[] materials;
    }
    ComputeVertexNormals(object);
    // Parked out of sight until the first flight frame.
    object->position = {-9999999.0f, -100000000.0f, -9999999.0f};
    status = 0;
}

Icon3D::~Icon3D() {
    if (!model) return;
    // The object hangs in the shared scene, so it is detached first; otherwise the scene would be
    // left with a pointer to freed memory.
    if (MeshObject* object = model->loadError ? nullptr : model->GetMeshObject(0)) object->Detach();
    model->DeleteContents();
    delete model;
}

// After Release the model is null while status is still 0; the null returned here is what stops
// SetSpin and makes Render skip the placing.
MeshObject* Icon3D::GetObject() const { return model ? model->GetMeshObject(0) : nullptr; }

void Icon3D::StartFlight(int32_t delay, const Vector3& from, const Vector3& to) {
    progress = 0;
    startTime = MenuNow() + delay;
    SetFlightPoints(path, from, to);
    flying = 1;
}

void Icon3D::SetSpin(float angle) {
    if (status != 0) return;
    MeshObject* object = GetObject();
    if (!object) return;
    object->rotation = MatrixProduct(RotationMatrix(0, angle, 0), RotationMatrix(0.1f * std::sin(1.723333f * angle), 0,
                                                                                 0.1f * std::sin(1.815125f * angle)));
}

void Icon3D::FadeOut(int32_t, int32_t delay) { fadeOutTime = MenuNow() + delay; }

void Icon3D::Render(RenderDevice* device) {
    if (status != 0) {
        std::puts("Tried to exec Icon3D Render with error");
        return;
    }
    hit = HitRect{};
    int32_t now = MenuNow();
    MeshObject* object = GetObject();
    if (progress >= 0 && flying && now - startTime > 0) {
        AdvanceFlight(progress, startTime, rate, now);
        if (progress > 1) progress = 1;
        SetCurveBasis(progress);
        float x, y;
        EvalFlight(path, &x, &y);
        float d = std::hypot(x - centreX, y - centreY) / ((centreX + centreY) / 2);
        float size = (startScale + (endScale - startScale) * progress) * pulse * fade;
        float f2 = fade * fade;
        float X = (x + d * wobbleX - centreX) * f2 + centreX;
        float Y = (y + d * wobbleY - centreY) * f2 + centreY;
        hit = HitRect{X, Y, X, Y};
        // At the very end of a fade-out the size is 0: the icon stays where it was last
        // placed (small and far) rather than at an infinite distance.
        if (device && object && size > 0 && std::isfinite(size)) {
            DeviceRect viewport;
            device->GetViewport(&viewport);
            ComputeIconRay(viewport, &icon_camera, X, Y);
            Vector3 direction = icon_ray_direction;
            if (!direction.IsZero()) direction = NormalizedVector(direction);
            // The apparent size falls with distance: size 5 puts the icon 80 units from the
            // camera, size 1 at 400 and, halfway through a fade, size 0.5 at 800.
            object->position = icon_ray_origin.Plus(direction.Scaled(400.0f / size));
            ApplyEnvironmentMap(object->rotation, object->position, object, &icon_camera, 1, 0);
        }
    }
    StepFadeOut(*this, now);
}

void Icon3D::Upload(RenderDevice* device) {
    if (status == 0 && model && model->textureLibrary) model->textureLibrary->UploadAll(device);
}

void Icon3D::Release(RenderDevice* device) {
    if (!device || !device->textureManager || !model) return;
    if (!model->loadError)
        if (MeshObject* object = model->GetMeshObject(0)) object->Detach();
    model->DeleteContents();
    delete model;
    model = nullptr;
}

int RenderIcons(RenderDevice* device) {
    // Update comes first so that collecting and drawing work with the positions the icons' Render
    // calls have just set.
    icon_scene.Update();
    icon_scene.CollectVisible(&icon_camera);
    return icon_scene.Render(device, &icon_camera);
}

void SetIconLight(float level) { icon_scene.ambient = {level * 0.4f, level * 0.35f, level * 0.3f}; }

// In a 640 by 480 viewport the point (320, 240) becomes (0, 0, 240 * fieldOfView) and (0, 0)
// becomes (-320, 240, 240 * fieldOfView): y is flipped because screen rows grow downwards.
// fieldOfView acts as a plain factor here, not as an angle.
Vector3 ScreenToView(const DeviceRect& viewport, const CameraNode* camera, float sx, float sy) {
    float w = float(viewport.width), h = float(viewport.height);
    return {sx - w / 2, -(sy - h / 2), camera->fieldOfView * h / 2};
}

void ComputeIconRay(const DeviceRect& viewport, const CameraNode* camera, float sx, float sy) {
    Vector3 view = ScreenToView(viewport, camera, sx, sy);
    icon_ray_origin = camera->world.Translation();
    icon_ray_direction = RotatedVector(view, camera->world);
}

namespace {
Vector3 UnitOrZero(const Vector3& v) { return v.IsZero() ? Vector3{} : NormalizedVector(v); }
}  // namespace

// Weighting by angle keeps the way a face is split from tilting the result: two triangles that
// meet at a corner with 45 degrees each add as much as one quad with 90. The polygon normals must
// already be set.
void ComputeVertexNormals(MeshObject* object) {
    if (!object || !object->mesh) return;
    Mesh& mesh = *object->mesh;
    for (int32_t i = 0; i < mesh.vertexCount; ++i) mesh.vertices[i].normal = {};
    for (int32_t p = 0; p < mesh.polygonCount; ++p) {
        Polygon& poly = mesh.polygons[p];
        const int32_t n = poly.cornerCount;
        for (int32_t i = 0; i < n; ++i) {
            MeshVertex* v = poly.corners[i];
            // Adding n before the modulo keeps the index from going negative: corner 0 of 4 gets
            // neighbour 3.
            MeshVertex* a = poly.corners[(i + n - 1) % n];
            MeshVertex* b = poly.corners[(i + 1) % n];
            if (!v || !a || !b) continue;
            Vector3 e1 = UnitOrZero(a->position.Minus(v->position));
            Vector3 e2 = UnitOrZero(b->position.Minus(v->position));
            // Rounding can put the dot of two unit vectors just past 1, where acos has no value.
            float dot = std::fmax(-1.0f, std::fmin(1.0f, e1.Dot(e2)));
            float angle = std::acos(dot);
            v->normal = v->normal.Plus(poly.normal.Scaled(angle));
        }
    }
    for (int32_t i = 0; i < mesh.vertexCount; ++i) mesh.vertices[i].normal.Normalize();
    mesh.Changed();
}

void ApplyEnvironmentMap(const Matrix4& rotation, const Vector3& position, MeshObject* object, const CameraNode* camera,
                         int32_t set, float vOffset) {
    if (!object || !object->mesh || !camera) return;
    Mesh& mesh = *object->mesh;
    Matrix4 cameraTransposed = TransposeRotation(camera->rotation);
    Matrix4 normalMatrix = rotation;
    normalMatrix.Multiply(cameraTransposed);
    // Vertices go through the object's rotation and position, then into camera space: first the
    // camera's position is taken away, then its rotation is undone. Swapping those two would give
    // a wrong viewing direction.
    Matrix4 positionMatrix = rotation;
    positionMatrix.Multiply(TranslationMatrixOf(position));
    positionMatrix.Multiply(TranslationMatrixOf(camera->position.Negated()));
    positionMatrix.Multiply(InverseRotation(camera->rotation));
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
        MeshVertex& v = mesh.vertices[i];
        Vector3 n = RotatedVector(v.normal, normalMatrix);
        Vector3 d = v.position.Transformed(positionMatrix);
        d.Normalize();
        // A normal component is moved from around 0 to around 0.5 and bent by the viewing
        // direction: n.x = 0.5 gives 0.75 with d.x = 0 and 0.7 with d.x = 0.2. So even a flat face
        // shows a reflection that changes across it.
        v.uv2 = {(n.x * (1 - d.x) + 1) / 2, (n.y * (1 - d.y) + 1) / 2};
    }
    for (int32_t p = 0; p < mesh.polygonCount; ++p) {
        Polygon& poly = mesh.polygons[p];
        TexCoord* target = set == 0 ? poly.uv : poly.uv2;
        if (!target) continue;
        for (int32_t c = 0; c < poly.cornerCount; ++c)
            if (MeshVertex* v = poly.corners[c]) target[c] = {v->uv2.u, v->uv2.v + vOffset};
    }
    mesh.Changed();
}
