/*
 * Turns simple solids and surfaces into vertices and triangles appended to one model mesh, so
 * several shapes can be built into it one after another. Most shapes work out corner loops plus a
 * rough outward direction and hand them to Face or FaceUv, which settle the winding and cut the
 * loop into triangles. Face derives texture coordinates from position through PlanarUv, while
 * FaceUv takes them from the caller. HeightField goes straight to Vertex and Triangle, so it
 * shares vertices between cells and must get the winding right itself. The texture scale and
 * offset are shared state that has to be set before the shape that uses them, and the scale must
 * not be zero.
 */
#include "tools/content/mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace content {

// Positions and texture coordinates grow in step, so one index serves both. The result is the
// index of the new vertex, counted over the whole mesh and not per shape.
int MeshBuilder::Vertex(const Vector3& p, const TexCoord& uv) {
    mesh.positions.push_back(p);
    mesh.uvs.push_back(uv);
    return static_cast<int>(mesh.positions.size()) - 1;
}

// Takes the corners as they come: the indices are not checked, and their order decides which side
// is the front.
void MeshBuilder::Triangle(int a, int b, int c, int material) { mesh.faces.push_back({a, b, c, material}); }

// Drops the axis the normal leans on most and uses the other two as u and v. The sign and length
// of n do not matter, so callers may pass a facing that is not unit length. With a scale of 128, a
// floor point at x = 64 gets u = 0.5 before the offset.
TexCoord MeshBuilder::PlanarUv(const Vector3& p, const Vector3& n) const {
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    TexCoord t;
    // Ties go to the floor projection, so a 45 degree slope is textured from above.
    if (ay >= ax && ay >= az) {
        t.u = p.x / uvScale;
        t.v = p.z / uvScale;
    } else if (ax >= az) {
        t.u = p.z / uvScale;
        // Negated so that v falls as height rises on a wall.
        t.v = -p.y / uvScale;
    } else {
        t.u = p.x / uvScale;
        t.v = -p.y / uvScale;
    }
    // Added after the division, so the offset counts texture repeats and not world units.
    t.u += uvOffsetU;
    t.v += uvOffsetV;
    return t;
}

// All corners are projected along the one facing given, so the texture does not break within a
// face even if its corners are slightly out of plane.
void MeshBuilder::Face(std::vector<Vector3> corners, const Vector3& facing, int material) {
    std::vector<TexCoord> uvs;
    for (const Vector3& p : corners) uvs.push_back(PlanarUv(p, facing));
    FaceUv(std::move(corners), std::move(uvs), facing, material);
}

// Cuts the loop into a fan from its first corner: corners 0 1 2 3 give triangles 0 1 2 and 0 2 3.
// This is why the polygon has to be convex. There must be a texture coordinate for each corner.
// The vertices are new on each call, so neighbouring faces can carry different coordinates at a
// shared edge.
void MeshBuilder::FaceUv(std::vector<Vector3> corners, std::vector<TexCoord> uvs, const Vector3& facing, int material) {
    // Loops with no area to fill are dropped silently.
    if (corners.size() < 3) return;
    // Orientation by the polygon's area normal, so a slightly bent loop still faces right.
    Vector3 area = V(0, 0, 0);
    // The cross products of the fan add up to a vector along the normal, twice as long as the
    // polygon's area.
    for (size_t i = 1; i + 1 < corners.size(); ++i)
        area = area + Cross(corners[i] - corners[0], corners[i + 1] - corners[0]);
    // Only the sign counts, so facing may be rough. The loop (0,0,0), (1,0,0), (1,0,1), (0,0,1)
    // sums to (0,-2,0); with facing (0,1,0) the dot product is -2 and the loop is turned round. A
    // result of zero keeps the order given.
    if (Dot(area, facing) < 0) {
        std::reverse(corners.begin(), corners.end());
        // Reversed along with the corners so each coordinate stays with its own corner.
        std::reverse(uvs.begin(), uvs.end());
    }
    int first = Vertex(corners[0], uvs[0]);
    int previous = Vertex(corners[1], uvs[1]);
    for (size_t i = 2; i < corners.size(); ++i) {
        int next = Vertex(corners[i], uvs[i]);
        Triangle(first, previous, next, material);
        previous = next;
    }
}

