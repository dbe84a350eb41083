/*
 * Loads paths into a fixed-size graph, joins ends that lie close together and walks cursors along
 * the result. Loading clears the links too, so LinkWaypointPaths has to run after a load before
 * ChooseNextPath can find any. PlaceBotOnPath starts a walk, StepWaypoint advances it and turns to
 * ChooseNextPath where a path ends, and WaypointTarget gives the point to head for. Walking
 * changes the cursor and not the graph, so many cursors can share one graph.
 */
#include "game/waypoint_graph.h"

#include <cmath>
#include <cstring>

#include "engine/timer.h"
#include "game/byte_cursor.h"
#include "support/codecs/codec_io.h"

WaypointGraph waypoint_graph;

void WaypointGraph::Reset() {
    pathCount = 0;
    for (WaypointPath& path : paths) {
        path.count = 0;
        for (Vector3& p : path.points) p = Vector3();
        path.flags[0] = path.flags[1] = 0;
        for (int32_t end = 0; end < 2; ++end) {
            for (int32_t k = 0; k < WAYPOINT_MAX_LINKS; ++k) path.linkPath[end][k] = path.linkEnd[end][k] = -1;
            path.linkCount[end] = 0;
        }
    }
}

float WaypointDistance(const Vector3& v) {
    // A pure height difference of 10 gives y2 = 100 and a distance of 100, so the 180 link limit
    // allows about 13 units of height but 180 on the level.
    float y2 = v.y * v.y;
    return std::sqrt(v.x * v.x + y2 * y2 + v.z * v.z);
}

bool LoadWaypointsFromMemory(WaypointGraph& graph, const uint8_t* data, size_t size) {
    graph.Reset();
    ByteCursor in(data, size);
    char magic[8] = {};
    // Seven bytes are the six characters and their closing zero.
    if (!in.Take(magic, 7) || std::strcmp(magic, "WPFV10") != 0) return false;
    int32_t declared = 0;
    if (!in.Int32(declared)) return false;
    if (declared < 1) return true;
    if (declared > WAYPOINT_MAX_PATHS) return false;
    for (int32_t i = 0; i < declared; ++i) {
        int32_t count = 0;
        if (!in.Int32(count) || count < 0 || count > WAYPOINT_MAX_POINTS) {
            graph.Reset();
            return false;
        }
        // Indexed by the paths kept so far rather than by i, so skipped empty paths leave no gaps.
        WaypointPath& path = graph.paths[graph.pathCount];
        for (int32_t p = 0; p < count; ++p) {
            Vector3& v = path.points[p];
            if (!in.Float(v.x) || !in.Float(v.y) || !in.Float(v.z)) {
                graph.Reset();
                return false;
            }
        }
        // Read for an empty path as well, or the next path's count would be taken from the wrong
        // place.
        if (!in.Take(path.flags, 2)) {
            graph.Reset();
            return false;
        }
        // A path without points would leave a last index of -1 for everything that walks it.
        if (count == 0) {
            // The slot is not counted and may serve the next path, so its flags go back to zero.
            path.flags[0] = path.flags[1] = 0;
            continue;
        }
        path.count = count;
        ++graph.pathCount;
    }
    return true;
}

bool LoadWaypoints(WaypointGraph& graph, const char* fileName) {
    FileBytes file;
    if (!file.ReadHead(fileName, WAYPOINT_FILE_MAX_BYTES)) {
        graph.Reset();
        return false;
    }
    return LoadWaypointsFromMemory(graph, file.data, file.size);
}

// Visits each pair from both sides, so a link is stored at both ends unless a list is full. Links
// are appended, and a second run without a load between would store them twice.
void LinkWaypointPaths(WaypointGraph& graph) {
    for (int32_t i = 0; i < graph.pathCount; ++i) {
        WaypointPath& from = graph.paths[i];
        for (int32_t j = 0; j < graph.pathCount; ++j) {
            if (i == j) continue;
            const WaypointPath& to = graph.paths[j];
            for (int32_t a = 0; a < 2; ++a)
                for (int32_t b = 0; b < 2; ++b) {
                    if (WaypointDistance(from.End(a).Minus(to.End(b))) > WAYPOINT_LINK_DISTANCE) continue;
                    int32_t& n = from.linkCount[a];
                    // Once an end has 64 links the rest are dropped, which favours paths with
                    // lower numbers.
                    if (n >= WAYPOINT_MAX_LINKS) continue;
                    from.linkPath[a][n] = j;
                    from.linkEnd[a][n] = b;
                    ++n;
                }
        }
    }
}

namespace {

bool ValidPath(const WaypointGraph& graph, int32_t path) {
    return path >= 0 && path < graph.pathCount && graph.paths[path].count > 0;
}

void EnterPath(const WaypointGraph& graph, WaypointCursor& cursor) {
    // Direction 1 enters at the first point; any other value enters at the last.
    cursor.pathPoint = cursor.pathDirection == 1 ? 0 : graph.paths[cursor.path].LastIndex();
}

}  // namespace

