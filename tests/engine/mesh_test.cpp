#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "common/recording_device.h"
#include "engine/material.h"
#include "engine/mesh.h"

namespace {

// A mesh of triangles over its own vertex list.
Mesh* MakeMesh(const std::vector<Vector3>& positions, const std::vector<std::array<int, 3>>& triangles) {
    Mesh* mesh = new Mesh(int32_t(positions.size()), int32_t(triangles.size()));
    for (size_t i = 0; i < positions.size(); ++i) mesh->vertices[i].position = positions[i];
    for (size_t i = 0; i < triangles.size(); ++i)
        for (int c = 0; c < 3; ++c) mesh->polygons[i].corners[c] = mesh->vertices + triangles[i][c];
    return mesh;
}

TEST(Mesh, EmptyMesh) {
    Mesh mesh;
    EXPECT_EQ(mesh.flags, 3u);
    mesh.ComputeBounds();
    EXPECT_EQ(mesh.boundsMin.x, FLT_MAX);
    EXPECT_EQ(mesh.boundsMax.z, -FLT_MAX);
    EXPECT_EQ(mesh.radius, 0.0f);
    EXPECT_EQ(mesh.CollectMaterials(), nullptr);
    EXPECT_EQ(mesh.Weld(0.01f), 0);
    Mesh negative(-4, -1);
    EXPECT_EQ(negative.vertexCount, 0);
    EXPECT_EQ(negative.polygonCount, 0);
    static_assert(sizeof(MeshVertex) == 76);
}

TEST(Mesh, WeldMergesSharedEdgeAndKeepsFirstOccurrenceNumbering) {
    // Two triangles sharing the edge (1,0,0)-(0,1,0), each with its own copies.
    std::unique_ptr<Mesh> mesh(
        MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {3, 4, 5}}));
    mesh->vertices[3].uv = {0.75f, 0.25f};
    EXPECT_EQ(mesh->Weld(0.001f), 2);
    ASSERT_EQ(mesh->vertexCount, 4);
    const Polygon& second = mesh->polygons[1];
    EXPECT_EQ(mesh->IndexOf(second.corners[0]), 1) << "the group of (1,0,0) was numbered first by vertex 1";
    EXPECT_EQ(mesh->IndexOf(second.corners[1]), 3);
    EXPECT_EQ(mesh->IndexOf(second.corners[2]), 2);
    EXPECT_EQ(mesh->polygons[0].corners[1], second.corners[0]);
    // The merged vertex holds the fields of the last corner that referred to it.
    EXPECT_FLOAT_EQ(mesh->vertices[1].uv.u, 0.75f);
    // Normals were recomputed.
    EXPECT_FLOAT_EQ(mesh->vertices[0].normal.z, 1.0f);
}