// The facings are tied to the axes, so mn must be the low corner on each axis; swapped corners
// would turn those sides the wrong way.
void MeshBuilder::Box(const Vector3& mn, const Vector3& mx, int material, bool outward, int skip) {
    // Flips the facings alone. The corner loops are the same for a solid and a room, because Face
    // reverses them where needed.
    float s = outward ? 1.0f : -1.0f;
    if (!(skip & 1))
        Face({V(mn.x, mn.y, mn.z), V(mn.x, mn.y, mx.z), V(mn.x, mx.y, mx.z), V(mn.x, mx.y, mn.z)}, V(-s, 0, 0),
             material);
    if (!(skip & 2))
        Face({V(mx.x, mn.y, mn.z), V(mx.x, mn.y, mx.z), V(mx.x, mx.y, mx.z), V(mx.x, mx.y, mn.z)}, V(s, 0, 0),
             material);
    if (!(skip & 4))
        Face({V(mn.x, mn.y, mn.z), V(mx.x, mn.y, mn.z), V(mx.x, mn.y, mx.z), V(mn.x, mn.y, mx.z)}, V(0, -s, 0),
             material);
    if (!(skip & 8))
        Face({V(mn.x, mx.y, mn.z), V(mx.x, mx.y, mn.z), V(mx.x, mx.y, mx.z), V(mn.x, mx.y, mx.z)}, V(0, s, 0),
             material);
    if (!(skip & 16))
        Face({V(mn.x, mn.y, mn.z), V(mx.x, mn.y, mn.z), V(mx.x, mx.y, mn.z), V(mn.x, mx.y, mn.z)}, V(0, 0, -s),
             material);
    if (!(skip & 32))
        Face({V(mn.x, mn.y, mx.z), V(mx.x, mn.y, mx.z), V(mx.x, mx.y, mx.z), V(mn.x, mx.y, mx.z)}, V(0, 0, s),
             material);
}

// h holds half sizes, and the bits in skip name the sides of the box before it is turned.
void MeshBuilder::TurnedBox(const Vector3& c, const Vector3& h, float angle, int material, int skip) {
    float ca = std::cos(angle), sa = std::sin(angle);
    // Turns a local offset about the vertical axis and moves it to the centre. At a quarter turn,
    // local +x ends up along world +z and local +z along world -x.
    auto at = [&](float x, float y, float z) { return V(c.x + x * ca - z * sa, c.y + y, c.z + x * sa + z * ca); };
    // The box's own x and z axes after the turn, used as side facings; they must use the same
    // rotation as the corners.
    Vector3 ax = V(ca, 0, sa), az = V(-sa, 0, ca);
    if (!(skip & 1))
        Face({at(-h.x, -h.y, -h.z), at(-h.x, -h.y, h.z), at(-h.x, h.y, h.z), at(-h.x, h.y, -h.z)}, ax * -1, material);
    if (!(skip & 2))
        Face({at(h.x, -h.y, -h.z), at(h.x, -h.y, h.z), at(h.x, h.y, h.z), at(h.x, h.y, -h.z)}, ax, material);
    if (!(skip & 4))
        Face({at(-h.x, -h.y, -h.z), at(h.x, -h.y, -h.z), at(h.x, -h.y, h.z), at(-h.x, -h.y, h.z)}, V(0, -1, 0),
             material);
    if (!(skip & 8))
        Face({at(-h.x, h.y, -h.z), at(h.x, h.y, -h.z), at(h.x, h.y, h.z), at(-h.x, h.y, h.z)}, V(0, 1, 0), material);
    if (!(skip & 16))
        Face({at(-h.x, -h.y, -h.z), at(h.x, -h.y, -h.z), at(h.x, h.y, -h.z), at(-h.x, h.y, -h.z)}, az * -1, material);
    if (!(skip & 32))
        Face({at(-h.x, -h.y, h.z), at(h.x, -h.y, h.z), at(h.x, h.y, h.z), at(-h.x, h.y, h.z)}, az, material);
}

