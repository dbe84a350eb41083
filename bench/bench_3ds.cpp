// Loading a 3DS level of about 50,000 triangles with ObjectSet3DS against loading the same
// file with assimp in the same run; the ratio is printed at the end (goal: no slower).
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/ratio_reporter.h"
#include "engine/object_set.h"
#include "tools/lib/model_3ds_writer.h"

namespace {

// Builds one synthetic level, writes it to a scratch directory and times two loaders on that same
// file. main sets level_path first, because MakeLevel writes there and both benchmark functions
// read from there. MakeLevel also adds up level_triangles, which main prints and the ObjectSet3DS
// benchmark reports as a counter. RatioReporter collects the times under the registered names, and
// main divides one by the other before it removes the directory.
std::string level_path;
int level_triangles = 0;

// A level of 48 terrain patches of 32 x 16 quads (1024 triangles each) over shared grid
// vertices, with uv, four materials, a camera, lights and a keyframer node per object.
void MakeLevel() {
    Model3ds model;
    const char* names[] = {"grass", "rock", "sand", "wall"};
    for (const char* name : names) {
        Model3ds::Material m;
        m.name = name;
        model.materials.push_back(m);
    }
    constexpr int patches = 48, columns = 32, rows = 16;
    for (int p = 0; p < patches; ++p) {
        Model3ds::Mesh mesh;
        mesh.name = "patch" + std::to_string(p);
        // Patches stand eight to a row, each 320 units wide and 160 deep, so p = 9 starts at ox =
        // 320, oz = 160.
        float ox = float(p % 8) * columns * 10, oz = float(p / 8) * rows * 10;
        // Both loops include their upper bound: 32 x 16 quads need 33 x 17 = 561 vertices, which
        // fit the 16-bit face corners.
        for (int z = 0; z <= rows; ++z)
            for (int x = 0; x <= columns; ++x) {
                float h = 20 * std::sin(float(x + p) * 0.3f) * std::cos(float(z) * 0.2f);
                mesh.vertices.push_back({ox + float(x) * 10, h, oz + float(z) * 10});
                mesh.uvs.push_back({float(x) / columns, float(z) / rows});
            }
        for (int z = 0; z < rows; ++z)
            for (int x = 0; x < columns; ++x) {
                // A row holds columns + 1 = 33 vertices, so z = 1, x = 2 gives a = 35, b = 36, c =
                // 68, d = 69.
                uint16_t a = uint16_t(z * (columns + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + columns + 1),
                         d = uint16_t(c + 1);
                Model3ds::Face f1, f2;
                // The two triangles share the edge between b and c and run along it in opposite
                // directions, so both face the same way.
                f1.corners[0] = a, f1.corners[1] = c, f1.corners[2] = b;
                f2.corners[0] = b, f2.corners[1] = c, f2.corners[2] = d;
                // The material changes every 8 columns and 4 rows: x = 17, z = 5 gives (2 + 1) % 4
                // = 3, "wall".
                f1.material = f2.material = names[(x / 8 + z / 4) % 4];
                mesh.faces.push_back(f1);
                mesh.faces.push_back(f2);
            }
        // Counted before the mesh is moved from on the next line; the 48 patches add up to 49,152.
        level_triangles += int(mesh.faces.size());
        model.meshes.push_back(std::move(mesh));
        Model3ds::Node node;
        node.name = "patch" + std::to_string(p);
        node.id = uint16_t(p);
        node.position.push_back({0, {0, 0, 0}, {}});
        model.nodes.push_back(node);
    }
    Model3ds::Camera camera;
    camera.name = "overview";
    model.cameras.push_back(camera);
    for (int i = 0; i < 8; ++i) {
        Model3ds::Light light;
        light.name = "lamp" + std::to_string(i);
        light.position = {float(i) * 300, 100, 100};
        model.lights.push_back(light);
        Model3ds::Node node;
        node.kind = Model3ds::NodeKind::Light;
        node.name = light.name;
        // Ids stay apart by kind: patches take 0 to 47, lights 100 to 107, the camera 200 and its
        // target 201.
        node.id = uint16_t(100 + i);
        model.nodes.push_back(node);
    }
    Model3ds::Node cameraNode;
    cameraNode.kind = Model3ds::NodeKind::Camera;
    cameraNode.name = "overview";
    cameraNode.id = 200;
    // Copying the camera's node keeps the name "overview", which ties the target to the same
    // camera.
    Model3ds::Node target = cameraNode;
    target.kind = Model3ds::NodeKind::Target;
    target.id = 201;
    model.nodes.push_back(cameraNode);
    model.nodes.push_back(target);
    WriteModel3ds(model, level_path);
}

void BM_ObjectSet3DS(benchmark::State& state) {
    for (auto _ : state) {
        ObjectSet3DS set(level_path.c_str(), "");
        if (set.loadError) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(set.GetMeshObject(0));
        // Runs inside the timed loop, so releasing the level counts as well as loading it.
        set.DeleteContents();
    }
    state.counters["triangles"] = level_triangles;
}

void BM_Assimp(benchmark::State& state) {
    for (auto _ : state) {
        // The importer owns the scene and frees it at the end of the iteration, so here too the
        // release is timed.
        Assimp::Importer importer;
        // Flags of 0 ask for no post-processing steps, leaving just the import itself.
        const aiScene* scene = importer.ReadFile(level_path, 0);
        if (!scene) state.SkipWithError(importer.GetErrorString());
        benchmark::DoNotOptimize(scene);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-3ds-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so from here on pattern holds the real directory
    // name.
    if (!mkdtemp(pattern.data())) return 1;
    level_path = pattern + "/level.3ds";
    MakeLevel();
    std::printf("level: %d triangles, %.1f MB\n", level_triangles,
                double(std::filesystem::file_size(level_path)) / 1e6);

    benchmark::RegisterBenchmark("BM_Assimp", BM_Assimp)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ObjectSet3DS", BM_ObjectSet3DS)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark filter on the command line can leave either side out; the ratio is printed only
    // when both have a time.
    if (reporter.times.count("BM_Assimp") && reporter.times.count("BM_ObjectSet3DS") && reporter.times["BM_Assimp"] > 0)
        std::printf("ObjectSet3DS / assimp: %.2fx (goal: 1.00x or less)\n",
                    reporter.times["BM_ObjectSet3DS"] / reporter.times["BM_Assimp"]);
    std::error_code ec;
    // With an error_code a failed clean-up does not throw, and the exit code stays 0.
    std::filesystem::remove_all(pattern, ec);
    return 0;
}