TEST(Mesh, WeldSnapsTowardZero) {
    struct Case {
        float in, grid, out;
    } cases[] = {{-0.7f, 1.0f, 0.0f}, {1.7f, 1.0f, 1.0f}, {-1.7f, 1.0f, -1.0f}, {0.26f, 0.25f, 0.25f}};
    for (const Case& c : cases) {
        std::unique_ptr<Mesh> mesh(MakeMesh({{c.in, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}}));
        mesh->Weld(c.grid);
        EXPECT_FLOAT_EQ(mesh->vertices[0].position.x, c.out) << c.in;
    }
    // -0.7 and 0.3 both snap to zero and weld into one; -0 and +0 compare equal.
    std::unique_ptr<Mesh> mesh(MakeMesh({{-0.7f, 0, 0}, {0.3f, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    EXPECT_EQ(mesh->Weld(1.0f), 1);
}

TEST(Mesh, WeldSeedsUnusedGroupsSoBoundsStayTrue) {
    // Vertex 3 is used by no polygon; it must keep its own position, not a zeroed one.
    std::unique_ptr<Mesh> mesh(MakeMesh({{1, 1, 1}, {2, 1, 1}, {1, 2, 1}, {5, 5, 5}}, {{0, 1, 2}}));
    EXPECT_EQ(mesh->Weld(0.01f), 0);
    mesh->ComputeBounds();
    EXPECT_FLOAT_EQ(mesh->boundsMin.x, 1.0f);
    EXPECT_FLOAT_EQ(mesh->boundsMax.x, 5.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[3].position.y, 5.0f);
}

TEST(Mesh, NormalsBoundsCentreAndScale) {
    // A degenerate triangle contributes nothing to its vertices.
    std::unique_ptr<Mesh> mesh(
        MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 0, 0}, {3, 0, 0}}, {{0, 1, 2}, {0, 3, 4}}));
    mesh->ComputeNormals();
    EXPECT_EQ(mesh->polygons[1].normal, Vector3(0, 0, 0));
    EXPECT_EQ(mesh->polygons[0].normal, Vector3(0, 0, 1));
    EXPECT_EQ(mesh->vertices[0].normal, Vector3(0, 0, 1));
    EXPECT_EQ(mesh->vertices[4].normal, Vector3(0, 0, 0));

    mesh->ComputeBounds();
    EXPECT_FLOAT_EQ(mesh->radius, 3.0f) << "from the origin, not the box centre";
    mesh->Centre();
    EXPECT_FLOAT_EQ(mesh->vertices[0].position.x, -1.5f);
    EXPECT_FLOAT_EQ(mesh->vertices[0].position.y, -1.0f);
    mesh->Scale(2);
    EXPECT_FLOAT_EQ(mesh->vertices[4].position.x, 3.0f);
}

// The animation's one-go centring and bounds come out bit for bit as Centre then
// ComputeBounds, whatever the positions (a NaN coordinate, signed zeros about a zero
// centre, an infinity that leaves no finite centre, positions whose distance from the
// centre overflows), also when the box of the positions is handed in.
TEST(Mesh, CentreAndComputeBoundsIsCentreThenComputeBounds) {
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / 16777216.0f * 200 - 60;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        Mesh one(37, 1);
        for (int32_t i = 0; i < one.vertexCount; ++i) one.vertices[i].position = {next(), next() * 0.1f, next()};
        if (round == 3) one.vertices[5].position.y = std::nanf("");
        if (round == 4)  // about a centre of zero on every axis, its lowest a negative zero
            for (int32_t i = 0; i < one.vertexCount; ++i)
                one.vertices[i].position =
                    i % 3 == 0 ? Vector3(-0.0f, 0.0f, -0.0f) : Vector3(i % 2 ? 2.0f : -2.0f, 0.0f, -0.0f);
        if (round == 5) one.vertices[7].position.x = inf;
        if (round == 6) one.vertices[7].position.z = -inf, one.vertices[9].position.z = inf;
        if (round == 7) one.vertices[7].position.x = 3e38f, one.vertices[9].position.x = -1e38f;
        Mesh two(one), three(one);
        one.Centre();
        one.ComputeBounds();
        two.CentreAndComputeBounds();
        Vector3 low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (int32_t i = 0; i < three.vertexCount; ++i) WidenBox(three.vertices[i].position, low, high);
        three.CentreAndComputeBounds(low, high);
        for (const Mesh* m : {&two, &three}) {
            for (int32_t i = 0; i < one.vertexCount; ++i)
                EXPECT_EQ(std::memcmp(&one.vertices[i].position, &m->vertices[i].position, sizeof(Vector3)), 0) << i;
            EXPECT_EQ(std::memcmp(&one.boundsMin, &m->boundsMin, sizeof(Vector3)), 0);
            EXPECT_EQ(std::memcmp(&one.boundsMax, &m->boundsMax, sizeof(Vector3)), 0);
            EXPECT_EQ(std::memcmp(&one.radius, &m->radius, sizeof(float)), 0);
        }
    }
}

TEST(Polygon, FixTextureWrap) {
    struct Case {
        float in[3];
        int fix;
        float out[3];
    } cases[] = {
        {{0.05f, 0.95f, 0.9f}, 1, {1.05f, 0.95f, 0.9f}},
        {{0.1f, 0.5f, 0.8f}, 1, {0.1f, 0.5f, 0.8f}},      // range 0.7
        {{0.05f, 0.95f, 0.9f}, 0, {0.05f, 0.95f, 0.9f}},  // not asked
        {{-0.6f, 0.9f, 0.3f}, 1, {1.4f, 0.9f, 2.3f}},     // range 1.5: ceil 2
    };
    for (const Case& c : cases) {
        Polygon p;
        for (int i = 0; i < 3; ++i) {
            p.uv[i] = {c.in[i], c.in[i]};
            p.uv2[i] = {c.in[i], 0.5f};
        }
        p.FixTextureWrap(0, c.fix, 0);
        p.FixTextureWrap(1, 0, c.fix);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(p.uv[i].u, c.out[i]);
            EXPECT_FLOAT_EQ(p.uv[i].v, c.in[i]) << "v was not asked for in set 0";
            EXPECT_FLOAT_EQ(p.uv2[i].u, c.in[i]);
            EXPECT_FLOAT_EQ(p.uv2[i].v, 0.5f) << "range 0 in set 1";
        }
    }
}