void MeshBuilder::Prism(const Vector3& base, float radius, float topRadius, float height, int sides, int material,
                        bool caps, float angle) {
    // Measured at the base, so a narrower top squeezes the texture instead of cutting it. With
    // radius 64 and a scale of 128 it goes round about 3.14 times.
    float circumference = 2 * 3.14159265f * radius;
    for (int i = 0; i < sides; ++i) {
        float a0 = angle + 2 * 3.14159265f * i / sides, a1 = angle + 2 * 3.14159265f * (i + 1) / sides;
        Vector3 b0 = base + V(std::cos(a0) * radius, 0, std::sin(a0) * radius);
        Vector3 b1 = base + V(std::cos(a1) * radius, 0, std::sin(a1) * radius);
        Vector3 t0 = base + V(std::cos(a0) * topRadius, height, std::sin(a0) * topRadius);
        Vector3 t1 = base + V(std::cos(a1) * topRadius, height, std::sin(a1) * topRadius);
        float u0 = circumference * i / sides / uvScale, u1 = circumference * (i + 1) / sides / uvScale;
        float vTop = -height / uvScale;
        // Points through the middle of the side and ignores any taper, which is enough for FaceUv
        // to choose the winding.
        Vector3 out = V(std::cos((a0 + a1) / 2), 0, std::sin((a0 + a1) / 2));
        FaceUv({b0, b1, t1, t0}, {{u0, 0}, {u1, 0}, {u1, vTop}, {u0, vTop}}, out, material);
    }
    // The caps repeat the angles of the sides, so their corners meet the side edges. They go
    // through Face and so follow world position and the texture offset, unlike the sides.
    if (caps) {
        std::vector<Vector3> top, bottom;
        for (int i = 0; i < sides; ++i) {
            float a = angle + 2 * 3.14159265f * i / sides;
            top.push_back(base + V(std::cos(a) * topRadius, height, std::sin(a) * topRadius));
            bottom.push_back(base + V(std::cos(a) * radius, 0, std::sin(a) * radius));
        }
        Face(top, V(0, 1, 0), material);
        Face(bottom, V(0, -1, 0), material);
    }
}

