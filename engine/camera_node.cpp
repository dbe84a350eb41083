/*
 * Keeps a camera's viewing volume in step with its settings and can draw that volume for
 * debugging. Each setter stores its value and calls UpdateFrustum, which derives the planes, the
 * radius and the box anew, so code that writes a setting directly must call it too. Render works
 * from the distances and the field of view, not from the planes, and uses one material shared by
 * all cameras, which the constructor sets up.
 */
#include "engine/camera_node.h"

#include <cmath>
#include <new>

#include "engine/render_device.h"
#include "engine/vertex.h"

constinit Material frustum_material;
const Vector3 frustum_grey{0.1f, 0.1f, 0.1f};
const Vector3 frustum_red{1.0f, 0.1f, 0.1f};
const Vector3 frustum_green{0.1f, 1.0f, 0.1f};
namespace {
const Vector3 frustum_blue{0.1f, 0.1f, 1.0f};
}

FrustumPlanes::FrustumPlanes(int32_t n) {
    if (n <= 0) return;
    planes = new (std::nothrow) Plane[size_t(n)];
    spare = new (std::nothrow) Plane[size_t(n)];
    // Both arrays or neither: if one allocation fails the other is freed and count stays 0, so
    // loops up to count touch nothing.
    if (planes && spare) {
        count = n;
    } else {
        delete[] planes;
        delete[] spare;
        planes = spare = nullptr;
    }
}

FrustumPlanes::~FrustumPlanes() {
    delete[] planes;
    delete[] spare;
}

void FrustumPlanes::SetEnabled(int32_t value) {
    for (int32_t i = 0; i < count; ++i) planes[i].enabled = spare[i].enabled = value;
}

void FrustumPlanes::SetFlag(int32_t value) {
    for (int32_t i = 0; i < count; ++i) planes[i].flag = spare[i].flag = value;
}

CameraNode::CameraNode() {
    kind = NODE_CAMERA;
    flags |= NODEFLAG_HIDDEN;
    // The planes are made before the setters run, because each setter calls UpdateFrustum, which
    // fills planes only if they exist.
    frustum = new FrustumPlanes(6);
    SetPerspective(1);
    SetNear(1.0f);
    SetFar(1200.0f);
    SetFieldOfView(DEFAULT_FIELD_OF_VIEW);
    SetOrthoLeft(-100);
    SetOrthoRight(100);
    SetOrthoBound3(100);
    SetOrthoBound4(-100);

    frustum_material.SetShadeMode(SHADE_FRUSTUM);
    frustum_material.SetTransparency(1);
    frustum_material.SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    frustum_material.flags |= MATERIAL_TWO_SIDED;
    frustum_material.alpha = 0.2f;
}

CameraNode::~CameraNode() { delete frustum; }

void CameraNode::SetPerspective(int32_t flag) {
    perspective = flag;
    UpdateFrustum();
}

void CameraNode::SetNear(float n) {
    // Near is held between 0 and the present far distance, so the order of calls matters: with far
    // at 1200, SetNear(2000) stores 1200 and a later SetFar(3000) does not bring the 2000 back.
    nearDistance = n < 0 ? 0 : (n > farDistance ? farDistance : n);
    UpdateFrustum();
}

void CameraNode::SetFar(float f) {
    farDistance = f > nearDistance ? f : nearDistance;
    UpdateFrustum();
}

void CameraNode::SetOrthoLeft(float value) {
    orthoLeft = value;
    UpdateFrustum();
}

void CameraNode::SetOrthoRight(float value) {
    orthoRight = value;
    UpdateFrustum();
}

void CameraNode::SetOrthoBound3(float value) {
    orthoBound3 = value;
    UpdateFrustum();
}

void CameraNode::SetOrthoBound4(float value) {
    orthoBound4 = value;
    UpdateFrustum();
}

void CameraNode::SetFieldOfView(float v) {
    // Written so that a NaN becomes 0 as well.
    fieldOfView = v > 0 ? v : 0;
    UpdateFrustum();
}

