// What a match loads before its first frame, per arena, from the generated content: the
// resource index, the level (read, weld, bake, division, collision list), its settings and
// waypoints, the skin table and the four character animations. Reported against reading the
// same level's 3DS file alone in the same run. Goal: the slowest arena ready in under 0.3 s
// on one core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/object_set.h"
#include "engine/prelight.h"
#include "game/map.h"
#include "game/resource_index.h"
#include "game/skin_table.h"
#include "game/vertex_animation_cache.h"
#include "game/waypoint_graph.h"
#include "ratio_reporter.h"
#include "platform/system.h"

namespace {

constexpr int LEVELS = 5;
// These paths are relative, as are those of the index and level files, so they resolve only after
// main has changed to the run directory.
const char* const ANIMATIONS[4] = {"graphics.dat/models/male1/model.pvf", "graphics.dat/models/male2/model.pvf",
                                   "graphics.dat/models/female1/model.pvf", "graphics.dat/models/female2/model.pvf"};

// Loads the index afresh on each call. Its callers use it outside the timed loops, so this cost
// stays out of the results. A failed load is not reported here: the entry comes back as it was
// constructed.
LevelEntry LevelOf(int level) {
    ResourceIndex index;
    LevelEntry entry;
    if (index.Load("resource.dat")) index.GetLevel(entry, level);
    return entry;
}
std::string LevelFolder(int level) { return LevelOf(level).levelFolder; }

// The level's file alone: the baseline.
void BM_ReadLevel(benchmark::State& state, int level) {
    LevelEntry entry = LevelOf(level);
    std::string file = std::string("graphics.dat/") + entry.levelFolder + "level.3ds";
    std::string textures = std::string("bitmaps.dat/") + entry.textureFolder;
    for (auto _ : state) {
        ObjectSet3DS set(file.c_str(), textures.c_str());
        if (set.loadError) state.SkipWithError("the level does not load");
        // Inside the timed region, so the baseline counts freeing the level as well as reading it.
        set.DeleteContents();
    }
}

// Each iteration builds its index, skin table, animation cache and texture library from nothing,
// so none profits from what the one before it loaded. The waypoint graph outlives the iteration
// and is therefore reset by hand.
void BM_MatchStart(benchmark::State& state, int level) {
    int64_t shadowTests = 0;
    for (auto _ : state) {
        ResourceIndex resources;
        if (!resources.Load("resource.dat")) state.SkipWithError("no resource.dat");
        SkinTable skins;
        AddIndexModels(skins, resources, nullptr);
        VertexAnimationCache animations;
        for (const char* file : ANIMATIONS) animations.Find(file, nullptr);

        LevelEntry entry;
        resources.GetLevel(entry, level);
        std::string folder = std::string("graphics.dat/") + entry.levelFolder;
        std::string textures = std::string("bitmaps.dat/") + entry.textureFolder;
        // Declared outside the map's block so that it outlives the map: the textures are deleted
        // only once the map has gone.
        TextureLibrary library;
        {
            Map map;
            if (!map.Load((folder + "level.3ds").c_str(), "", textures.c_str(), &library))
                state.SkipWithError("the level does not load");
            // Overwritten, not summed: the counters below show the reading taken in the last
            // iteration.
            shadowTests = prelight_test_count;
            map.LoadSettings((folder + "level.ldf").c_str());
            waypoint_graph.Reset();
            if (!LoadWaypoints(waypoint_graph, (folder + "waypoint.dat").c_str())) state.SkipWithError("no waypoints");
            LinkWaypointPaths(waypoint_graph);
            // Paused while the map is still in scope, so that its destructor at the closing brace
            // and the texture deletion after it are not timed.
            state.PauseTiming();
        }
        // The array ends with a null pointer and belongs to the caller, as do the textures in it
        // here; it is taken before Clear empties the library.
        if (Texture** all = library.ToArray()) {
            for (Texture** t = all; *t; ++t) delete *t;
            delete[] all;
        }
        library.Clear();
        state.ResumeTiming();
    }
    state.counters["shadow_tests"] = double(shadowTests);
    state.counters["budget_left"] = double(PRELIGHT_TEST_BUDGET - shadowTests);
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::current_path(TAVRINEL_RUN_DIR);
    // The allocator as the game sets it up.
    platform::MapLargeBlocksApart();
    std::string names[LEVELS];
    for (int level = 0; level < LEVELS; ++level) {
        std::string folder = LevelFolder(level);
        // Drops the folder's trailing separator, so "arena/" would be listed as "arena". An empty
        // name takes the level number instead, which also keeps size() - 1 from wrapping round.
        names[level] = folder.empty() ? std::to_string(level) : folder.substr(0, folder.size() - 1);
        benchmark::RegisterBenchmark(("BM_ReadLevel/" + names[level]).c_str(), BM_ReadLevel, level)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_MatchStart/" + names[level]).c_str(), BM_MatchStart, level)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double slowest = 0;
    for (int level = 0; level < LEVELS; ++level) {
        auto read = reporter.times.find("BM_ReadLevel/" + names[level]);
        auto start = reporter.times.find("BM_MatchStart/" + names[level]);
        // An arena filtered out on the command line, or one whose run failed, has no entry in the
        // reporter and is passed over.
        if (read == reporter.times.end() || start == reporter.times.end() || read->second <= 0) continue;
        // The reporter keeps times in each benchmark's own unit, so printing them as ms relies on
        // the kMillisecond set at registration. A start of 240 ms against a read of 80 ms prints
        // 3.00x.
        std::printf("%-20s match start %7.1f ms = %5.2fx reading its level file\n", names[level].c_str(), start->second,
                    start->second / read->second);
        if (start->second > slowest) slowest = start->second;
    }
    std::printf("slowest arena ready in %.1f ms (goal: under 300 ms)\n", slowest);
    return 0;
}
