// ".pvf" loading, the animation cache and the frame queue.
#include <gtest/gtest.h>

#include <cstring>

#include <string>

#include "common/temp_dir.h"
#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "game/animation_queue.h"
#include "game/log.h"
#include "game/vertex_animation.h"
#include "game/vertex_animation_cache.h"
#include "tools/lib/byte_writer.h"
#include "tools/lib/vertex_animation_file.h"

using content::ByteWriter;
using content::VertexAnimationFile;

namespace {

// Frame f moves vertex v to (f, v, 0).
VertexAnimationFile Animation(int frames, int vertices) {
    VertexAnimationFile file;
    file.vertexCount = vertices;
    for (int f = 0; f < frames; ++f) {
        std::vector<Vector3> positions;
        // The frame goes into x and the vertex into y, so one position read back tells which frame
        // and which vertex it came from.
        for (int v = 0; v < vertices; ++v) positions.push_back({float(f), float(v), 0});
        file.frames.push_back(positions);
    }
    return file;
}

bool LoadBytes(VertexAnimation& animation, const std::string& bytes, Log* log = nullptr) {
    return LoadPVFFromMemory(animation, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "test.pvf", log);
}

}  // namespace

TEST(VertexAnimation, LoadsTheWritersFile) {
    TempDir dir;
    WriteWholeFile(dir.File("model.pvf"), Animation(3, 4).Encode());
    VertexAnimation animation;
    ASSERT_TRUE(LoadPVF(animation, dir.File("model.pvf").c_str(), nullptr));
    EXPECT_EQ(animation.frameCount, 3);
    EXPECT_EQ(animation.vertexCount, 4);
    EXPECT_EQ(animation.frames[2][3], Vector3(2, 3, 0));
    EXPECT_EQ(std::string(animation.name), dir.File("model.pvf"));
    // The failed load goes into the animation that was just filled, to show that it clears the
    // name the earlier load left.
    EXPECT_FALSE(LoadPVF(animation, dir.File("none.pvf").c_str(), nullptr));
    EXPECT_STREQ(animation.name, "");
}

TEST(VertexAnimation, WrongFrameNumberFailsAndIsLogged) {
    TempDir dir;
    std::string bytes = Animation(4, 2).Encode();
    // The third frame (position 2) carries the number 3.
    size_t third = 14 + 2 * (4 + 2 * 12);
    // The header takes 14 bytes (6 of magic, two 4-byte counts) and each frame 4 + 2 x 12 = 28, so
    // the third frame's number starts at byte 14 + 56 = 70. Its low byte comes first, and the
    // change turns 2 into 3.
    bytes[third] = 3;
    Log log(dir.File("dabber.log").c_str());
    VertexAnimation animation;
    EXPECT_FALSE(LoadBytes(animation, bytes, &log));
    // The two frames read before the bad one stay in the animation. A failed load is told by the
    // return value and the empty name, not by a frame count of 0.
    EXPECT_EQ(animation.frameCount, 2);
    EXPECT_STREQ(animation.name, "");
    std::string text = ReadWholeFile(dir.File("dabber.log"));
    // The log names the position the loader had reached, 2, not the number 3 it found there.
    EXPECT_NE(text.find("LoadPVF: frame 2 failed.."), std::string::npos) << text;
    EXPECT_NE(text.find("LoadPVF: file has 4 frames with 2 verts"), std::string::npos) << text;
}

TEST(VertexAnimation, HeadersOutsideTheFileAreRefusedWithoutOverrun) {
    // Builds just the 14-byte header, so that its counts can disagree with the bytes that follow.
    // The length 6 is given because the magic includes its zero byte, which a plain C string would
    // drop.
    auto header = [](const char* magic, int32_t vertices, int32_t frames) {
        ByteWriter w;
        w.Raw(std::string(magic, 6));
        w.I32(vertices);
        w.I32(frames);
        return w.Take();
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        int32_t frames;
    };
    std::string good = Animation(2, 3).Encode();
    // The counts are what is left after the load, failed or not. The good file is 14 + 2 x (4 + 3
    // x 12) = 94 bytes long; without its last 5 the first frame, ending at byte 54, is still
    // whole, so 1 remains. With 1000 frames declared, the 2 present are read before the load
    // fails. A header without frames is a valid file.
    const Case cases[] = {
        {"wrong magic", header("QMPVG\0", 1, 1), false, 0},
        {"magic only", std::string("QMPVF\0", 6), false, 0},
        {"negative vertex count", header("QMPVF\0", -1, 1), false, 0},
        {"negative frame count", header("QMPVF\0", 1, -5), false, 0},
        {"huge vertex count", header("QMPVF\0", 0x7fffffff, 1) + std::string(16, '\0'), false, 0},
        {"more frames than the file holds", header("QMPVF\0", 3, 1000) + good.substr(14), false, 2},
        {"cut inside a frame", good.substr(0, good.size() - 5), false, 1},
        {"no frames", header("QMPVF\0", 3, 0), true, 0},
        {"whole file", good, true, 2},
    };
    for (const Case& c : cases) {
        VertexAnimation animation;
        EXPECT_EQ(LoadBytes(animation, c.bytes), c.ok) << c.what;
        EXPECT_EQ(animation.frameCount, c.frames) << c.what;
        // The vector has to agree with frameCount after a failure too, or code looping up to
        // frameCount would index past its end.
        EXPECT_EQ(int32_t(animation.frames.size()), c.frames) << c.what;
    }
}

