// Building triangle meshes in the engine's space: faces given as corner loops with the side
// they face, boxes, prisms, wedges, cones, spheres and height fields, with planar texture
// coordinates in world units.
#pragma once
#include <functional>
#include <vector>

#include "engine/vector.h"
#include "tools/lib/content_model.h"

namespace content {

// Short forms of the engine's vector operations for the builders' arithmetic.
inline Vector3 V(float x, float y, float z) { return {x, y, z}; }
inline Vector3 operator+(const Vector3& a, const Vector3& b) { return a.Plus(b); }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return a.Minus(b); }
inline Vector3 operator*(const Vector3& a, float s) { return a.Scaled(s); }
inline float Dot(const Vector3& a, const Vector3& b) { return a.Dot(b); }
inline float Length(const Vector3& a) { return a.Length(); }
// Unit length; zero for a zero vector.
inline Vector3 Normalized(const Vector3& a) { return NormalizedVector(a); }
// The engine's face normal of corners a, b, c, unit length.
inline Vector3 FaceNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
    return NormalizedVector(TriangleNormal(a, b, c));
}

class MeshBuilder {
public:
    explicit MeshBuilder(ModelMesh& mesh) : mesh(mesh) {}

    // Texture coordinates follow world position: one texture repeat per `uvScale` units,
    // projected on the plane the face turns to most.
    void SetUvScale(float s) { uvScale = s; }
    void SetUvOffset(float u, float v) {
        uvOffsetU = u;
        uvOffsetV = v;
    }

    int Vertex(const Vector3& p, const TexCoord& uv);
    void Triangle(int a, int b, int c, int material);

    // A convex planar polygon whose front faces `facing`; corners in either order.
    void Face(std::vector<Vector3> corners, const Vector3& facing, int material);
    // The same with texture coordinates given per corner.
    void FaceUv(std::vector<Vector3> corners, std::vector<TexCoord> uvs, const Vector3& facing, int material);

    // An axis-aligned box; `outward` faces out (a solid), otherwise in (a room). Faces whose
    // bit is set in `skip` are left out: 1 -x, 2 +x, 4 -y (bottom), 8 +y (top), 16 -z, 32 +z.
    void Box(const Vector3& min, const Vector3& max, int material, bool outward = true, int skip = 0);
    // A box turned by `angle` radians about the vertical axis through its centre.
    void TurnedBox(const Vector3& centre, const Vector3& half, float angle, int material, int skip = 0);
    // A vertical prism of `sides` around a centre on the ground; radius may narrow to the top.
    void Prism(const Vector3& base, float radius, float topRadius, float height, int sides, int material, bool caps,
               float angle = 0);
    // A tapered tube along a bent spine (a trunk or a branch): one ring of `sides` at each
    // spine point, square to the spine, with its radius. The texture wraps `around` times round
    // the tube and runs along it in world units, so grain follows a tapering trunk unbroken.
    void Tube(const std::vector<Vector3>& spine, const std::vector<float>& radii, int sides, int material, float around,
              float angle = 0);
    // A cone or pyramid from a ring to a tip above it, with its underside.
    void Cone(const Vector3& base, float radius, float height, int sides, int material, bool underside = true);
    // An ellipsoid of `rings` x `segments`.
    void Ellipsoid(const Vector3& centre, const Vector3& radii, int rings, int segments, int material);
    // A ramp wedge rising along +direction (0: +x, 1: -x, 2: +z, 3: -z) from `low` height to
    // `high`, over the rectangle min..max on the ground plane (y of min is the bottom).
    void Ramp(const Vector3& min, const Vector3& max, float high, int direction, int material);
    // A gabled roof over a rectangle at height `eaves`, ridge along x when `alongX`.
    void GableRoof(const Vector3& min, const Vector3& max, float eaves, float ridge, bool alongX, int roofMaterial,
                   int gableMaterial, float overhang);
    // A grid of height samples over x0..x1, z0..z1, facing up.
    void HeightField(float x0, float z0, float x1, float z1, int cellsX, int cellsZ,
                     const std::function<float(float, float)>& height,
                     const std::function<int(float, float)>& material);

    // A flat shape (x, y pairs, any simple polygon) extruded along z from z0 to z1; the front
    // faces -z (toward a camera on the -z side), the back +z. Texture coordinates map the
    // shape's extent onto the whole texture.
    void Extrude(const std::vector<float>& xy, float z0, float z1, int material);
    // A ring: a circle of `segments` around the z axis swept by a circle of `tube` radius.
    void Torus(const Vector3& centre, float radius, float tube, int segments, int sides, int material);

    ModelMesh& Mesh() { return mesh; }

private:
    TexCoord PlanarUv(const Vector3& p, const Vector3& normal) const;
    ModelMesh& mesh;
    float uvScale = 128;
    float uvOffsetU = 0, uvOffsetV = 0;
};

}  // namespace content
