// Level preparation as the map loader runs it: weld, bake the vertex lighting, divide the
// meshes. Measured against reading the same level from its 3DS file in the same run, and
// the bake's shadow tests per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/mesh_division.h"
#include "engine/object_set.h"
#include "engine/prelight.h"
#include "tools/lib/model_3ds_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

// A grid of quads between corner a and the two edge vectors, as triangles facing along
// du x dv, or the other way with `flip`.
void AddGrid(Model3ds::Mesh& mesh, Vector3 a, Vector3 du, Vector3 dv, int cellsU, int cellsV, bool flip) {
    uint16_t base = uint16_t(mesh.vertices.size());
    for (int i = 0; i <= cellsU; ++i)
        for (int j = 0; j <= cellsV; ++j) {
            mesh.vertices.push_back(
                a.Plus(du.Scaled(float(i) / float(cellsU))).Plus(dv.Scaled(float(j) / float(cellsV))));
            mesh.uvs.push_back({float(i) / float(cellsU), float(j) / float(cellsV)});
        }
    auto at = [&](int i, int j) { return uint16_t(base + i * (cellsV + 1) + j); };
    for (int i = 0; i < cellsU; ++i)
        for (int j = 0; j < cellsV; ++j) {
            uint16_t p = at(i, j), q = at(i + 1, j), r = at(i + 1, j + 1), s = at(i, j + 1);
            Model3ds::Face f1, f2;
            if (flip) {
                f1.corners[0] = p, f1.corners[1] = r, f1.corners[2] = q;
                f2.corners[0] = p, f2.corners[1] = s, f2.corners[2] = r;
            } else {
                f1.corners[0] = p, f1.corners[1] = q, f1.corners[2] = r;
                f2.corners[0] = p, f2.corners[1] = r, f2.corners[2] = s;
            }
            f1.material = f2.material = "stone";
            mesh.faces.push_back(f1);
            mesh.faces.push_back(f2);
        }
}

// A box of subdivided faces facing outward, centred on c with half sizes h.
void AddBox(Model3ds::Mesh& mesh, Vector3 c, Vector3 h, int cells) {
    Vector3 lo = c.Minus(h);
    Vector3 x(2 * h.x, 0, 0), y(0, 2 * h.y, 0), z(0, 0, 2 * h.z);
    AddGrid(mesh, lo, x, z, cells, cells, false);
    AddGrid(mesh, lo.Plus(y), x, z, cells, cells, true);
    AddGrid(mesh, lo, x, y, cells, cells, true);
    AddGrid(mesh, lo.Plus(z), x, y, cells, cells, false);
    AddGrid(mesh, lo, y, z, cells, cells, true);
    AddGrid(mesh, lo.Plus(x), y, z, cells, cells, false);
}

// An arena of about 20,000 triangles in five large objects, as a level arrives from its
// file: floor, walls, crates, pillars and a raised walkway.
Model3ds MakeArena() {
    Model3ds model;
    Model3ds::Material stone;
    stone.name = "stone";
    stone.diffuse = {0.6f, 0.55f, 0.5f};
    model.materials.push_back(stone);

    Model3ds::Mesh floor;
    floor.name = "floor";
    AddGrid(floor, {-2000, 0, -2000}, {4000, 0, 0}, {0, 0, 4000}, 64, 64, true);

    Model3ds::Mesh walls;
    walls.name = "walls";
    // Facing inward.
    AddGrid(walls, {-2000, 0, -2000}, {4000, 0, 0}, {0, 400, 0}, 32, 16, false);
    AddGrid(walls, {-2000, 0, 2000}, {4000, 0, 0}, {0, 400, 0}, 32, 16, true);
    AddGrid(walls, {-2000, 0, -2000}, {0, 0, 4000}, {0, 400, 0}, 32, 16, true);
    AddGrid(walls, {2000, 0, -2000}, {0, 0, 4000}, {0, 400, 0}, 32, 16, false);

    Model3ds::Mesh crates;
    crates.name = "crates";
    for (int i = 0; i < 24; ++i) {
        float x = float((i * 733) % 3200 - 1600), z = float((i * 1291) % 3200 - 1600);
        AddBox(crates, {x, 60, z}, {60, 60, 60}, 4);
    }

    Model3ds::Mesh pillars;
    pillars.name = "pillars";
    for (int i = 0; i < 8; ++i) {
        float x = i < 4 ? -800.0f : 800.0f, z = float(i % 4) * 500.0f - 750.0f;
        AddBox(pillars, {x, 200, z}, {40, 200, 40}, 3);
    }

    Model3ds::Mesh walkway;
    walkway.name = "walkway";
    AddBox(walkway, {0, 260, 0}, {1200, 10, 150}, 20);

    for (Model3ds::Mesh* m : {&floor, &walls, &crates, &pillars, &walkway}) model.meshes.push_back(*m);
    return model;
}

