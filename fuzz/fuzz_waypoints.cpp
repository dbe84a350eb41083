// "waypoint.dat" over arbitrary bytes: loaded, linked and walked by bots with and without a
// goal, as the match and the bots use the graph.
#include <cstdint>

#include "game/waypoint_graph.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static WaypointGraph graph;
    if (!LoadWaypointsFromMemory(graph, data, size)) return 0;
    LinkWaypointPaths(graph);
    const Vector3 goal(100, 0, -250);
    for (int pass = 0; pass < 2; ++pass) {
        WaypointCursor cursor;
        PlaceBotOnPath(graph, cursor, {0, 0, 0});
        Vector3 target;
        for (int step = 0; step < 200; ++step) {
            StepWaypoint(graph, cursor, pass ? &goal : nullptr);
            WaypointTarget(graph, cursor, target);
        }
        // A cursor as the player is built, before it was placed.
        WaypointCursor fresh;
        StepWaypoint(graph, fresh, &goal);
    }
    return 0;
}
