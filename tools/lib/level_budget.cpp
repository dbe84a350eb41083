/*
 * Estimates what a level model costs in welded vertices, polygons and collision nodes.
 * MeasureLevel treats each mesh by itself and sums the results, so a position shared by two meshes
 * counts once in each. For the nodes it copies the faces into plain triangles, which Divide sorts
 * recursively into up to eight cells until a group is small enough or splitting no longer helps.
 */
#include "tools/lib/level_budget.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace content {

namespace {

struct Poly {
    std::array<Vector3, 3> p;
    Vector3 Centroid() const {
        Vector3 c;
        c.x = (p[0].x + p[1].x + p[2].x) / 3;
        c.y = (p[0].y + p[1].y + p[2].y) / 3;
        c.z = (p[0].z + p[1].z + p[2].z) / 3;
        return c;
    }
};

// Starts inverted, so the first Add sets both corners.
struct Box {
    float mn[3] = {1e30f, 1e30f, 1e30f}, mx[3] = {-1e30f, -1e30f, -1e30f};
    void Add(const Vector3& v) {
        const float c[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i) {
            mn[i] = std::min(mn[i], c[i]);
            mx[i] = std::max(mx[i], c[i]);
        }
    }
};

Box BoundsOf(const std::vector<Poly>& polys) {
    Box b;
    for (const Poly& q : polys)
        for (const Vector3& v : q.p) b.Add(v);
    return b;
}

bool CornersMatch(const float* a, const float* b, float size) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a[i] / size - b[i] / size) > 0.05f) return false;
    return true;
}

// Returns the number of leaf nodes; a group that is not split counts as one, even above the limit.
size_t Divide(const std::vector<Poly>& polys, size_t limit, int depth) {
    if (polys.size() <= limit || depth > 24) return 1;
    Box object = BoundsOf(polys);
    Box widened = object;
    // A cell's upper bound is exclusive, so without this margin a centroid on the far side of the
    // box would fall into no cell.
    for (int i = 0; i < 3; ++i) {
        widened.mn[i] -= 0.01f;
        widened.mx[i] += 0.01f;
    }
    float e[3], longest = 0;
    for (int i = 0; i < 3; ++i) {
        e[i] = widened.mx[i] - widened.mn[i];
        longest = std::max(longest, e[i]);
    }
    float fraction[3];
    // An axis shorter than 0.4 of the longest stays whole: extents of 100, 30 and 100 give at most
    // four filled cells, as the other four lie outside the box.
    for (int i = 0; i < 3; ++i) fraction[i] = e[i] < 0.4f * longest ? 1.0f : 0.5f;
    std::array<std::vector<Poly>, 8> cells;
    for (const Poly& q : polys) {
        Vector3 c = q.Centroid();
        const float pc[3] = {c.x, c.y, c.z};
        for (int cell = 0; cell < 8; ++cell) {
            const int idx[3] = {cell & 1, (cell >> 1) & 1, (cell >> 2) & 1};
            bool in = true;
            for (int a = 0; a < 3 && in; ++a) {
                float lo = widened.mn[a] + e[a] * idx[a] * fraction[a];
                float hi = widened.mn[a] + e[a] * (idx[a] * fraction[a] + fraction[a]);
                in = lo <= pc[a] && pc[a] < hi;
            }
            if (in) {
                cells[cell].push_back(q);
                break;
            }
        }
    }
    float size = 0;
    for (int i = 0; i < 3; ++i) size += (object.mx[i] - object.mn[i]) * (object.mx[i] - object.mn[i]);
    size = std::sqrt(size);
    size_t total = 0, same = 0;
    for (const auto& c : cells) {
        if (c.empty()) continue;
        total += c.size();
        Box child = BoundsOf(c);
        if (size > 0 && CornersMatch(object.mn, child.mn, size) && CornersMatch(object.mx, child.mx, size))
            same += c.size();
    }
    // Children whose bounds nearly match the parent's show that the split gained little. If they
    // hold 45 percent of the polygons or more, say 50 of 100, the group stays one node.
    if (total == 0 || static_cast<float>(same) / total >= 0.45f) return 1;
    size_t nodes = 0;
    for (const auto& c : cells) {
        if (c.empty()) continue;
        nodes += c.size() > limit ? Divide(c, limit, depth + 1) : 1;
    }
    return nodes;
}

}  // namespace

size_t WeldedVertexCount(const ModelMesh& mesh, float grid, std::vector<int>* remap) {
    float inverse = 1.0f / grid;
    std::map<std::tuple<float, float, float>, int> index;
    if (remap) remap->assign(mesh.positions.size(), -1);
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        const Vector3& p = mesh.positions[i];
        // Truncation goes towards zero, so on a grid of 0.0001 both 0.00005 and -0.00005 land on
        // zero; the map treats 0 and -0 as equal keys.
        auto snap = [&](float v) { return grid * std::trunc(v * inverse); };
        auto key = std::make_tuple(snap(p.x), snap(p.y), snap(p.z));
        // A known key keeps its index; a new one gets the count so far, so indices run from 0
        // without gaps.
        auto it = index.emplace(key, static_cast<int>(index.size())).first;
        if (remap) (*remap)[i] = it->second;
    }
    return index.size();
}

LevelBudget MeasureLevel(const ContentModel& model) {
    LevelBudget budget;
    for (const ModelMesh& m : model.meshes) {
        budget.weldedVertices += WeldedVertexCount(m, 0.0001f);
        budget.polygons += m.faces.size();
        std::vector<Poly> polys;
        for (const ModelFace& f : m.faces) polys.push_back({{m.positions[f.a], m.positions[f.b], m.positions[f.c]}});
        if (polys.empty()) {
            budget.collisionNodes += 1;
            continue;
        }
        budget.collisionNodes += Divide(polys, 32, 0);
    }
    return budget;
}

}  // namespace content