class Arena {
public:
    Arena() {
        Model3ds model = MakeArena();
        for (const Model3ds::Mesh& m : model.meshes) triangles += m.faces.size();
        path = (std::filesystem::temp_directory_path() / "bench_level_prep_arena.3ds").string();
        if (!WriteModel3ds(model, path)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    }
    ~Arena() {
        if (!std::getenv("KEEP_ARENA")) std::filesystem::remove(path);
    }
    std::string path;
    size_t triangles = 0;
};

const Arena& TheArena() {
    static Arena arena;
    return arena;
}

ObjectSet3DS* ReadArena() { return new ObjectSet3DS(TheArena().path.c_str(), ""); }

// Division leaves its children hanging in the scene, outside the set's lists.
void DeleteArena(ObjectSet3DS* set) {
    if (Scene* scene = set->GetScene()) {
        std::unordered_set<SceneNode*> listed;
        for (auto* link = set->meshObjects.head; link; link = link->next) listed.insert(link->item);
        std::vector<SceneNode*> stray;
        std::vector<SceneNode*> walk{scene->firstChild};
        while (!walk.empty()) {
            SceneNode* n = walk.back();
            walk.pop_back();
            for (; n; n = n->nextSibling) {
                if (n->firstChild) walk.push_back(n->firstChild);
                auto* object = dynamic_cast<MeshObject*>(n);
                if (object && !listed.count(object)) stray.push_back(n);
            }
        }
        for (SceneNode* n : stray) delete n;
    }
    set->DeleteContents();
    delete set;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The baseline: the level read from its file.
void BM_ReadLevel(benchmark::State& state) {
    for (auto _ : state) {
        ObjectSet3DS* set = ReadArena();
        benchmark::DoNotOptimize(set->GetMeshObjectCount());
        state.PauseTiming();
        DeleteArena(set);
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(TheArena().triangles);
}

// Weld + bake + division of a freshly read level, with the read of the same iteration as
// the baseline it is reported against.
void BM_PrepareLevel(benchmark::State& state) {
    double read = 0, weld = 0, bake = 0, divide = 0, tests = 0;
    int64_t pieces = 0, lit = 0, vertices = 0;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        ObjectSet3DS* set = ReadArena();
        Clock::time_point t1 = Clock::now();
        for (auto* link = set->meshObjects.head; link; link = link->next) link->item->mesh->Weld(0.0001f);
        Clock::time_point t2 = Clock::now();
        PrelightObjectSet(set, {0, 8000, 4000}, {0.45f, 0.45f, 0.45f});
        Clock::time_point t3 = Clock::now();
        DivideObjectSetMeshes(set, 32);
        Clock::time_point t4 = Clock::now();
        tests += prelight_test_count;
        read += Seconds(t1 - t0);
        weld += Seconds(t2 - t1);
        bake += Seconds(t3 - t2);
        divide += Seconds(t4 - t3);
        state.SetIterationTime(Seconds(t4 - t1));
        pieces = 0;
        for (SceneNode* n = set->GetScene()->firstChild; n; n = n->nextSibling) ++pieces;
        // How much of the level the light reaches: a free shadow ray adds the whole light
        // colour, more than any diffuse term of this distant light.
        lit = 0;
        vertices = 0;
        for (auto* link = set->meshObjects.head; link; link = link->next) {
            const Mesh& mesh = *link->item->mesh;
            for (int32_t v = 0; v < mesh.vertexCount; ++v, ++vertices)
                if (mesh.vertices[v].r > 0.5f) ++lit;
        }
        DeleteArena(set);
    }
    double n = double(state.iterations());
    state.counters["triangles"] = double(TheArena().triangles);
    state.counters["read_ms"] = 1000 * read / n;
    state.counters["weld_ms"] = 1000 * weld / n;
    state.counters["bake_ms"] = 1000 * bake / n;
    state.counters["divide_ms"] = 1000 * divide / n;
    state.counters["prep_over_read"] = (weld + bake + divide) / read;
    state.counters["shadow_tests"] = tests / n;
    state.counters["shadow_tests_per_s"] = tests / bake;
    state.counters["pieces"] = double(pieces);
    state.counters["lit_share"] = vertices ? double(lit) / double(vertices) : 0;
}

BENCHMARK(BM_ReadLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareLevel)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