// Places a ring of points at each spine point, then joins neighbouring rings with triangles. The
// ends stay open. A spine with fewer than two points, or a different number of radii, adds
// nothing.
void MeshBuilder::Tube(const std::vector<Vector3>& spine, const std::vector<float>& radii, int sides, int material,
                       float around, float angle) {
    if (spine.size() < 2 || radii.size() != spine.size()) return;
    // A side vector kept from ring to ring, so the rings do not twist.
    Vector3 first = Normalized(spine[1] - spine[0]);
    // For a nearly vertical start the cross product with the up axis would shrink towards zero, so
    // the x axis is taken instead.
    Vector3 side = std::fabs(first.y) < 0.9f ? Normalized(Cross(first, V(0, 1, 0))) : V(1, 0, 0);
    std::vector<std::vector<Vector3>> rings;
    std::vector<float> along;
    float length = 0;
    for (size_t k = 0; k < spine.size(); ++k) {
        Vector3 dir = k + 1 < spine.size() ? spine[k + 1] - spine[k] : spine[k] - spine[k - 1];
        // An inner ring looks along the line between its two neighbours, which tilts it halfway
        // into the bend. For (0,0,0), (0,10,0), (10,10,0) the middle ring faces along (1,1,0). The
        // end rings have just one segment to follow.
        if (k > 0 && k + 1 < spine.size()) dir = spine[k + 1] - spine[k - 1];
        dir = Normalized(dir);
        // These two products take the previous side vector and remove its part along the new
        // direction, leaving side, up and dir square to each other. The neighbours of a ring must
        // not coincide: a zero direction would also zero side, and with it the rings that follow.
        Vector3 up = Normalized(Cross(side, dir));
        side = Normalized(Cross(dir, up));
        // Running length of the spine, so v carries on from one segment to the next whatever their
        // lengths.
        if (k > 0) length += Length(spine[k] - spine[k - 1]);
        along.push_back(length);
        std::vector<Vector3> ring;
        for (int i = 0; i < sides; ++i) {
            float a = angle + 2 * 3.14159265f * i / sides;
            ring.push_back(spine[k] + side * (std::cos(a) * radii[k]) + up * (std::sin(a) * radii[k]));
        }
        rings.push_back(ring);
    }
    for (size_t k = 0; k + 1 < rings.size(); ++k)
        for (int i = 0; i < sides; ++i) {
            // The ring index wraps to close the tube, but u1 below keeps counting: with around = 2
            // and 8 sides the last strip runs from 1.75 to 2, not back to 0.
            int j = (i + 1) % sides;
            float u0 = around * i / sides, u1 = around * (i + 1) / sides;
            float v0 = -along[k] / uvScale, v1 = -along[k + 1] / uvScale;
            Vector3 centre = (spine[k] + spine[k + 1]) * 0.5f;
            // Average of the strip's four corners; seen from the middle of the spine segment it
            // gives the outward direction for both triangles.
            Vector3 mid = (rings[k][i] + rings[k][j] + rings[k + 1][i] + rings[k + 1][j]) * 0.25f;
            // Each quad is two triangles, faced outward one by one: a bent tube's quads are
            // not quite planar.
            FaceUv({rings[k][i], rings[k][j], rings[k + 1][j]}, {{u0, v0}, {u1, v0}, {u1, v1}}, mid - centre, material);
            FaceUv({rings[k][i], rings[k + 1][j], rings[k + 1][i]}, {{u0, v0}, {u1, v1}, {u0, v1}}, mid - centre,
                   material);
        }
}

// The texture goes round twice and runs from v = 1 at the base to 0 at the tip, whatever the size
// of the cone or the texture scale.
void MeshBuilder::Cone(const Vector3& base, float radius, float height, int sides, int material, bool underside) {
    Vector3 tip = base + V(0, height, 0);
    for (int i = 0; i < sides; ++i) {
        float a0 = 2 * 3.14159265f * i / sides, a1 = 2 * 3.14159265f * (i + 1) / sides;
        Vector3 b0 = base + V(std::cos(a0) * radius, 0, std::sin(a0) * radius);
        Vector3 b1 = base + V(std::cos(a1) * radius, 0, std::sin(a1) * radius);
        // Tilted up by radius over height, as the slope is: radius 3 and height 6 give 0.5. The
        // lower limit of 1 keeps a flat cone from dividing by zero.
        Vector3 out = Normalized(V(std::cos((a0 + a1) / 2), radius / std::max(height, 1.0f), std::sin((a0 + a1) / 2)));
        FaceUv({b0, b1, tip},
               {{static_cast<float>(i) / sides * 2, 1},
                {static_cast<float>(i + 1) / sides * 2, 1},
                {(i + 0.5f) / sides * 2, 0}},
               out, material);
    }
    if (underside) {
        std::vector<Vector3> ring;
        for (int i = 0; i < sides; ++i) {
            float a = 2 * 3.14159265f * i / sides;
            ring.push_back(base + V(std::cos(a) * radius, 0, std::sin(a) * radius));
        }
        Face(ring, V(0, -1, 0), material);
    }
}