TEST(VertexAnimationCache, SharesLoadsAndReturnsTheLastEntryWhenFull) {
    TempDir dir;
    std::string names[5];
    for (int i = 0; i < 5; ++i) {
        names[i] = dir.File(std::string("m") += char('0' + i)) + ".pvf";
        // File i has i + 1 frames, so the frame count of a cached animation tells which file it
        // was loaded from.
        WriteWholeFile(names[i], Animation(i + 1, 2).Encode());
    }
    Log log(dir.File("dabber.log").c_str());
    VertexAnimationCache cache;
    VertexAnimation* first = cache.Find(names[0].c_str(), &log);
    ASSERT_NE(first, nullptr);
    // Finding the same name again gives back the same pointer and uses no second entry. This
    // lookup is also the one that logs the match at entry 0 checked at the end.
    EXPECT_EQ(cache.Find(names[0].c_str(), &log), first);
    for (int i = 1; i < 4; ++i) ASSERT_NE(cache.Find(names[i].c_str(), &log), nullptr);
    EXPECT_EQ(cache.count, 4);
    // A fifth different file gets the fourth entry's animation.
    VertexAnimation* fifth = cache.Find(names[4].c_str(), &log);
    EXPECT_EQ(fifth, &cache.entries[3]);
    // Four frames belong to the fourth file; the fifth has five. The full cache hands out the old
    // animation without loading the new file over it.
    EXPECT_EQ(fifth->frameCount, 4);
    std::string text = ReadWholeFile(dir.File("dabber.log"));
    EXPECT_NE(text.find("Database Full"), std::string::npos);
    EXPECT_NE(text.find("Found Match: 0"), std::string::npos);
}

TEST(VertexAnimationCache, AFileThatDoesNotLoadTakesNoEntry) {
    TempDir dir;
    WriteWholeFile(dir.File("good.pvf"), Animation(2, 2).Encode());
    VertexAnimationCache cache;
    // Six failures are more than the four entries the cache holds, so failed loads that used up
    // entries would leave no room for the good file below.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(cache.Find(dir.File("missing.pvf").c_str(), nullptr), nullptr);
    EXPECT_EQ(cache.count, 0);
    VertexAnimation* good = cache.Find(dir.File("good.pvf").c_str(), nullptr);
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good, &cache.entries[0]);
    // Release empties the entries themselves as well as the count: the first one is back to 0
    // frames.
    cache.Release();
    EXPECT_EQ(cache.count, 0);
    EXPECT_EQ(cache.entries[0].frameCount, 0);
}

namespace {

// A mesh of four vertices and one triangle for the queue to move, freed with the puppet. The
// vertices start at (9, 9, 9), a place no vertex has in the small animations, and the triangle's
// corners point into the mesh's own vertex array.
struct Puppet {
    Puppet() : object(new MeshObject(4, 1)) {
        for (int v = 0; v < 4; ++v) object->mesh->vertices[v].position = {9, 9, 9};
        Polygon& p = object->mesh->polygons[0];
        for (int k = 0; k < 3; ++k) p.corners[k] = &object->mesh->vertices[k];
    }
    ~Puppet() { delete object; }
    MeshObject* object;
};

}  // namespace

TEST(AnimationQueue, StepsAdvanceOneFrameWhateverTheStep) {
    VertexAnimation animation;
    ASSERT_TRUE(LoadBytes(animation, Animation(10, 4).Encode()));
    struct Case {
        float step;
        int callsPerFrame;
    };
    // The time within a frame grows by the step at each call, and on reaching 1 the front frame is
    // dropped and the time set back to 0. A step of 0.25 takes four calls; 2.5 takes one and moves
    // on by one frame, with the excess 1.5 thrown away. These steps are exact in binary, so the
    // sums reach 1 without rounding.
    for (Case c : {Case{0.25f, 4}, Case{2.5f, 1}, Case{0.5f, 2}}) {
        Puppet puppet;
        AnimationQueue queue;
        queue.PushRange(0, 9);
        int calls = 0;
        while (queue.frames.front() == 0) {
            queue.Step(puppet.object, &animation, c.step, 0, nullptr);
            ++calls;
        }
        EXPECT_EQ(calls, c.callsPerFrame) << c.step;
        EXPECT_EQ(queue.t, 0.0f);
    }
}