TEST(Mesh, CopyKeepsCornerCountsAndPointsIntoTheCopy) {
    Mesh source(4, 2);
    for (int i = 0; i < 4; ++i) source.vertices[i].position = {float(i), 0, 0};
    source.polygons[0].Resize(4);
    Material material;
    for (int c = 0; c < 4; ++c) {
        source.polygons[0].corners[c] = source.vertices + (3 - c);
        source.polygons[0].uv[c] = {float(c), 0};
    }
    for (int c = 0; c < 3; ++c) source.polygons[1].corners[c] = source.vertices + c;
    source.polygons[0].material = &material;
    source.ComputeBounds();

    Mesh copy(source);
    ASSERT_EQ(copy.polygons[0].cornerCount, 4);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(copy.polygons[0].corners[c], copy.vertices + (3 - c));
        EXPECT_FLOAT_EQ(copy.polygons[0].uv[c].u, float(c));
    }
    EXPECT_EQ(copy.polygons[0].material, &material);
    EXPECT_EQ(copy.polygons[1].cornerCount, 3);
    EXPECT_FLOAT_EQ(copy.radius, 3.0f);
    EXPECT_EQ(copy.reserved, 0u);
}

TEST(Mesh, ATrianglesCornersLieInsideTheMeshsPolygonBlock) {
    // A level has tens of thousands of triangles: their corners come with the polygon array,
    // not as a heap block per polygon spread among everything else the load allocates.
    Mesh mesh(3, 1000);
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(mesh.polygons);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(mesh.polygons + mesh.polygonCount);
    for (int32_t i = 0; i < mesh.polygonCount; ++i) {
        const Polygon& p = mesh.polygons[i];
        ASSERT_EQ(p.cornerCount, 3);
        for (const void* part : {static_cast<const void*>(p.corners), static_cast<const void*>(p.uv),
                                 static_cast<const void*>(p.uv2 + 2)}) {
            const unsigned char* at = static_cast<const unsigned char*>(part);
            ASSERT_TRUE(at >= begin && at < end) << "polygon " << i;
        }
        EXPECT_EQ(p.corners[0], nullptr);
        EXPECT_FLOAT_EQ(p.uv2[2].v, 0.0f);
    }
}

// Resized, a polygon's corners, uv and uv2 are zero whatever it held before: kept in the
// polygon (up to 3 corners) or in a block of its own.
TEST(Polygon, ResizeZeroesTheCornersEveryTime) {
    MeshVertex vertex;
    for (int32_t count : {3, 2, 5}) {
        SCOPED_TRACE(testing::Message() << count << " corners");
        Polygon p;
        for (int round = 0; round < 2; ++round) {
            p.Resize(count);
            ASSERT_EQ(p.cornerCount, count);
            for (int32_t c = 0; c < count; ++c) {
                EXPECT_EQ(p.corners[c], nullptr) << "round " << round;
                EXPECT_EQ(p.uv[c].u, 0.0f);
                EXPECT_EQ(p.uv[c].v, 0.0f);
                EXPECT_EQ(p.uv2[c].u, 0.0f);
                EXPECT_EQ(p.uv2[c].v, 0.0f);
                p.corners[c] = &vertex;
                p.uv[c] = {1, 2};
                p.uv2[c] = {3, 4};
            }
        }
    }
}