// Ring 0 is the top pole and the last ring the bottom one. It takes at least two rings, so that
// the top and bottom rows meet at a ring of real width.
void MeshBuilder::Ellipsoid(const Vector3& c, const Vector3& r, int rings, int segments, int material) {
    auto point = [&](int ring, int seg) {
        float phi = 3.14159265f * ring / rings, theta = 2 * 3.14159265f * seg / segments;
        return c + V(r.x * std::sin(phi) * std::cos(theta), r.y * std::cos(phi), r.z * std::sin(phi) * std::sin(theta));
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            Vector3 p00 = point(i, j), p01 = point(i, j + 1), p10 = point(i + 1, j), p11 = point(i + 1, j + 1);
            Vector3 mid = (p00 + p11) * 0.5f;
            Vector3 out = Normalized(mid - c);
            auto uv = [&](int ri, int sj) {
                TexCoord t;
                // The texture repeats three times round and one and a half times from pole to
                // pole, independent of size and texture scale.
                t.u = 3.0f * sj / segments;
                t.v = 1.5f * ri / rings;
                return t;
            };
            // At a pole two corners of the cell fall on the same point, so a single triangle is
            // made there. With 4 rings and 8 segments that is 8 + 8 triangles at the poles and 32
            // between them.
            if (i == 0)
                FaceUv({p00, p10, p11}, {uv(i, j), uv(i + 1, j), uv(i + 1, j + 1)}, out, material);
            else if (i == rings - 1)
                FaceUv({p00, p10, p01}, {uv(i, j), uv(i + 1, j), uv(i, j + 1)}, out, material);
            else
                FaceUv({p00, p10, p11, p01}, {uv(i, j), uv(i + 1, j), uv(i + 1, j + 1), uv(i, j + 1)}, out, material);
        }
}

// The low edge lies at mn.y, and mx.y is not used. The wedge gets no underside.
void MeshBuilder::Ramp(const Vector3& mn, const Vector3& mx, float high, int direction, int material) {
    float y0 = mn.y;
    // Corner heights by where they stand along the rising direction.
    auto h = [&](float x, float z) {
        switch (direction) {
            case 0: return x == mx.x ? high : y0;
            case 1: return x == mn.x ? high : y0;
            case 2: return z == mx.z ? high : y0;
            default: return z == mn.z ? high : y0;
        }
    };
    Vector3 a = V(mn.x, h(mn.x, mn.z), mn.z), b = V(mx.x, h(mx.x, mn.z), mn.z), c = V(mx.x, h(mx.x, mx.z), mx.z),
            d = V(mn.x, h(mn.x, mx.z), mx.z);
    Face({a, b, c, d}, V(0, 1, 0), material);
    // Sides: triangles or quads down to the ground, facing out.
    auto side = [&](const Vector3& p, const Vector3& q, const Vector3& out) {
        std::vector<Vector3> loop = {V(p.x, y0, p.z), V(q.x, y0, q.z)};
        if (q.y > y0 + 0.01f) loop.push_back(q);
        if (p.y > y0 + 0.01f) loop.push_back(p);
        if (loop.size() >= 3) Face(loop, out, material);
    };
    side(a, b, V(0, 0, -1));
    side(b, c, V(1, 0, 0));
    side(c, d, V(0, 0, 1));
    side(d, a, V(-1, 0, 0));
}

