// Timedemo: an eight-player bot match (free-for-all, the local player standing) on the
// arena with the most polygons, 640 x 480 on the real plug-in (headless, Mesa llvmpipe with
// LP_NUM_THREADS=8), the match clock stepped 16 ms per frame, 3,000 frames. Reported: frame
// time p50 / p95 / p99, the part of each frame spent outside the device (players, bots,
// pellets, traces, scene walks) as its own p99, and peak resident memory.
// Goals: frame p95 under 8.3 ms, the simulation's p99 under 1 ms, peak memory under 200 MB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/render_driver.h"
#include "engine/timer.h"
#include "frontend/record_seeding.h"
#include "game/game_local.h"
#include "game/log.h"
#include "game/map.h"
#include "game/match_frame.h"
#include "game/resource_index.h"
#include "game/vertex_animation_cache.h"
#include "common/stepped_device.h"
#include "platform/clock.h"
#include "platform/system.h"

namespace {

using Clock = std::chrono::steady_clock;

uint64_t stepped_counter = 0;
uint64_t SteppedCounter() { return stepped_counter; }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The level of "resource.dat" whose model holds the most polygons.
int32_t LargestLevel() {
    ResourceIndex index;
    if (!index.Load("resource.dat")) return 0;
    int32_t best = 0;
    int64_t most = -1;
    for (int32_t level = 0; level < index.LevelCount(); ++level) {
        LevelEntry entry;
        index.GetLevel(entry, level);
        std::string file = std::string("graphics.dat/") + entry.levelFolder + "level.3ds";
        std::string textures = std::string("bitmaps.dat/") + entry.textureFolder;
        ObjectSet3DS set(file.c_str(), textures.c_str());
        int64_t polygons = 0;
        for (int32_t i = 0; i < set.GetMeshObjectCount(); ++i)
            if (MeshObject* m = set.GetMeshObject(i); m && m->mesh) polygons += m->mesh->polygonCount;
        set.DeleteContents();
        if (polygons > most) {
            most = polygons;
            best = level;
        }
    }
    return best;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void BM_Timedemo(benchmark::State& state) {
    std::filesystem::current_path(TAVRINEL_RUN_DIR);
    SeedDefaultRecords();
    int32_t level = LargestLevel();
    static RenderDriver* driver = new RenderDriver((std::string(TAVRINEL_RUN_DIR) + "/direct3d.so").c_str());
    RenderDevice* plugin = driver->IsValid() ? driver->OpenDevice() : nullptr;
    if (!plugin || plugin->Open(640, 480) != 1) {
        state.SkipWithError("the plug-in does not open a 640 x 480 display");
        return;
    }
    SteppedDevice device(plugin);
    device.timed = true;
    std::vector<double> frames, simulation;
    for (auto _ : state) {
        stepped_counter = platform::ReadCounter();
        platform::SetCounterSource(SteppedCounter);
        random_seed = 1234;
        Log log("/dev/null");
        log.enabled = 0;
        VertexAnimationCache cache;
        {
            auto game = std::make_unique<GameLocal>(&log);
            game->renderContext->width = 640;
            game->renderContext->height = 480;
            game->renderContext->device = &device;
            game->animationCache = &cache;
            game->pointsToWin = 1000;  // the timedemo plays all its frames
            InitStartGame(game.get());
            StartGame(game.get(), level, 0, 1, 0, GAMETYPE_FFA, 120);
            for (int32_t f = 0; f < 3000; ++f) {
                stepped_counter += 16'000'000;
                auto start = Clock::now();
                device.inside = {};
                device.Frame(FRAME_BEGIN);
                const Vector3 clear(0.05f, 0.05f, 0.05f);
                device.SetClearColour(&clear);
                device.SetViewportRect(-1, -1, 641, 481);
                device.Clear(CLEAR_KEEP_COLOUR);
                UpdateGameFrame(game.get());
                device.Frame(FRAME_END);
                Clock::duration total = Clock::now() - start;
                frames.push_back(Seconds(total) * 1000);
                simulation.push_back(Seconds(total - device.inside) * 1000);
            }
        }
        cache.Release();
        platform::SetCounterSource(nullptr);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["level"] = level;
    state.counters["frame_p50_ms"] = Percentile(frames, 0.50);
    state.counters["frame_p95_ms"] = Percentile(frames, 0.95);
    state.counters["frame_p99_ms"] = Percentile(frames, 0.99);
    state.counters["simulation_p99_ms"] = Percentile(simulation, 0.99);
    state.counters["simulation_p50_ms"] = Percentile(simulation, 0.50);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}

}  // namespace

BENCHMARK(BM_Timedemo)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    // Headless and silent unless the caller chose otherwise.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "8", 0);
    // The allocator as the game sets it up.
    platform::MapLargeBlocksApart();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
