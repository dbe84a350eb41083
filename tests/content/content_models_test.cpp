// The content check of the models: every 3DS file loads through the engine's reader with all
// its textures found in each folder the game passes, and every vertex animation covers its
// frames on the mesh the game animates, with movement that fits each entry's use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content_check.h"
#include "engine/mesh.h"
#include "engine/object_set.h"
#include "engine/texture.h"
#include "tools/lib/content_manifest.h"
#include "game/vertex_animation.h"

using namespace content;
using namespace content_check;

namespace {

class ContentModels : public ::testing::Test {
protected:
    ContentModels() : here(RunFolder()) {}
    ScopedWorkingDir here;
};

struct Box {
    Vector3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
    void Add(const Vector3& p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    Vector3 Centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2}; }
    float Height() const { return max.y - min.y; }
};

Box BoxOf(const std::vector<Vector3>& frame) {
    Box b;
    for (const Vector3& p : frame) b.Add(p);
    return b;
}

// The largest distance a vertex moves between two frames once both are centred on their
// boxes, as the game centres the mesh at every step.
float Movement(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
    Vector3 ca = BoxOf(a).Centre(), cb = BoxOf(b).Centre();
    float most = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        float dx = (a[i].x - ca.x) - (b[i].x - cb.x), dy = (a[i].y - ca.y) - (b[i].y - cb.y),
              dz = (a[i].z - ca.z) - (b[i].z - cb.z);
        most = std::max(most, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    return most;
}

// Through the game's own loader, as the animation cache and the gun read it.
VertexAnimation LoadAnimation(const std::string& path) {
    VertexAnimation animation;
    EXPECT_TRUE(LoadPVF(animation, path.c_str(), nullptr)) << path;
    return animation;
}

}  // namespace

TEST_F(ContentModels, EveryModelLoadsWithAllItsTexturesInEveryFolderItIsLoadedFrom) {
    for (const ContentFile& f : Manifest()) {
        if (f.kind != FileKind::Model) continue;
        std::optional<std::string> bytes = ReadThroughStream(f.path);
        ASSERT_TRUE(bytes) << f.path;
        // A texture the model names but that is missing would end the game; find each first.
        std::vector<std::string> textures = MaterialTextures(*bytes);
        for (const std::string& folder : f.textureFolders)
            for (const std::string& texture : textures)
                ASSERT_TRUE(ReadThroughStream(folder + texture)) << f.path << " names " << folder + texture;
        for (const std::string& folder : f.textureFolders) {
            ObjectSet3DS set(f.path.c_str(), folder.c_str());
            ASSERT_EQ(set.loadError, 0u) << f.path;
            ASSERT_GE(set.GetMeshObjectCount(), 1) << f.path;
            int textured = 0;
            for (int i = 0; i < set.GetMeshObjectCount(); ++i) {
                Mesh* mesh = set.GetMeshObject(i)->mesh;
                ASSERT_NE(mesh, nullptr) << f.path;
                EXPECT_GT(mesh->polygonCount, 0) << f.path;
                for (int p = 0; p < mesh->polygonCount; ++p) {
                    Material* m = mesh->polygons[p].material;
                    ASSERT_NE(m, nullptr) << f.path;
                    if (m->texture) {
                        ++textured;
                        EXPECT_TRUE(m->texture->IsUsable()) << f.path;
                    }
                }
            }
            EXPECT_EQ(textured > 0, !textures.empty()) << f.path;
            set.DeleteContents();
        }
    }
}

TEST_F(ContentModels, EveryAnimationHasItsFramesOnTheMeshTheGameAnimates) {
    for (const AnimationSpec& spec : Animations()) {
        VertexAnimation animation = LoadAnimation(spec.animation);
        EXPECT_EQ(static_cast<int>(animation.frames.size()), spec.frames) << spec.animation;
        const ContentFile* model = FindContentFile(spec.model);
        ASSERT_NE(model, nullptr);
        ObjectSet3DS set(spec.model.c_str(), model->textureFolders[0].c_str());
        ASSERT_EQ(set.loadError, 0u) << spec.model;
        Mesh* mesh = set.GetMeshObject(0)->mesh;
        if (spec.welded) mesh->Weld(0.0001f);
        ASSERT_EQ(animation.vertexCount, mesh->vertexCount) << spec.animation;
        // Frame 0 is the pose the model was saved in, vertex for vertex (the gun's model is
        // saved at the size the game scales it up from).
        float scale = spec.model.find("gun/") != std::string::npos ? 14.0f : 1.0f;
        float worst = 0;
        for (int v = 0; v < mesh->vertexCount; ++v) {
            const Vector3& a = animation.frames[0][v];
            const Vector3& b = mesh->vertices[v].position;
            worst = std::max(
                {worst, std::fabs(a.x - b.x * scale), std::fabs(a.y - b.y * scale), std::fabs(a.z - b.z * scale)});
        }
        EXPECT_LT(worst, 0.01f * scale) << spec.animation;
        set.DeleteContents();
    }
}

