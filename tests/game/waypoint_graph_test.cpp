// The waypoint file, the links between path ends and the cursor a bot walks with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "game/waypoint_graph.h"
#include "tools/lib/byte_writer.h"
#include "tools/lib/waypoint_file.h"

using content::ByteWriter;
using content::WaypointFile;
using content::WaypointPathData;

namespace {

WaypointPathData Path(std::initializer_list<Vector3> points) {
    WaypointPathData path;
    path.points = points;
    return path;
}

bool LoadBytes(WaypointGraph& graph, const std::string& bytes) {
    return LoadWaypointsFromMemory(graph, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A file of paths given as point counts, each point (i, 0, 0).
std::string RawFile(std::initializer_list<int32_t> counts, int32_t declared = -1) {
    ByteWriter w;
    w.Raw(std::string("WPFV10\0", 7));
    // A declared count of 0 or more replaces the true one, so the header can promise more or fewer
    // paths than follow.
    w.I32(declared >= 0 ? declared : int32_t(counts.size()));
    for (int32_t n : counts) {
        w.I32(n);
        // A negative count writes no points. The cap of 100 lies above the 65 used below, so that
        // file really holds all its points and is refused for the limit, not for being short.
        for (int32_t i = 0; i < n && i < 100; ++i) w.Vec3({float(i), 0, 0});
        w.U16(0);
    }
    return w.Take();
}

}  // namespace

TEST(WaypointGraph, LoadsThePathsOfAFileThroughTheReadStream) {
    TempDir dir;
    WaypointFile file;
    file.paths = {Path({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}), Path({{380, 0, 0}})};
    file.paths[0].flags = {7, 9};
    WriteWholeFile(dir.File("waypoint.dat"), file.Encode());
    WaypointGraph graph;
    ASSERT_TRUE(LoadWaypoints(graph, dir.File("waypoint.dat").c_str()));
    ASSERT_EQ(graph.pathCount, 2);
    EXPECT_EQ(graph.paths[0].count, 3);
    EXPECT_EQ(graph.paths[0].points[2], Vector3(200, 0, 0));
    EXPECT_EQ(graph.paths[0].flags[0], 7);
    EXPECT_EQ(graph.paths[1].count, 1);
    // Loading leaves the link slots at -1. Links appear when LinkWaypointPaths runs, which has to
    // come after the load and before a bot walks the graph.
    EXPECT_EQ(graph.paths[1].linkPath[0][0], -1);
    EXPECT_FALSE(LoadWaypoints(graph, dir.File("missing.dat").c_str()));
}

TEST(WaypointGraph, FilesOutsideTheFormatAreRefusedAndLeaveTheGraphEmpty) {
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        int32_t paths;
    };
    std::string wrongMagic = RawFile({2});
    wrongMagic[5] = '1';
    std::string magicOnly = RawFile({2}).substr(0, 7);
    // The header takes 11 bytes and a path of three points 4 + 36 + 2 = 42. The cut inside a point
    // keeps 20 of the second path's 36 bytes of points: one point and two thirds of the next. A
    // refused file leaves 0 paths even when earlier ones were read whole. A negative path count is
    // taken as no paths, but a negative point count refuses the file.
    const Case cases[] = {
        {"wrong magic", wrongMagic, false, 0},
        {"magic without count", magicOnly, false, 0},
        {"empty file", "", false, 0},
        {"no paths", RawFile({}), true, 0},
        {"negative path count", RawFile({}, 0).substr(0, 7) + std::string("\xff\xff\xff\xff", 4), true, 0},
        {"65 points", RawFile({3, 65}), false, 0},
        {"negative point count", RawFile({3, -2}), false, 0},
        {"129 paths", RawFile({}, 129), false, 0},
        {"more paths declared than present", RawFile({3, 3}, 3), false, 0},
        {"cut inside a point", RawFile({3, 3}).substr(0, 11 + 4 + 36 + 2 + 4 + 20), false, 0},
        {"cut before the flags", RawFile({3}).substr(0, 11 + 4 + 36 + 1), false, 0},
        {"an empty path is passed over", RawFile({3, 0, 2}), true, 2},
        {"64 points fit", RawFile({64}, 1), true, 1},
    };
    for (const Case& c : cases) {
        WaypointGraph graph;
        // A graph is loaded again for the next match, so the loader must set the count itself, on
        // failure too.
        graph.pathCount = 5;  // whatever a previous match left
        EXPECT_EQ(LoadBytes(graph, c.bytes), c.ok) << c.what;
        EXPECT_EQ(graph.pathCount, c.paths) << c.what;
        for (int32_t p = 0; p < graph.pathCount; ++p) EXPECT_GT(graph.paths[p].count, 0) << c.what;
    }
    WaypointGraph full;
    std::string many = RawFile({}, 128);
    // Dropping the 11 header bytes leaves the bare path record, which is appended 128 times to a
    // header that declares 128: the most a graph holds.
    for (int i = 0; i < 128; ++i) many += RawFile({1}).substr(11);
    EXPECT_TRUE(LoadBytes(full, many));
    EXPECT_EQ(full.pathCount, 128);
}

TEST(WaypointGraph, EndsWithin180AreLinkedAndHeightCountsToTheFourthPower) {
    struct Case {
        Vector3 otherEnd;
        bool linked;
    };
    // Ends are linked when dx² + dz² + dy⁴ is at most 180² = 32400. A height of 13.4 gives about
    // 32242 and links, 13.5 gives about 33215 and does not, and (100, 10, 0) gives 10000 + 10000 =
    // 20000. Exactly 180 along the ground still links.
    const Case cases[] = {
        {{180, 0, 0}, true},   {{180.5f, 0, 0}, false}, {{0, 0, 180}, true},
        {{0, 13.4f, 0}, true}, {{0, 13.5f, 0}, false},  {{100, 10, 0}, true},
    };
    for (const Case& c : cases) {
        WaypointFile file;
        // The last point of the first path meets the first point of the second. The outer ends lie
        // 300 or more from the other path, so they must stay without links.
        file.paths = {Path({{-300, 0, 0}, {0, 0, 0}}), Path({c.otherEnd, {c.otherEnd.x + 500, c.otherEnd.y, 0}})};
        WaypointGraph graph;
        ASSERT_TRUE(LoadBytes(graph, file.Encode()));
        LinkWaypointPaths(graph);
        const WaypointPath& a = graph.paths[0];
        const WaypointPath& b = graph.paths[1];
        EXPECT_EQ(a.linkCount[1], c.linked ? 1 : 0) << c.otherEnd.x << "," << c.otherEnd.y;
        EXPECT_EQ(b.linkCount[0], c.linked ? 1 : 0);
        if (c.linked) {
            // The first index is the end of this path, 0 for its first point and 1 for its last,
            // and the second is the link's place in the list. linkEnd tells which end of the other
            // path is met. Each link is stored on both sides.
            EXPECT_EQ(a.linkPath[1][0], 1);
            EXPECT_EQ(a.linkEnd[1][0], 0);
            EXPECT_EQ(b.linkPath[0][0], 0);
            EXPECT_EQ(b.linkEnd[0][0], 1);
        }
        EXPECT_EQ(a.linkCount[0], 0);
    }
}

TEST(WaypointGraph, AtMost64LinksPerEnd) {
    WaypointFile file;
    // All 70 first points coincide, so each has 69 others in reach and the list stops at 64. The
    // last points are 300 apart and link to nothing.
    for (int i = 0; i < 70; ++i) file.paths.push_back(Path({{0, 0, 0}, {float(1000 + i * 300), 0, 0}}));
    WaypointGraph graph;
    ASSERT_TRUE(LoadBytes(graph, file.Encode()));
    LinkWaypointPaths(graph);
    EXPECT_EQ(graph.paths[0].linkCount[0], 64);
    EXPECT_EQ(graph.paths[0].linkCount[1], 0);
}

TEST(WaypointGraph, DeadEndIsWalkedBack) {
    WaypointFile file;
    file.paths = {Path({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}})};
    WaypointGraph graph;
    ASSERT_TRUE(LoadBytes(graph, file.Encode()));
    LinkWaypointPaths(graph);
    WaypointCursor cursor;
    // The last point, 10 away, is the nearest end, so the bot starts at point 2 heading for the
    // first point: direction 0 counts down, 1 counts up.
    PlaceBotOnPath(graph, cursor, {210, 0, 0});
    EXPECT_EQ(cursor.path, 0);
    EXPECT_EQ(cursor.pathPoint, 2);
    EXPECT_EQ(cursor.pathDirection, 0);
    // With no link at an end, the bot spends a step turning round there: the point stays the same
    // and the direction flips. Hence 0 and 2 each come twice in a row.
    const int expected[] = {1, 0, 0, 1, 2, 2, 1, 0};
    const int directions[] = {0, 0, 1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        StepWaypoint(graph, cursor, nullptr);
        EXPECT_EQ(cursor.path, 0);
        EXPECT_EQ(cursor.pathPoint, expected[i]) << "step " << i;
        EXPECT_EQ(cursor.pathDirection, directions[i]) << "step " << i;
    }
}