void CameraNode::UpdateFrustum() {
    // The value is a cotangent, so its arctangent is 90 degrees less half the viewing angle; s is
    // then the cosine and c the sine of that half angle. With the value 1 both are 0.707, and the
    // point (-5, 0, 5) on the edge of view gives 0 against normals[0].
    float a = std::atan(fieldOfView);
    float s = std::sin(a), c = std::cos(a);
    Vector3 normals[6], points[6];
    if (perspective) {
        normals[0] = {s, 0, c};
        normals[1] = {-s, 0, c};
        normals[2] = {0, s, c};
        normals[3] = {0, -s, c};
    } else {
        normals[0] = {1, 0, 0};
        points[0] = {orthoLeft, 0, 0};
        normals[1] = {-1, 0, 0};
        points[1] = {orthoRight, 0, 0};
        normals[2] = {0, 1, 0};
        points[2] = {0, orthoBound3, 0};
        normals[3] = {0, -1, 0};
        points[3] = {0, orthoBound4, 0};
    }
    // Near and far face each other: with distances 1 and 1200 the planes get 1 and -1200, and a
    // point at z = 500 passes both, as 500 >= 1 and -500 >= -1200.
    normals[4] = {0, 0, 1};
    points[4] = {0, 0, nearDistance};
    normals[5] = {0, 0, -1};
    points[5] = {0, 0, farDistance};
    if (frustum) {
        for (int32_t i = 0; i < frustum->count && i < 6; ++i) {
            Plane& plane = frustum->planes[i];
            plane.normal = normals[i];
            plane.normal.Normalize();
            plane.distance = plane.normal.Dot(points[i]);
        }
    }
    if (perspective) {
        float w = farDistance / fieldOfView;
        // The radius reaches from the camera to a far corner: far 100 and field-of-view value 1
        // give w = 100 and a radius of about 173.2.
        radius = std::sqrt(w * w + w * w + farDistance * farDistance);
        boundsMin = {w, w, farDistance};
        boundsMax = {-w, -w, 0};
    } else {
        float rx = std::fmax(std::fabs(orthoLeft), std::fabs(orthoRight));
        float ry = std::fmax(std::fabs(orthoBound3), std::fabs(orthoBound4));
        radius = std::sqrt(rx * rx + ry * ry + farDistance * farDistance);
        boundsMin = {orthoLeft, orthoBound3, farDistance};
        boundsMax = {orthoRight, orthoBound4, nearDistance};
    }
}

int CameraNode::Render(RenderDevice* device, CameraNode* camera) {
    if (!device || camera == this) return 0;
    device->SetWorldMatrix(&world);
    DeviceRect view;
    device->GetViewport(&view);
    // A viewport without height counts as square, which avoids a division by zero.
    float aspect = view.height != 0 ? float(view.width) / float(view.height) : 1.0f;

    device->SetMaterial(DebugMaterial());
    float fx = farDistance / fieldOfView * aspect, fy = farDistance / fieldOfView;
    const Vector3 farCorners[4] = {
        {-fx, fy, farDistance}, {fx, fy, farDistance}, {fx, -fy, farDistance}, {-fx, -fy, farDistance}};
    Vertex line[2];
    line[0].SetColour(1, 1, 1);
    line[1].SetColour(1, 1, 1);
    for (const Vector3& corner : farCorners) {
        line[0].position = Vector3();
        line[1].position = corner;
        device->DrawLines(line, 2);
    }

    device->SetMaterial(&frustum_material);
    float nx = nearDistance / fieldOfView * aspect, ny = nearDistance / fieldOfView;
    const Vector3 nearCorners[4] = {
        {-nx, ny, nearDistance}, {nx, ny, nearDistance}, {nx, -ny, nearDistance}, {-nx, -ny, nearDistance}};
    const Vector3* colours[4] = {&frustum_grey, &frustum_red, &frustum_green, &frustum_blue};
    for (int face = 0; face < 4; ++face) {
        // Each side face spans two neighbouring corners; the remainder joins corner 3 to corner 0
        // again.
        int next = (face + 1) % 4;
        Vertex quad[4];
        quad[0].position = nearCorners[face];
        quad[1].position = nearCorners[next];
        quad[2].position = farCorners[next];
        quad[3].position = farCorners[face];
        for (Vertex& v : quad) v.SetColour(*colours[face], frustum_material.alpha);
        device->DrawPolygon(quad, 4);
    }
    return 1;
}
