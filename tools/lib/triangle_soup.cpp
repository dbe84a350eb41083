/*
 * Collects triangles with unit normals, files them in a grid of square cells over the x-z plane
 * and answers ray queries from the cells around the ray. Add only extends the list; Finish builds
 * the grid from it, so Cast finds a triangle only once Finish has run after its Add. Grid cells
 * hold indices into the list, and a triangle is entered in each cell its bounding rectangle
 * touches.
 */
#include "tools/lib/triangle_soup.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace content {

namespace {
Vector3 Sub(const Vector3& a, const Vector3& b) {
    Vector3 r;
    r.x = a.x - b.x;
    r.y = a.y - b.y;
    r.z = a.z - b.z;
    return r;
}
Vector3 CrossOf(const Vector3& a, const Vector3& b) {
    Vector3 r;
    r.x = a.y * b.z - a.z * b.y;
    r.y = a.z * b.x - a.x * b.z;
    r.z = a.x * b.y - a.y * b.x;
    return r;
}
float DotOf(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

TriangleSoup::TriangleSoup(const ContentModel& model) {
    for (const ModelMesh& m : model.meshes)
        for (const ModelFace& f : m.faces) Add(m.positions[f.a], m.positions[f.b], m.positions[f.c]);
    Finish();
}

void TriangleSoup::Add(const Vector3& a, const Vector3& b, const Vector3& c) {
    // The order of the corners decides which side is the front: (0,0,0), (1,0,0), (0,0,1) gives
    // the normal (0,-1,0), facing down.
    Vector3 n = CrossOf(Sub(b, a), Sub(c, a));
    float l = std::sqrt(DotOf(n, n));
    // Triangles without area have no normal and are dropped, so Size can be smaller than the
    // number of Add calls.
    if (l <= 0) return;
    n.x /= l;
    n.y /= l;
    n.z /= l;
    triangles.push_back({a, b, c, n});
}

void TriangleSoup::Finish() {
    if (triangles.empty()) return;
    float maxX = -1e30f, maxZ = -1e30f;
    minX = minZ = 1e30f;
    for (const SoupTriangle& t : triangles)
        for (const Vector3* p : {&t.a, &t.b, &t.c}) {
            minX = std::min(minX, p->x);
            minZ = std::min(minZ, p->z);
            maxX = std::max(maxX, p->x);
            maxZ = std::max(maxZ, p->z);
        }
    // Cells grow with the level to limit their number: an extent of 9600 gives cells of 100, one
    // of 1000 stays at the minimum of 32. The + 1 below gives points on the far border a cell of
    // their own.
    cell = std::max(32.0f, std::max(maxX - minX, maxZ - minZ) / 96.0f);
    cellsX = static_cast<int>((maxX - minX) / cell) + 1;
    cellsZ = static_cast<int>((maxZ - minZ) / cell) + 1;
    grid.assign(static_cast<size_t>(cellsX) * cellsZ, {});
    for (size_t i = 0; i < triangles.size(); ++i) {
        const SoupTriangle& t = triangles[i];
        float x0 = std::min({t.a.x, t.b.x, t.c.x}), x1 = std::max({t.a.x, t.b.x, t.c.x});
        float z0 = std::min({t.a.z, t.b.z, t.c.z}), z1 = std::max({t.a.z, t.b.z, t.c.z});
        int i0 = static_cast<int>((x0 - minX) / cell), i1 = static_cast<int>((x1 - minX) / cell);
        int j0 = static_cast<int>((z0 - minZ) / cell), j1 = static_cast<int>((z1 - minZ) / cell);
        for (int j = j0; j <= j1; ++j)
            for (int k = i0; k <= i1; ++k) grid[static_cast<size_t>(j) * cellsX + k].push_back(static_cast<int>(i));
    }
}

bool TriangleSoup::Cast(const Vector3& origin, const Vector3& direction, float maxDistance, SoupHit& hit) const {
    if (grid.empty()) return false;
    // The cells the ray's ground shadow passes, visited once each.
    Vector3 end;
    end.x = origin.x + direction.x * maxDistance;
    end.z = origin.z + direction.z * maxDistance;
    float x0 = std::min(origin.x, end.x), x1 = std::max(origin.x, end.x);
    float z0 = std::min(origin.z, end.z), z1 = std::max(origin.z, end.z);
    // Covers the whole rectangle around the shadow, cut to the grid; a vertical ray needs a single
    // cell at most.
    int i0 = std::max(0, static_cast<int>(std::floor((x0 - minX) / cell))),
        i1 = std::min(cellsX - 1, static_cast<int>((x1 - minX) / cell));
    int j0 = std::max(0, static_cast<int>(std::floor((z0 - minZ) / cell))),
        j1 = std::min(cellsZ - 1, static_cast<int>((z1 - minZ) / cell));
    float best = maxDistance;
    bool found = false;
    std::vector<char> seen(triangles.size(), 0);
    for (int j = j0; j <= j1; ++j)
        for (int k = i0; k <= i1; ++k)
            for (int index : grid[static_cast<size_t>(j) * cellsX + k]) {
                if (seen[index]) continue;
                seen[index] = 1;
                const SoupTriangle& t = triangles[index];
                float dn = DotOf(direction, t.normal);
                // Skips triangles seen from behind or edge-on, which also keeps the division below
                // from dividing by zero.
                if (dn >= 0) continue;
                // Distance along the ray to the triangle's plane, in multiples of direction, so
                // direction must have unit length for real distances. From y = 10 straight down to
                // a floor at y = 0: (0 - 10) / -1 = 10.
                float d = (DotOf(t.normal, t.a) - DotOf(t.normal, origin)) / dn;
                if (d < 0 || d > best) continue;
                Vector3 p;
                p.x = origin.x + direction.x * d;
                p.y = origin.y + direction.y * d;
                p.z = origin.z + direction.z * d;
                // Inside when p lies on the inner side of all three edges.
                const Vector3* corners[3] = {&t.a, &t.b, &t.c};
                bool inside = true;
                for (int e = 0; e < 3 && inside; ++e) {
                    Vector3 edge = Sub(*corners[(e + 1) % 3], *corners[e]);
                    // The small tolerance lets a point on an edge shared by two triangles count as
                    // inside despite rounding, so rays do not slip between them.
                    if (DotOf(CrossOf(edge, Sub(p, *corners[e])), t.normal) < -1e-4f) inside = false;
                }
                if (!inside) continue;
                best = d;
                found = true;
                hit.distance = d;
                hit.point = p;
                hit.normal = t.normal;
            }
    return found;
}

}  // namespace content