// A bot is placed at the path end nearest it, strictly smaller wins: of ends at one distance,
// the first path's, and of one path's two ends its first.
TEST(WaypointGraph, APlacementTieTakesTheEarlierPathEnd) {
    struct Case {
        const char* what;
        std::vector<WaypointPathData> paths;
        int path, point, direction;
    } cases[] = {
        {"two paths", {Path({{-100, 0, 0}, {0, 0, 500}}), Path({{100, 0, 0}, {0, 0, -500}})}, 0, 0, 1},
        {"one path's two ends", {Path({{0, 0, 900}}), Path({{-100, 0, 0}, {0, 0, 50}, {100, 0, 0}})}, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaypointFile file;
        file.paths = c.paths;
        WaypointGraph graph;
        ASSERT_TRUE(LoadBytes(graph, file.Encode()));
        LinkWaypointPaths(graph);
        WaypointCursor cursor;
        PlaceBotOnPath(graph, cursor, {0, 0, 0});
        EXPECT_EQ(cursor.path, c.path);
        EXPECT_EQ(cursor.pathPoint, c.point);
        EXPECT_EQ(cursor.pathDirection, c.direction);
    }
}

TEST(WaypointGraph, OnePointPathChoosesANewPathAtEveryStep) {
    WaypointFile file;
    // A single point is both the first and the last of its path, so the bot stands at an end
    // whichever way it faces. Its one neighbour in reach is 100 away; the other path's last point,
    // at 400, is too far.
    file.paths = {Path({{0, 0, 0}}), Path({{100, 0, 0}, {400, 0, 0}})};
    WaypointGraph graph;
    ASSERT_TRUE(LoadBytes(graph, file.Encode()));
    LinkWaypointPaths(graph);
    WaypointCursor cursor;
    PlaceBotOnPath(graph, cursor, {0, 0, 5});
    ASSERT_EQ(cursor.path, 0);
    EXPECT_EQ(cursor.pathPoint, 0);
    StepWaypoint(graph, cursor, nullptr);
    // The only link leads onto path 1 at its first point, walking toward its last.
    EXPECT_EQ(cursor.path, 1);
    EXPECT_EQ(cursor.pathPoint, 0);
    EXPECT_EQ(cursor.pathDirection, 1);
    EXPECT_EQ(cursor.firstPathChosen, 1);
}

TEST(WaypointGraph, GoalChoiceTakesTheLinkWhoseFarEndIsNearestTheGoal) {
    WaypointFile file;
    // The near ends would mislead here: for a goal at z = 900, path 2 starts closer (890 against
    // 900), yet path 1 ends 100 from the goal and path 2 ends 1900 from it. The goal at z = -900
    // turns both round.
    file.paths = {Path({{0, 0, 0}, {100, 0, 0}}), Path({{150, 0, 0}, {150, 0, 1000}}),
                  Path({{150, 0, 10}, {150, 0, -1000}})};
    WaypointGraph graph;
    ASSERT_TRUE(LoadBytes(graph, file.Encode()));
    LinkWaypointPaths(graph);
    ASSERT_EQ(graph.paths[0].linkCount[1], 2);
    for (float goalZ : {900.0f, -900.0f}) {
        WaypointCursor cursor;
        // The cursor is set by hand at the last point of path 0, heading outward, so the next step
        // has to choose a link.
        cursor.path = 0;
        cursor.pathPoint = 1;
        cursor.pathDirection = 1;
        cursor.firstPathChosen = 1;
        Vector3 goal(150, 0, goalZ);
        StepWaypoint(graph, cursor, &goal);
        EXPECT_EQ(cursor.path, goalZ > 0 ? 1 : 2);
        EXPECT_EQ(cursor.pathDirection, 1);
        EXPECT_EQ(cursor.pathPoint, 0);
        Vector3 target;
        ASSERT_TRUE(WaypointTarget(graph, cursor, target));
        EXPECT_EQ(target.x, 150);
    }
}

TEST(WaypointGraph, EmptyGraphLeavesTheCursorAlone) {
    WaypointGraph graph;
    WaypointCursor cursor;
    PlaceBotOnPath(graph, cursor, {0, 0, 0});
    StepWaypoint(graph, cursor, nullptr);
    ChooseNextPath(graph, cursor, nullptr);
    // The point -1 marks a cursor that is on no path. None of the three calls may index into a
    // graph without paths, and asking for a target then returns false.
    EXPECT_EQ(cursor.pathPoint, -1);
    Vector3 target;
    EXPECT_FALSE(WaypointTarget(graph, cursor, target));
}