// The heights come from eaves and ridge; the y values of mn and mx are not used. The slopes reach
// out by the overhang while the gable walls stay on the rectangle. The eaves height holds at the
// outer edge, so overhang flattens the slope: a rise of 40 over a half width of 50 runs over 60
// with an overhang of 10.
void MeshBuilder::GableRoof(const Vector3& mn, const Vector3& mx, float eaves, float ridge, bool alongX,
                            int roofMaterial, int gableMaterial, float overhang) {
    float x0 = mn.x - overhang, x1 = mx.x + overhang, z0 = mn.z - overhang, z1 = mx.z + overhang;
    if (alongX) {
        float zc = (mn.z + mx.z) / 2;
        // The facing is the slope's own normal, run and rise swapped, so PlanarUv textures a
        // shallow roof from above and one steeper than 45 degrees from the side.
        Face({V(x0, eaves, z0), V(x1, eaves, z0), V(x1, ridge, zc), V(x0, ridge, zc)}, V(0, zc - z0, -(ridge - eaves)),
             roofMaterial);
        Face({V(x0, eaves, z1), V(x1, eaves, z1), V(x1, ridge, zc), V(x0, ridge, zc)}, V(0, z1 - zc, ridge - eaves),
             roofMaterial);
        Face({V(mn.x, eaves, mn.z), V(mn.x, eaves, mx.z), V(mn.x, ridge, zc)}, V(-1, 0, 0), gableMaterial);
        Face({V(mx.x, eaves, mn.z), V(mx.x, eaves, mx.z), V(mx.x, ridge, zc)}, V(1, 0, 0), gableMaterial);
        // Closes the roof from below at eaves height, overhang included.
        Face({V(x0, eaves, z0), V(x1, eaves, z0), V(x1, eaves, z1), V(x0, eaves, z1)}, V(0, -1, 0), roofMaterial);
    } else {
        // The same roof with x and z exchanged.
        float xc = (mn.x + mx.x) / 2;
        Face({V(x0, eaves, z0), V(x0, eaves, z1), V(xc, ridge, z1), V(xc, ridge, z0)}, V(-(ridge - eaves), xc - x0, 0),
             roofMaterial);
        Face({V(x1, eaves, z0), V(x1, eaves, z1), V(xc, ridge, z1), V(xc, ridge, z0)}, V(ridge - eaves, x1 - xc, 0),
             roofMaterial);
        Face({V(mn.x, eaves, mn.z), V(mx.x, eaves, mn.z), V(xc, ridge, mn.z)}, V(0, 0, -1), gableMaterial);
        Face({V(mn.x, eaves, mx.z), V(mx.x, eaves, mx.z), V(xc, ridge, mx.z)}, V(0, 0, 1), gableMaterial);
        Face({V(x0, eaves, z0), V(x1, eaves, z0), V(x1, eaves, z1), V(x0, eaves, z1)}, V(0, -1, 0), roofMaterial);
    }
}

// Expects x0 < x1, z0 < z1 and at least one cell each way; the triangles go in without an
// orientation check and face up just for that order. height is asked once per grid point, but
// material several times for the same place, so it should give the same answer each time.
void MeshBuilder::HeightField(float x0, float z0, float x1, float z1, int cellsX, int cellsZ,
                              const std::function<float(float, float)>& height,
                              const std::function<int(float, float)>& material) {
    // The mesh may already hold vertices, so grid indices start from here.
    int base = static_cast<int>(mesh.positions.size());
    for (int j = 0; j <= cellsZ; ++j)
        for (int i = 0; i <= cellsX; ++i) {
            float x = x0 + (x1 - x0) * i / cellsX, z = z0 + (z1 - z0) * j / cellsZ;
            TexCoord t;
            t.u = x / uvScale + uvOffsetU;
            t.v = z / uvScale + uvOffsetV;
            Vertex(V(x, height(x, z), z), t);
        }
    // Rows run along x and have one more point than cells: with cellsX = 4, at(2, 1) is base + 7.
    auto at = [&](int i, int j) { return base + j * (cellsX + 1) + i; };
    for (int j = 0; j < cellsZ; ++j)
        for (int i = 0; i < cellsX; ++i) {
            int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            auto mat = [&](int v) { return material(mesh.positions[v].x, mesh.positions[v].z); };
            auto centre = [&](int p, int q, int r) {
                return material((mesh.positions[p].x + mesh.positions[q].x + mesh.positions[r].x) / 3,
                                (mesh.positions[p].z + mesh.positions[q].z + mesh.positions[r].z) / 3);
            };
            int ma = mat(a), mb = mat(b), mc = mat(c), md = mat(d);
            // Only the corners are compared, so a patch lying wholly inside one cell does not
            // show.
            if (ma == mb && mb == mc && mc == md) {
                // (a, d, c) and (a, c, b) face up: z grows from a to d, x from a to b.
                Triangle(a, d, c, ma);
                Triangle(a, c, b, ma);
                continue;
            }
            // Where two surfaces meet, each triangle takes the surface at its centre and the
            // cell is cut along the diagonal that agrees best with its corners, so the edge of
            // a patch runs in diagonals instead of stair steps.
            int t1 = centre(a, d, c), t2 = centre(a, c, b), t3 = centre(a, d, b), t4 = centre(b, d, c);
            // Each sum counts, out of six, the triangle corners whose surface matches the one at
            // the triangle's centre. Say a, b and d are 1 and c is 2, with t3 = 1 and the other
            // centres 2: first is 2 and second is 4, so the cell is cut from b to d. A tie keeps
            // the a to c cut.
            int first = (ma == t1) + (md == t1) + (mc == t1) + (ma == t2) + (mc == t2) + (mb == t2);
            int second = (ma == t3) + (md == t3) + (mb == t3) + (mb == t4) + (md == t4) + (mc == t4);
            if (first >= second) {
                Triangle(a, d, c, t1);
                Triangle(a, c, b, t2);
            } else {
                Triangle(a, d, b, t3);
                Triangle(b, d, c, t4);
            }
        }
}

}  // namespace content