TEST(AnimationQueue, BlendsLinearlyAndSetsThePivotToTheLowestPoint) {
    VertexAnimationFile file = Animation(2, 4);
    // Vertex 2 goes from y = 2 in frame 0 to y = 10 here while the others keep their height, so a
    // quarter of the way it is at 2 + 8 x 0.25 = 4.
    file.frames[1][2] = {1, 10, 0};
    VertexAnimation animation;
    ASSERT_TRUE(LoadBytes(animation, file.Encode()));
    Puppet puppet;
    AnimationQueue queue;
    queue.PushRange(0, 1);
    ASSERT_TRUE(queue.Step(puppet.object, &animation, 0.25f, 0, nullptr));  // t = 0: frame 0
    ASSERT_TRUE(queue.Step(puppet.object, &animation, 0.25f, 0, nullptr));  // t = 0.25
    const Mesh& mesh = *puppet.object->mesh;
    // Blended positions, then centred on their box: y from 0 to 3.0 + (10 - 2) x 0.25 = 4.
    EXPECT_NEAR(mesh.vertices[2].position.y - mesh.vertices[0].position.y, 2.0f + 8 * 0.25f, 1e-5);
    // Differences between vertices are compared because the step moves the whole mesh to centre
    // it. All vertices share the frame's x, so theirs is 0 at any time.
    EXPECT_NEAR(mesh.vertices[1].position.x - mesh.vertices[0].position.x, 0, 1e-5);
    EXPECT_NEAR(puppet.object->pivot.y, mesh.BoundsMin().y, 1e-6);
}

TEST(AnimationQueue, QueueCases) {
    VertexAnimation animation;
    ASSERT_TRUE(LoadBytes(animation, Animation(270, 4).Encode()));
    {
        // Stepping 58-67 until false leaves 66 and 67 for the caller to queue more after.
        Puppet puppet;
        AnimationQueue queue;
        queue.PushRange(58, 67);
        // The guard ends the loop should Step go on returning true. At two calls a frame, the
        // eight frames 58 to 65 need about sixteen.
        int guard = 0;
        while (queue.Step(puppet.object, &animation, 0.5f, 0, nullptr) && ++guard < 100) {}
        ASSERT_EQ(queue.Length(), 2);
        EXPECT_EQ(queue.frames[0], 66);
        EXPECT_EQ(queue.frames[1], 67);
    }
    AnimationQueue queue;
    // A range whose end lies before its start queues nothing.
    queue.PushRange(5, 4);
    EXPECT_EQ(queue.Length(), 0);
    // An empty queue returns false even with no object given, and with one just below.
    EXPECT_FALSE(queue.Step(nullptr, &animation, 0.1f, 0, nullptr));
    Puppet puppet;
    EXPECT_FALSE(queue.Step(puppet.object, &animation, 0.1f, 0, nullptr));
    queue.PushRange(1, 6);
    queue.Push(40);
    // Of the queued 1 to 6 and 40, the first two stay: the frame being shown and the one it is
    // blending into. That lets a new sequence follow without a jump.
    queue.KeepCurrent();
    ASSERT_EQ(queue.Length(), 2);
    EXPECT_EQ(queue.frames[1], 2);
    // Clear with 1 leaves these two frames in place, and with 0 it empties the queue.
    queue.Clear(1);
    EXPECT_EQ(queue.Length(), 2);
    queue.Clear(0);
    EXPECT_EQ(queue.Length(), 0);
}

TEST(AnimationQueue, FramesAndVerticesPastTheAnimationStayInBounds) {
    // Two frames of two vertices against a four-vertex mesh and frames up to 269.
    VertexAnimation animation;
    ASSERT_TRUE(LoadBytes(animation, Animation(2, 2).Encode()));
    Puppet puppet;
    AnimationQueue queue;
    queue.PushRange(268, 269);
    queue.Push(-3);
    // At two calls a frame, the first calls blend 268 with 269 and later ones reach the -3, so
    // frame numbers past both ends of the animation are used.
    for (int i = 0; i < 6; ++i) queue.Step(puppet.object, &animation, 0.5f, 0, nullptr);
    // The vertices the animation does not cover keep their place relative to the others,
    // and the box the step leaves holds them too.
    const Mesh& mesh = *puppet.object->mesh;
    EXPECT_EQ(mesh.vertexCount, 4);
    Vector3 low = mesh.BoundsMin(), high = mesh.BoundsMax();
    // The stored box is compared bit for bit with the one worked out from the vertices, so it must
    // be taken after the last vertex has moved.
    EXPECT_EQ(std::memcmp(&mesh.boundsMin, &low, sizeof low), 0);
    EXPECT_EQ(std::memcmp(&mesh.boundsMax, &high, sizeof high), 0);
    // Without an animation Step returns false even though frames are still queued.
    EXPECT_FALSE(queue.Step(puppet.object, nullptr, 0.5f, 0, nullptr));
}