// Called when a cursor can go no further. The first choice, and each one without a goal, is random
// among the links; later ones take the link whose path finishes nearest the goal. It looks one
// path ahead and does not search a whole route.
void ChooseNextPath(const WaypointGraph& graph, WaypointCursor& cursor, const Vector3* goal) {
    if (graph.pathCount < 1) return;
    if (!ValidPath(graph, cursor.path)) cursor.path = 0;
    const WaypointPath& here = graph.paths[cursor.path];
    // Any point other than 0 counts as the last end. A path of one point therefore uses the links
    // of end 0.
    int32_t e = cursor.pathPoint != 0 ? 1 : 0;
    int32_t n = here.linkCount[e];
    if (!goal || !cursor.firstPathChosen) {
        if (n > 0) {
            int32_t k = Random() % n;
            int32_t linkEnd = here.linkEnd[e][k];
            cursor.path = here.linkPath[e][k];
            // The walk leads away from the end it enters by: a link to end 1 gives direction 0,
            // starting at the last point.
            cursor.pathDirection = 1 - linkEnd;
        } else {
            // A dead end turns the bot round on the same path: direction 0 becomes 1 and the walk
            // restarts from point 0.
            cursor.pathDirection = 1 - cursor.pathDirection;
        }
        EnterPath(graph, cursor);
        cursor.firstPathChosen = 1;
        return;
    }
    float best = 99999.0f;
    int32_t bestLink = -1;
    for (int32_t k = 0; k < n; ++k) {
        const WaypointPath& other = graph.paths[here.linkPath[e][k]];
        // The near ends all lie close to the bot and would tell little, so the end where each walk
        // would finish is compared.
        const Vector3& farEnd = other.End(here.linkEnd[e][k] == 0 ? 1 : 0);
        float d = WaypointDistance(farEnd.Minus(*goal));
        if (d < best) {
            best = d;
            bestLink = k;
        }
    }
    // With a goal, a dead end moves the cursor to a random path, linked or not, instead of turning
    // round.
    if (n == 0) {
        cursor.path = Random() % graph.pathCount;
        cursor.pathDirection = Random() % 2;
    } else if (bestLink >= 0) {
        cursor.pathDirection = 1 - here.linkEnd[e][bestLink];
        cursor.path = here.linkPath[e][bestLink];
    }
    EnterPath(graph, cursor);
}

void StepWaypoint(const WaypointGraph& graph, WaypointCursor& cursor, const Vector3* goal) {
    if (graph.pathCount < 1) return;
    if (!ValidPath(graph, cursor.path)) {
        ChooseNextPath(graph, cursor, goal);
        return;
    }
    const WaypointPath& path = graph.paths[cursor.path];
    // On a path of 5 points, direction 1 steps from 0 up to 4, and the following step chooses a
    // path. A point outside the path, such as the initial -1, also falls through to the choice.
    if (cursor.pathDirection == 0 && cursor.pathPoint > 0 && cursor.pathPoint <= path.LastIndex())
        --cursor.pathPoint;
    else if (cursor.pathDirection == 1 && cursor.pathPoint >= 0 && cursor.pathPoint < path.LastIndex())
        ++cursor.pathPoint;
    else
        ChooseNextPath(graph, cursor, goal);
}

void PlaceBotOnPath(const WaypointGraph& graph, WaypointCursor& cursor, const Vector3& position) {
    if (graph.pathCount < 1) return;
    float best = 99999.0f;
    int32_t bestPath = -1, bestEnd = 0;
    for (int32_t p = 0; p < graph.pathCount; ++p)
        for (int32_t end = 0; end < 2; ++end) {
            float d = WaypointDistance(graph.paths[p].End(end).Minus(position));
            // Only path ends are compared, not the points between. On a tie the first one found
            // stays.
            if (d < best) {
                best = d;
                bestPath = p;
                bestEnd = end;
            }
        }
    if (bestPath >= 0) {
        cursor.path = bestPath;
        // Heads from the nearest end into the path: end 0 gives direction 1.
        cursor.pathDirection = 1 - bestEnd;
        cursor.pathPoint = bestEnd ? graph.paths[bestPath].LastIndex() : 0;
    } else {
        // Reached when no end measures under 99999. Height alone can do that: 317 units count as
        // 100489.
        cursor.path = Random() % graph.pathCount;
        cursor.pathDirection = Random() % 2;
        cursor.pathPoint = 0;
    }
}

bool WaypointTarget(const WaypointGraph& graph, const WaypointCursor& cursor, Vector3& out) {
    if (!ValidPath(graph, cursor.path)) return false;
    const WaypointPath& path = graph.paths[cursor.path];
    // Keeps a cursor that has not been placed yet from reading outside the points; out is then
    // left as it was.
    if (cursor.pathPoint < 0 || cursor.pathPoint >= path.count) return false;
    out = path.points[cursor.pathPoint];
    return true;
}