namespace content {

namespace {

// Ear clipping of a simple polygon given as x, y pairs; answers corner index triples with the
// polygon's own winding.
std::vector<int> Triangulate(const std::vector<float>& xy) {
    // Cuts off one corner at a time until three are left, so n corners give n - 2 triangles when
    // it runs to the end. For a unit square from (0,0) anticlockwise it answers 3 0 1 and 1 2 3.
    int n = static_cast<int>(xy.size() / 2);
    std::vector<int> index(n);
    for (int i = 0; i < n; ++i) index[i] = i;
    double area = 0;
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        area += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
    }
    // The sum is twice the signed area, positive for an anticlockwise loop. Multiplying by sign
    // lets the tests below serve both windings.
    float sign = area > 0 ? 1.0f : -1.0f;
    auto px = [&](int i) { return xy[2 * i]; };
    auto py = [&](int i) { return xy[2 * i + 1]; };
    auto cross = [&](int a, int b, int c) {
        return (px(b) - px(a)) * (py(c) - py(a)) - (py(b) - py(a)) * (px(c) - px(a));
    };
    std::vector<int> out;
    int guard = 0;
    while (index.size() > 3 && guard++ < 10000) {
        bool clipped = false;
        int m = static_cast<int>(index.size());
        for (int k = 0; k < m; ++k) {
            int a = index[(k + m - 1) % m], b = index[k], c = index[(k + 1) % m];
            // Skips corners that bend inward or lie on a straight line, as neither can be cut off
            // as an ear.
            if (cross(a, b, c) * sign <= 1e-6f) continue;
            bool inside = false;
            for (int q : index) {
                if (q == a || q == b || q == c) continue;
                // A corner lying exactly on the edge of the candidate counts as inside, so that
                // ear is passed over.
                if (cross(a, b, q) * sign >= 0 && cross(b, c, q) * sign >= 0 && cross(c, a, q) * sign >= 0) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            out.insert(out.end(), {a, b, c});
            // The neighbours have changed and m is out of date, so the search starts again from
            // the first remaining corner.
            index.erase(index.begin() + k);
            clipped = true;
            break;
        }
        // With no ear left to cut, another pass would find the same, so the triangles made so far
        // are returned.
        if (!clipped) break;
    }
    if (index.size() == 3) out.insert(out.end(), {index[0], index[1], index[2]});
    return out;
}

}  // namespace

// Needs at least one point, as the first pair is read at once, and z0 below z1 for the front and
// back to face away from each other.
void MeshBuilder::Extrude(const std::vector<float>& xy, float z0, float z1, int material) {
    size_t n = xy.size() / 2;
    float minX = xy[0], maxX = xy[0], minY = xy[1], maxY = xy[1];
    for (size_t i = 0; i < n; ++i) {
        minX = std::min(minX, xy[2 * i]);
        maxX = std::max(maxX, xy[2 * i]);
        minY = std::min(minY, xy[2 * i + 1]);
        maxY = std::max(maxY, xy[2 * i + 1]);
    }
    auto uvOf = [&](float x, float y) {
        TexCoord t;
        // Spreads the shape's extent over 0 to 1: with x from 10 to 30, x = 15 gets u = 0.25. The
        // small minimum avoids dividing by zero when the shape has no width.
        t.u = (x - minX) / std::max(1e-3f, maxX - minX);
        t.v = 1 - (y - minY) / std::max(1e-3f, maxY - minY);
        return t;
    };
    std::vector<int> tris = Triangulate(xy);
    for (size_t k = 0; k + 2 < tris.size(); k += 3) {
        std::vector<Vector3> front, back;
        std::vector<TexCoord> uvs;
        for (int c = 0; c < 3; ++c) {
            int i = tris[k + c];
            front.push_back(V(xy[2 * i], xy[2 * i + 1], z0));
            back.push_back(V(xy[2 * i], xy[2 * i + 1], z1));
            uvs.push_back(uvOf(xy[2 * i], xy[2 * i + 1]));
        }
        FaceUv(front, uvs, V(0, 0, -1), material);
        // The back reuses the front's coordinates, so seen from behind the picture is mirrored.
        FaceUv(back, uvs, V(0, 0, 1), material);
    }
    // Sides, each facing away from the shape.
    double area = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        area += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
    }
    float outward = area > 0 ? 1.0f : -1.0f;
    float along = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        float dx = xy[2 * j] - xy[2 * i], dy = xy[2 * j + 1] - xy[2 * i + 1];
        float len = std::hypot(dx, dy);
        // The edge turned a quarter to the right, which is outside for an anticlockwise loop; the
        // sign corrects a clockwise one. The bottom edge of a square, (1,0), gives (0,-1).
        Vector3 out = V(dy * outward, -dx * outward, 0);
        // u carries on round the outline, one repeat per 40 units of edge, while v stays in a
        // narrow strip whatever the depth.
        float u0 = along / 40.0f, u1 = (along + len) / 40.0f;
        along += len;
        FaceUv({V(xy[2 * i], xy[2 * i + 1], z0), V(xy[2 * j], xy[2 * j + 1], z0), V(xy[2 * j], xy[2 * j + 1], z1),
                V(xy[2 * i], xy[2 * i + 1], z1)},
               {{u0, 0}, {u1, 0}, {u1, 0.2f}, {u0, 0.2f}}, out, material);
    }
}