TEST_F(ContentModels, CharacterAnimationsMoveTheWayEachEntryIsUsed) {
    const auto& table = CharacterFrameTable();
    for (const CharacterSpec& c : Characters()) {
        VertexAnimation a = LoadAnimation(std::string("graphics.dat/") + c.folder + "model.pvf");
        ASSERT_EQ(static_cast<int>(a.frames.size()), CHARACTER_FRAMES) << c.id;
        float standing = BoxOf(a.frames[0]).Height();
        EXPECT_GT(standing, 38.0f) << c.id;
        EXPECT_LT(standing, 52.0f) << c.id;
        auto range = [&](int entry) { return table[entry]; };
        auto most = [&](int entry) {
            float m = 0;
            for (int f = range(entry).first; f <= range(entry).last; ++f)
                m = std::max(m, Movement(a.frames[range(entry).first], a.frames[f]));
            return m;
        };
        // Standing on the feet in every standing entry, lying low in the crawl entries.
        for (int entry : {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 20, 22})
            for (int f = range(entry).first; f <= range(entry).last; ++f)
                EXPECT_GT(BoxOf(a.frames[f]).Height(), standing * 0.85f) << c.id << " frame " << f;
        for (int entry : {14, 16, 17, 18, 19})
            for (int f = range(entry).first; f <= range(entry).last; ++f)
                EXPECT_LT(BoxOf(a.frames[f]).Height(), standing * 0.5f) << c.id << " frame " << f;
        // Walking, running, strafing and crawling move the limbs; idling barely does.
        for (int entry : {3, 4, 5, 6, 8, 9, 10, 11, 16, 17, 18, 19})
            EXPECT_GT(most(entry), 3.0f) << c.id << " entry " << entry;
        EXPECT_GT(most(1), 0.05f) << c.id;
        EXPECT_LT(most(1), 2.0f) << c.id;
        EXPECT_LT(most(14), 2.0f) << c.id;
        EXPECT_GT(most(8), most(3)) << c.id << ": running strides further than walking";
        // Loops join up: the last frame of a cycle leads smoothly into its first.
        for (int entry : {1, 3, 6, 8, 9, 10, 11, 14, 16, 19}) {
            float step = Movement(a.frames[range(entry).first], a.frames[range(entry).first + 1]);
            float wrap = Movement(a.frames[range(entry).last], a.frames[range(entry).first]);
            EXPECT_LT(wrap, step * 1.6f + 0.05f) << c.id << " entry " << entry;
        }
        // Going down and getting up pass between the two stances.
        EXPECT_GT(BoxOf(a.frames[range(15).first]).Height(), standing * 0.85f) << c.id;
        EXPECT_LT(BoxOf(a.frames[range(15).last]).Height(), standing * 0.5f) << c.id;
        EXPECT_LT(BoxOf(a.frames[range(23).first]).Height(), standing * 0.5f) << c.id;
        EXPECT_GT(BoxOf(a.frames[range(23).last]).Height(), standing * 0.85f) << c.id;
    }
}