// The mesh's own operations on what a device draws mark it changed, so that a device keeping
// what it made of the mesh makes it again.
TEST(Mesh, ItsOwnOperationsMarkItChanged) {
    struct Case {
        const char* what;
        void (*before)(Mesh&);
        void (*operation)(Mesh&);
    } cases[] = {
        {"ComputeNormals", nullptr, [](Mesh& m) { m.ComputeNormals(); }},
        {"ComputePolygonNormals", nullptr, [](Mesh& m) { m.ComputePolygonNormals(); }},
        {"RefreshPolygonNormals of some", [](Mesh& m) { m.PositionsChanged(); },
         [](Mesh& m) { m.RefreshPolygonNormals(0, 1); }},
        {"ComputeVertexNormals", [](Mesh& m) { m.ComputePolygonNormals(); }, [](Mesh& m) { m.ComputeVertexNormals(); }},
        {"PositionsChanged", nullptr, [](Mesh& m) { m.PositionsChanged(); }},
        {"Centre", nullptr, [](Mesh& m) { m.Centre(); }},
        {"CentreAndComputeBounds", nullptr, [](Mesh& m) { m.CentreAndComputeBounds(); }},
        {"Scale", nullptr, [](Mesh& m) { m.Scale(2); }},
        {"Weld", nullptr, [](Mesh& m) { m.Weld(0.5f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Mesh> mesh(
            MakeMesh({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 0, 0.1f}, {4, 4, 0}}, {{0, 1, 2}, {3, 4, 2}}));
        if (c.before) c.before(*mesh);
        const uint32_t changes = mesh->changes;
        c.operation(*mesh);
        EXPECT_NE(mesh->changes, changes);
    }
}

TEST(Polygon, SwapTradesCornersWhereverEachKeepsThem) {
    MeshVertex vertices[8];
    // Corner counts of the two polygons: kept in the polygon (3, 2), a block of its own (4, 5).
    const std::pair<int32_t, int32_t> cases[] = {{3, 3}, {3, 5}, {4, 3}, {4, 5}, {2, 3}};
    for (auto [countA, countB] : cases) {
        auto fill = [&vertices](Polygon& p, int32_t count, float base) {
            p.Resize(count);
            for (int32_t c = 0; c < count; ++c) {
                p.corners[c] = vertices + (int(base) + c) % 8;
                p.uv[c] = {base + float(c), 0};
                p.uv2[c] = {0, base - float(c)};
            }
            p.normal = {base, 0, 0};
        };
        auto expect = [&vertices](const Polygon& p, int32_t count, float base) {
            ASSERT_EQ(p.cornerCount, count);
            for (int32_t c = 0; c < count; ++c) {
                EXPECT_EQ(p.corners[c], vertices + (int(base) + c) % 8);
                EXPECT_FLOAT_EQ(p.uv[c].u, base + float(c));
                EXPECT_FLOAT_EQ(p.uv2[c].v, base - float(c));
            }
            EXPECT_FLOAT_EQ(p.normal.x, base);
        };
        Polygon a, b;
        fill(a, countA, 1);
        fill(b, countB, 5);
        a.Swap(b);
        SCOPED_TRACE(testing::Message() << countA << " and " << countB << " corners");
        expect(a, countB, 5);
        expect(b, countA, 1);
        // Each holds its own corners now: refilling one leaves the other as it was.
        fill(b, countA, 2);
        expect(a, countB, 5);
        b.Swap(a);
        expect(b, countB, 5);
        expect(a, countA, 2);
    }
}

TEST(Mesh, CollectMaterialsInOrderOfFirstUse) {
    Material a, b;
    Mesh mesh(3, 4);
    Material* uses[] = {&b, &a, &b, &a};
    for (int i = 0; i < 4; ++i) mesh.polygons[i].material = uses[i];
    Material** list = mesh.CollectMaterials();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], &b);
    EXPECT_EQ(list[1], &a);
    EXPECT_EQ(list[2], nullptr);
    delete[] list;
}

TEST(Mesh, DebugDrawings) {
    std::unique_ptr<Mesh> mesh(MakeMesh({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}}));
    mesh->ComputeNormals();
    EXPECT_FALSE(mesh->DrawFaceNormals(nullptr, {1, 1, 1}, 1));
    RecordingDevice device;
    EXPECT_TRUE(mesh->DrawFaceNormals(&device, {1, 1, 1}, 1));
    EXPECT_EQ(device.Calls("Begin 2").size(), 1u);
    EXPECT_EQ(device.Calls("Vertex end").size(), 1u);
    device.log.clear();
    EXPECT_TRUE(mesh->DrawVertexNormals(&device, {1, 1, 1}, 1));
    EXPECT_EQ(device.Calls("Begin 2").size(), 3u);
    EXPECT_EQ(device.Calls("SetMaterial").size(), 1u);
}

}  // namespace