void MeshBuilder::Torus(const Vector3& c, float radius, float tube, int segments, int sides, int material) {
    auto point = [&](int i, int j) {
        float a = 2 * 3.14159265f * i / segments, b = 2 * 3.14159265f * j / sides;
        // Distance from the z axis: radius 10 with tube 2 swings between 12 on the outer side and
        // 8 on the inner.
        float r = radius + tube * std::cos(b);
        return c + V(r * std::cos(a), r * std::sin(a), tube * std::sin(b));
    };
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            Vector3 p00 = point(i, j), p10 = point(i + 1, j), p11 = point(i + 1, j + 1), p01 = point(i, j + 1);
            float a = 2 * 3.14159265f * (i + 0.5f) / segments;
            // The facing is taken from the middle of the tube and not from c, because the inner
            // half of the tube has to face towards the axis.
            Vector3 ringCentre = c + V(radius * std::cos(a), radius * std::sin(a), 0);
            Vector3 out = Normalized((p00 + p11) * 0.5f - ringCentre);
            TexCoord t00, t10, t11, t01;
            t00.u = static_cast<float>(i) / segments;
            t00.v = static_cast<float>(j) / sides;
            // Runs on to 1 at the last segment instead of wrapping to 0; the closing cells have
            // vertices of their own, so this does not disturb the first ones.
            t10.u = static_cast<float>(i + 1) / segments;
            t10.v = t00.v;
            t11.u = t10.u;
            t11.v = static_cast<float>(j + 1) / sides;
            t01.u = t00.u;
            t01.v = t11.v;
            FaceUv({p00, p10, p11, p01}, {t00, t10, t11, t01}, out, material);
        }
}

}  // namespace content