// Crawling, the first-person view sees none of its own body: the camera stands 0.8 of the
// mesh's half height above the middle of its box (where the game centres the mesh), pitches
// up to 60 degrees either way, and draws from 20 units ahead within its field of view (half
// angles whose tangents are 1 / 1.5708 up and down and 1 / (1.5708 x 0.75) to the sides on
// the 640 x 480 display). Through every crawl frame, the blends between the frames a cycle
// steps through, and the blends from the idle stance into each crawl and back (the way down
// and up) no vertex of the character lies in that view, with a unit and a twentieth to spare.
TEST_F(ContentModels, CrawlingKeepsTheBodyOutOfTheFirstPersonView) {
    constexpr float NEAR_PLANE = 20.0f - 1.0f, EYE = 0.8f;
    constexpr float UP_SLOPE = 1.05f / 1.5707964f, SIDE_SLOPE = 1.05f / (1.5707964f * 0.75f);
    const auto& table = CharacterFrameTable();
    for (size_t c = 0; c < Characters().size(); ++c) {
        const CharacterSpec& character = Characters()[c];
        VertexAnimation a = LoadAnimation(std::string("graphics.dat/") + character.folder + "model.pvf");
        ASSERT_EQ(static_cast<int>(a.frames.size()), CHARACTER_FRAMES) << character.id;
        // The model faces -x, except the third, which the game turns a quarter round.
        const Vector3 forward = c == 2 ? Vector3{0, 0, 1} : Vector3{-1, 0, 0};
        const Vector3 side = c == 2 ? Vector3{1, 0, 0} : Vector3{0, 0, 1};
        int seen = 0;
        float deepest = 0;
        std::string first;
        auto check = [&](const std::vector<Vector3>& from, const std::vector<Vector3>& to, float t,
                         const std::string& what) {
            std::vector<Vector3> pose(from.size());
            for (size_t v = 0; v < from.size(); ++v) pose[v] = from[v].Plus(to[v].Minus(from[v]).Scaled(t));
            Box box = BoxOf(pose);
            Vector3 eye = box.Centre();
            eye.y += (box.max.y - box.min.y) * 0.5f * EYE;
            for (int degrees = -60; degrees <= 60; ++degrees) {
                const float p = float(degrees) * 3.14159265f / 180.0f;
                const Vector3 view = forward.Scaled(std::cos(p)).Plus({0, -std::sin(p), 0});
                const Vector3 up = forward.Scaled(std::sin(p)).Plus({0, std::cos(p), 0});
                for (const Vector3& q : pose) {
                    const Vector3 d = q.Minus(eye);
                    const float z = d.Dot(view);
                    if (z <= NEAR_PLANE || std::fabs(d.Dot(up)) > z * UP_SLOPE ||
                        std::fabs(d.Dot(side)) > z * SIDE_SLOPE)
                        continue;
                    if (seen++ == 0) first = what + " at pitch " + std::to_string(degrees);
                    deepest = std::max(deepest, z);
                }
            }
        };
        for (int entry : {14, 16, 17, 18, 19}) {
            const int begin = table[entry].first, last = table[entry].last;
            for (int f = begin; f <= last; ++f) {
                const int next = f == last ? begin : f + 1;
                for (float t : {0.0f, 0.5f})
                    check(a.frames[f], a.frames[next], t, "frame " + std::to_string(f) + " to " + std::to_string(next));
            }
            // Down from the idle stance into the crawl, and up again from any crawl frame: the
            // queue blends the frame it shows into the next entry's first.
            for (int idle = table[1].first; idle <= table[1].last; ++idle)
                for (float t : {0.25f, 0.5f, 0.75f}) {
                    check(a.frames[idle], a.frames[begin], t,
                          "idle frame " + std::to_string(idle) + " to " + std::to_string(begin));
                    if (idle == table[1].first)
                        for (int f = begin; f <= last; ++f)
                            check(a.frames[f], a.frames[idle], t,
                                  "frame " + std::to_string(f) + " to idle frame " + std::to_string(idle));
                }
        }
        EXPECT_EQ(seen, 0) << character.id << ": vertices in view, first " << first << ", as far as " << deepest;
    }
}

TEST_F(ContentModels, GunAnimationsReloadFireAndCock) {
    for (const GunSpec& g : Guns()) {
        VertexAnimation a = LoadAnimation(std::string(g.folder) + "model.pvf");
        ASSERT_EQ(static_cast<int>(a.frames.size()), g.frames) << g.id;
        const std::vector<Vector3>& idle = a.frames[7];
        float reload = 0, fire = 0, cock = 0;
        for (int f = 0; f <= 6; ++f) reload = std::max(reload, Movement(idle, a.frames[f]));
        for (int f = 7; f <= 10; ++f)
            for (size_t v = 0; v < idle.size(); ++v) fire = std::max(fire, std::fabs(a.frames[f][v].z - idle[v].z));
        for (int f = 11; f <= 20 && f < g.frames; ++f) cock = std::max(cock, Movement(idle, a.frames[f]));
        EXPECT_GT(reload, 1.0f) << g.id;
        EXPECT_GT(fire, 0.5f) << g.id << ": firing kicks the gun back";
        if (g.pump) {
            EXPECT_GT(cock, 1.0f) << g.id << ": the pump handle moves";
        }
        // Every frame keeps the whole gun and the shoulders that balance it behind the view:
        // no vertex flies off.
        for (const auto& frame : a.frames) EXPECT_LT(BoxOf(frame).max.z - BoxOf(frame).min.z, 80.0f) << g.id;
    }
}
