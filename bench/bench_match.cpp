// Timedemo: an eight-player bot match (free-for-all, the local player standing) on the
// arena with the most polygons, 640 x 480 on the real plug-in (headless, Mesa llvmpipe with
// LP_NUM_THREADS=8), the match clock stepped 16 ms per frame, 3,000 frames. Reported: frame
// time p50 / p95 / p99, the part of each frame spent outside the device (players, bots,
// pellets, traces, scene walks) as its own p50 / p99, in real time and, from the same match
// replayed on a device that draws nothing, in the main thread's CPU time (which the
// machine's load does not move), the longest frame after the
// match's first second and how many frames there took more than twice the median, peak
// resident memory, and the match's start after the menus' own fade-out (1000 ms, not played
// here): the level's load, the first frame (which sets up the round and has the plug-in make
// its drawing states) and their sum. The match plays in a scratch folder that links the runtime folder's
// content, so the records it writes never land in the runtime folder.
// Goals: frame p95 under 8.3 ms, the simulation's CPU p99 under 0.5 ms, no frame after the
// first second longer than twice the median, peak memory under 200 MB, the start after the
// fade-out under 0.3 s.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "common/temp_dir.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "support/pixel_format.h"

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

// Links every file of the runtime folder into `scratch`, the record files aside: the match
// seeds and writes its own there.
void LinkRuntimeFolder(const std::filesystem::path& scratch) {
    for (const auto& entry : std::filesystem::directory_iterator(TAVRINEL_RUN_DIR)) {
        if (entry.path().extension() == ".rec") continue;
        std::filesystem::create_symlink(entry.path(), scratch / entry.path().filename());
    }
}

// The calling thread's CPU time so far, in milliseconds.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A device that draws nothing: the match's frames on it cost the main thread only what the
// game itself does. Reading the thread's CPU clock around each of the plug-in's ~2,400
// operations a frame would cost more than the game (about 1.4 us a reading on a virtual
// machine), so the CPU figures come from the same match replayed on this device.
class NullTextureManager : public TextureManager {
public:
    void ReleaseAll() override {}
    int32_t PreferredFormat(Texture*) override { return PIXEL_ARGB8888; }
    int32_t Create(Texture*) override { return 1; }
    void Release(Texture*) override {}
    int32_t Load(Texture*) override { return 1; }
};

class NullDevice : public RenderDevice {
public:
    NullDevice() { textureManager = &textures; }
    int32_t Open(int32_t w, int32_t h) override {
        viewport = DeviceRect{0, 0, w, h};
        return 1;
    }
    void Close() override {}
    Image* GrabScreen(int32_t) override { return nullptr; }
    void ReleaseScreen(Image*) override {}
    void SetClearColour(const Vector3*) override {}
    void Clear(int32_t) override {}
    void Frame(int32_t) override {}
    void SetState(uint32_t state, int32_t on) override { stateBits = on ? stateBits | state : stateBits & ~state; }
    void SetFog(const FogSettings*) override {}
    void SetMaterial(Material*) override {}
    void SetViewport(const DeviceRect* r) override {
        if (r) viewport = *r;
    }
    void DrawMesh(Mesh*) override {}
    // The matrices and the projection are kept and Project follows the device contract, so
    // that what the game culls as off screen (and so does not prepare for drawing) is what
    // it culls on the plug-in.
    void SetWorldMatrix(const Matrix4* m) override {
        if (m) world = *m, dirty = true;
    }
    void SetViewMatrix(const Matrix4* m) override {
        if (m) viewInverse = RelativeMatrix(IdentityMatrix(), *m), dirty = true;
    }
    void SetPerspective(float f, float a, float, float) override {
        if (!(f > 0) || !(a > 0)) return;
        perspective = true;
        fov = f;
        aspect = a;
    }
    void SetOrtho(float l, float top, float r, float bottom, float, float) override {
        if (l == r || top == bottom) return;
        perspective = false;
        left = l, bound3 = top, right = r, bound4 = bottom;
    }
    void Project(Vector3* out, const Vector3* in) override {
        if (dirty) toCamera = MatrixProduct(world, viewInverse), dirty = false;
        Vector3 c = in->Transformed(toCamera);
        float nx, ny;
        if (perspective) {
            float z = std::fabs(c.z) < 1e-6f ? std::copysign(1e-6f, c.z) : c.z;
            float ratio = viewport.width > 0 ? float(viewport.height) / float(viewport.width) : 1.0f;
            nx = fov / aspect * ratio * c.x / z;
            ny = fov * c.y / z;
        } else {
            nx = 2 * (c.x - left) / (right - left) - 1;
            ny = 2 * (c.y - bound4) / (bound3 - bound4) - 1;
        }
        *out = Vector3(float(viewport.x) + (1 + nx) * float(viewport.width) / 2,
                       float(viewport.y) + (1 - ny) * float(viewport.height) / 2, c.z);
    }
    void ClearLights() override {}
    void AddLight(LightNode*) override {}
    void DrawLines(::Vertex*, int32_t) override {}
    void DrawPolygon(::Vertex*, int32_t) override {}
    void Begin(int32_t) override {}
    void Vertex(const ::Vertex*) override {}
    void DrawRect(ScreenRect*) override {}

private:
    NullTextureManager textures;
    Matrix4 world = IdentityMatrix(), viewInverse = IdentityMatrix(), toCamera = IdentityMatrix();
    bool dirty = false;
    bool perspective = true;
    float fov = 1.5707964f, aspect = 1.0f;
    float left = -100, bound3 = 100, right = 100, bound4 = -100;
};

