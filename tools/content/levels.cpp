// The five levels (model, spawn points and bases, waypoints) and the resource index that names
// their folders and the character models.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tools/content/arenas.h"
#include "tools/content/content_job.h"
#include "tools/content/model_file.h"
#include "tools/lib/content_manifest.h"
#include "tools/lib/level_budget.h"
#include "tools/lib/resource_index_file.h"

namespace content {

// Queues the work without doing it: each lambda runs later, when its job is given a sink. It
// therefore holds arena, outputs and meetingGround by value, since the loop variables are gone by
// then. The meetingGround flag swaps the design of all the arenas but leaves their output paths as
// they are.
void AddLevelJobs(std::vector<ContentJob>& jobs, bool meetingGround) {
    for (int arena = 0; arena < ARENA_COUNT; ++arena) {
        // The order matters: the lambda below writes the model, the level data and the waypoints
        // to outputs 0, 1 and 2.
        std::vector<std::string> outputs = {LevelModelPath(arena), LevelDataPath(arena), WaypointPath(arena)};
        jobs.push_back(
            {std::string("level ") + Arenas()[arena].id, outputs, 20,
             [arena, outputs, meetingGround](ContentSink& sink) {
                 LevelDesign level = meetingGround ? BuildMeetingGround(arena) : BuildArena(arena);
                 LevelDataFile data;
                 WaypointFile waypoints;
                 // Finish fills both data and waypoints, so it has to come before either is
                 // encoded.
                 level.Finish(data, waypoints);
                 // Measured before the first Put, so a level that is too large throws with none of
                 // its three files stored.
                 LevelBudget budget = MeasureLevel(level.model);
                 // Keep well inside what level preparation can take.
                 if (budget.collisionNodes > LEVEL_COLLISION_NODES * 3 / 4 ||
                     budget.weldedVertices > LEVEL_SHADOW_TESTS / 10)
                     throw std::runtime_error("level " + std::string(Arenas()[arena].id) + " is too large: " +
                                              std::to_string(budget.weldedVertices) + " vertices, " +
                                              std::to_string(budget.collisionNodes) + " collision nodes");
                 // Tests whether the variable is set, not what it holds.
                 if (std::getenv("CONTENT_VERBOSE"))
                     std::fprintf(
                         stderr,
                         "level %s: %zu meshes, %zu polygons, %zu welded vertices, %zu collision nodes, %zu paths\n",
                         Arenas()[arena].id, level.model.meshes.size(), budget.polygons, budget.weldedVertices,
                         budget.collisionNodes, waypoints.paths.size());
                 sink.Put(outputs[0], EncodeContentModel(level.model));
                 sink.Put(outputs[1], data.Encode());
                 sink.Put(outputs[2], waypoints.Encode());
             }});
    }
    jobs.push_back({"resource index", {RESOURCE_INDEX}, 1, [](ContentSink& sink) {
                        ResourceIndexFile index;
                        for (int level = 0; level < ARENA_COUNT; ++level) {
                            // Entries are pushed in level order, so the level number is first
                            // turned into an arena number; the level jobs above count by arena
                            // number directly.
                            const ArenaSpec& a = Arenas()[ArenasByLevel()[level]];
                            index.levels.push_back({a.levelFolder, a.textureFolder, a.name, a.id});
                        }
                        for (const CharacterSpec& c : Characters()) index.models.push_back({c.folder, c.gender});
                        sink.Put(RESOURCE_INDEX, index.Encode());
                    }});
}

}  // namespace content