constexpr int32_t kFrames = 3000;
constexpr int32_t kFrameMs = 16;

// Plays the timedemo's match on `device`, calling `frame(index, ms, cpuMs)` after each frame
// with its real time and the main thread's CPU time; `loadMs` gets the level's load.
template <typename OnFrame>
void PlayMatch(RenderDevice& device, int32_t level, OnFrame frame, double* loadMs = nullptr) {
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
        const auto loadStart = Clock::now();
        InitStartGame(game.get());
        StartGame(game.get(), level, 0, 1, 0, GAMETYPE_FFA, 120);
        if (loadMs) *loadMs = Seconds(Clock::now() - loadStart) * 1000;
        for (int32_t f = 0; f < kFrames; ++f) {
            stepped_counter += kFrameMs * 1'000'000;
            auto start = Clock::now();
            double cpuStart = ThreadCpuMs();
            device.Frame(FRAME_BEGIN);
            const Vector3 clear(0.05f, 0.05f, 0.05f);
            device.SetClearColour(&clear);
            device.SetViewportRect(-1, -1, 641, 481);
            device.Clear(CLEAR_KEEP_COLOUR);
            UpdateGameFrame(game.get());
            device.Frame(FRAME_END);
            frame(f, Seconds(Clock::now() - start) * 1000, ThreadCpuMs() - cpuStart);
        }
    }
    cache.Release();
    platform::SetCounterSource(nullptr);
}

void BM_Timedemo(benchmark::State& state) {
    TempDir scratch;
    LinkRuntimeFolder(scratch.path());
    ScopedWorkingDir inScratch(scratch.path());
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
    NullDevice nothing;
    nothing.Open(640, 480);
    std::vector<double> frames, simulation, simulationCpu;
    // Frames of the match's first second are left out of the hitch count.
    constexpr int32_t kFirstSecond = 1000 / kFrameMs;
    std::vector<double> afterFirstSecond;
    double loadMs = 0;
    for (auto _ : state) {
        PlayMatch(
            device, level,
            [&](int32_t f, double ms, double) {
                frames.push_back(ms);
                simulation.push_back(ms - Seconds(device.inside) * 1000);
                device.inside = {};
                if (f >= kFirstSecond) afterFirstSecond.push_back(ms);
            },
            &loadMs);
        PlayMatch(nothing, level, [&](int32_t, double, double cpuMs) { simulationCpu.push_back(cpuMs); });
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double median = Percentile(frames, 0.50);
    state.counters["level"] = level;
    state.counters["frame_p50_ms"] = median;
    state.counters["frame_p95_ms"] = Percentile(frames, 0.95);
    state.counters["frame_p99_ms"] = Percentile(frames, 0.99);
    state.counters["simulation_p50_ms"] = Percentile(simulation, 0.50);
    state.counters["simulation_p99_ms"] = Percentile(simulation, 0.99);
    state.counters["simulation_cpu_p50_ms"] = Percentile(simulationCpu, 0.50);
    state.counters["simulation_cpu_p99_ms"] = Percentile(simulationCpu, 0.99);
    state.counters["longest_frame_ms"] =
        afterFirstSecond.empty() ? 0 : *std::max_element(afterFirstSecond.begin(), afterFirstSecond.end());
    state.counters["frames_over_2x_median"] = double(
        std::count_if(afterFirstSecond.begin(), afterFirstSecond.end(), [&](double ms) { return ms > 2 * median; }));
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["start_load_ms"] = loadMs;
    state.counters["start_first_frame_ms"] = frames.empty() ? 0 : frames.front();
    state.counters["start_after_fade_ms"] = loadMs + (frames.empty() ? 0 : frames.front());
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
