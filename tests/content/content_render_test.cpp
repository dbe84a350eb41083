// The render check of the content: every arena from a spawn point at eye height and from
// above, every character and every gun, drawn by the real plug-in through the engine's own
// loaders (3DS reader, sky, textures) and saved as PNG pictures in the build folder
// (renders/), so they can be looked at. The checks catch what a player would see as broken:
// a black band in a sky, an untextured level polygon, a model that fills nothing or
// everything, a spawn point in the dark.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "content_check.h"
#include "engine/camera_node.h"
#include "engine/matrix4.h"
#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/render_driver.h"
#include "engine/sky.h"
#include "engine/texture.h"
#include "support/image.h"
#include "support/image_codec.h"
#include "tools/lib/content_manifest.h"
#include "frontend/match_settings.h"
#include "game/animation_queue.h"
#include "game/hud.h"
#include "game/map.h"
#include "game/vertex_animation.h"

using namespace content;
using namespace content_check;

namespace {

constexpr int32_t W = 320, H = 240;
// The camera's height above a spawn point: a walker's root stands 22.5 above the floor and
// the eye sits at 0.8 of the half height above the root.
constexpr float EYE_HEIGHT = 40.0f;
// The most of the middle third of the gun view (a ninth of the window) the first-person
// marker may cover: the barrel's end may reach into its lower right corner.
constexpr float MIDDLE_THIRD_SHARE = 0.05f;

struct Shot {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bgr;
    const uint8_t* At(int x, int y) const { return bgr.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
    float Brightness(int x, int y) const {
        const uint8_t* p = At(x, y);
        return 0.299f * p[2] + 0.587f * p[1] + 0.114f * p[0];
    }
};

RenderDevice* Device() {
    static RenderDriver* driver = new RenderDriver((std::string(TAVRINEL_RUN_DIR) + "/direct3d.so").c_str());
    static RenderDevice* device = driver->IsValid() ? driver->OpenDevice() : nullptr;
    return device;
}

bool SavePng(const std::string& path, const Shot& shot) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, shot.width, shot.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int y = 0; y < shot.height; ++y) png_write_row(png, const_cast<uint8_t*>(shot.At(0, y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

std::string RenderFolder() {
    std::filesystem::create_directories(TAVRINEL_RENDER_DIR);
    return TAVRINEL_RENDER_DIR;
}

// The brightness range of a picture as the texture loader reads it.
std::pair<float, float> BrightnessRange(const char* file) {
    Image image;
    if (!image.Load(file)) {
        ADD_FAILURE() << "cannot load " << file;
        return {0, 255};
    }
    image.Convert(PIXEL_RGB888);
    float low = 255, high = 0;
    for (int32_t i = 0; i < image.pixelCount; ++i) {
        const uint8_t* p = image.pixels + size_t(i) * 3;
        float b = 0.299f * p[2] + 0.587f * p[1] + 0.114f * p[0];
        low = std::min(low, b);
        high = std::max(high, b);
    }
    return {low, high};
}

// The sky of each arena as the match creates it; side 0 null for no sky.
struct SkySetup {
    const char* sides[4];
    const char* layer;
    float upperScale, lowerScale, upperSpeed, upperAmplitude, offset;
    float farPlane;
};

SkySetup SkyOf(int arena) {
    const SkySetup day{{"graphics.dat/skybox/sky1.jpg", "graphics.dat/skybox/sky2.jpg", "graphics.dat/skybox/sky3.jpg",
                        "graphics.dat/skybox/sky4.jpg"},
                       "graphics.dat/skybox/skylayer.jpg",
                       1.0f,
                       0.5f,
                       1.0f,
                       60,
                       5,
                       2000};
    switch (arena) {
        case 0: return day;
        case 1:
            return {{"graphics.dat/skybox/gloomy/sky1.jpg", "graphics.dat/skybox/gloomy/sky2.jpg",
                     "graphics.dat/skybox/gloomy/sky3.jpg", "graphics.dat/skybox/gloomy/sky4.jpg"},
                    "graphics.dat/skybox/skylayer.jpg",
                    1.0f,
                    0.5f,
                    0.5f,
                    60,
                    10,
                    1000};
        case 3: {
            SkySetup s = day;
            s.farPlane = 2300;
            return s;
        }
        case 4:
            return {{"graphics.dat/skybox/ghetto/skyb1.jpg", "graphics.dat/skybox/ghetto/skyb2.jpg",
                     "graphics.dat/skybox/ghetto/skyb3.jpg", "graphics.dat/skybox/ghetto/skyb4.jpg"},
                    nullptr,
                    0.6f,
                    0.6f,
                    0,
                    0,
                    0,
                    2000};
        default: return {{nullptr, nullptr, nullptr, nullptr}, nullptr, 0, 0, 0, 0, 0, 1400};
    }
}

class ContentRender : public ::testing::Test {
protected:
    ContentRender() : here(RunFolder()) {}

    void SetUp() override {
        RegisterImageCodecs();
        device = Device();
        ASSERT_NE(device, nullptr) << "the plug-in does not load from " << TAVRINEL_RUN_DIR;
        ASSERT_EQ(device->Open(W, H), 1) << "no GL display (SDL_VIDEODRIVER=offscreen with Mesa is expected)";
    }
    void TearDown() override {
        DestroySky();
        if (device) device->Close();
    }

    void Begin(const Vector3& clear) {
        device->Frame(FRAME_BEGIN);
        device->SetClearColour(&clear);
        device->ClearAll();
    }
    Shot End(const std::string& name) {
        device->Frame(FRAME_END);
        Shot shot;
        Image* image = device->GrabScreen(3);
        if (!image) {
            ADD_FAILURE() << "GrabScreen gave no image";
            return shot;
        }
        shot.width = image->width;
        shot.height = image->height;
        shot.bgr.assign(image->pixels, image->pixels + size_t(image->width) * size_t(image->height) * 3);
        device->ReleaseScreen(image);
        std::string path = RenderFolder() + "/" + name + ".png";
        EXPECT_TRUE(SavePng(path, shot)) << path;
        return shot;
    }

    // The share of the frame whose pixels differ from the clear colour.
    static float Coverage(const Shot& shot, const uint8_t clearBgr[3]) {
        int covered = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const uint8_t* p = shot.At(x, y);
                if (std::abs(p[0] - clearBgr[0]) + std::abs(p[1] - clearBgr[1]) + std::abs(p[2] - clearBgr[2]) > 12)
                    ++covered;
            }
        return float(covered) / float(shot.width * shot.height);
    }

    // A model file drawn alone, centred and seen from the front at a slight angle, on a
    // magenta ground that no content uses.
    // `front`: the model faces -z (the menu's models), else -x (characters and guns).
    // `pose`: vertex positions for the first mesh (welded first), a frame of its animation.
    Shot RenderModel(const std::string& path, const std::string& folder, const char* skin, const std::string& name,
                     bool front = false, const std::vector<Vector3>* pose = nullptr) {
        TextureLibrary library;
        ObjectSet3DS set(path.c_str(), folder.c_str(), &library);
        EXPECT_EQ(set.loadError, 0u) << path;
        if (pose && set.GetMeshObjectCount() > 0) {
            Mesh* mesh = set.GetMeshObject(0)->mesh;
            mesh->Weld(0.0001f);
            EXPECT_EQ(size_t(mesh->vertexCount), pose->size()) << path;
            for (int v = 0; v < mesh->vertexCount && size_t(v) < pose->size(); ++v)
                mesh->vertices[v].position = (*pose)[size_t(v)];
            mesh->ComputeNormals();
            mesh->Changed();
        }
        Texture* skinTexture = skin ? library.Get(skin, 3) : nullptr;
        Vector3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
        set.GetScene()->Update();
        for (int i = 0; i < set.GetMeshObjectCount(); ++i) {
            MeshObject* object = set.GetMeshObject(i);
            Mesh* mesh = object->mesh;
            for (int v = 0; v < mesh->vertexCount; ++v) {
                Vector3 p = mesh->vertices[v].position.Transformed(object->world);
                low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
            }
            if (skinTexture)
                for (int p = 0; p < mesh->polygonCount; ++p)
                    if (mesh->polygons[p].material) mesh->polygons[p].material->texture = skinTexture;
        }
        Vector3 centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
        float size = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
        library.UploadAll(device);
        CameraNode camera;
        camera.Attach(set.GetScene());
        camera.SetNear(size * 0.05f);
        camera.SetFar(size * 10);
        camera.position = front ? Vector3{centre.x + size * 0.3f, centre.y + size * 0.25f, centre.z - size * 1.05f}
                                : Vector3{centre.x - size * 0.75f, centre.y + size * 0.2f, centre.z - size * 0.35f};
        // The look-at turns from the node's world position: bring it up to date first.
        set.GetScene()->Update();
        camera.LookAt(centre, {0, -1, 0});
        set.GetScene()->ambient = {0.9f, 0.9f, 0.9f};
        Begin({1, 0, 1});
        set.GetScene()->Update();
        set.GetScene()->CollectVisible(&camera);
        set.GetScene()->Render(device, &camera);
        Shot shot = End(name);
        camera.Detach();
        set.DeleteContents();
        return shot;
    }

    ScopedWorkingDir here;
    RenderDevice* device = nullptr;
};

}  // namespace

TEST_F(ContentRender, EveryArenaFromASpawnPointAndFromAbove) {
    for (int arena = 0; arena < ARENA_COUNT; ++arena) {
        const ArenaSpec& spec = Arenas()[arena];
        SCOPED_TRACE(spec.name);
        // Loaded and prepared as a match loads it, with the arena's bake light.
        SetSelectedArena(arena);
        // The map leaves the textures to the library's owner, as the match's library keeps them.
        struct OwnedLibrary : TextureLibrary {
            ~OwnedLibrary() {
                if (Texture** textures = ToArray()) {
                    for (Texture** t = textures; *t; ++t) delete *t;
                    delete[] textures;
                }
            }
        } library;
        Map map;
        ASSERT_TRUE(map.Load(LevelModelPath(arena).c_str(), "", LevelTextureFolder(arena).c_str(), &library));
        ASSERT_TRUE(map.LoadSettings(LevelDataPath(arena).c_str()));
        map.scene->Update();
        // Every polygon of the level carries a texture: an untextured one draws flat grey.
        int untextured = 0;
        Vector3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
        for (SceneNode* n = map.objectSet->GetScene()->firstChild; n; n = n->nextSibling) {
            if (n->kind != NODE_MESH) continue;
            Mesh* mesh = static_cast<MeshObject*>(n)->mesh;
            if (!mesh) continue;
            for (int v = 0; v < mesh->vertexCount; ++v) {
                Vector3 p = mesh->vertices[v].position.Transformed(n->world);
                low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
            }
            for (int p = 0; p < mesh->polygonCount; ++p)
                if (!mesh->polygons[p].material || !mesh->polygons[p].material->texture) ++untextured;
        }
        EXPECT_EQ(untextured, 0) << "untextured level polygons";
        library.UploadAll(device);

        SkySetup skySetup = SkyOf(arena);
        std::pair<float, float> skyRange{255, 0};
        if (skySetup.sides[0]) {
            CreateSky(skySetup.sides[0], skySetup.sides[1], skySetup.sides[2], skySetup.sides[3], skySetup.layer,
                      nullptr, skySetup.upperScale, skySetup.lowerScale, skySetup.upperSpeed, skySetup.upperAmplitude,
                      0, 0, skySetup.offset);
            UploadSky(device);
            for (const char* f :
                 {skySetup.sides[0], skySetup.sides[1], skySetup.sides[2], skySetup.sides[3], skySetup.layer}) {
                if (!f) continue;
                auto r = BrightnessRange(f);
                skyRange = {std::min(skyRange.first, r.first), std::max(skyRange.second, r.second)};
            }
        }

        Scene& scene = *map.scene;
        CameraNode camera;
        camera.Attach(&scene);
        camera.SetNear(20);
        camera.SetFar(skySetup.farPlane);

        // The first blue spawn point, looking toward the red base.
        Vector3 eye = map.teamSpawnPoints[0];
        eye.y += EYE_HEIGHT;
        Vector3 middle{(low.x + high.x) / 2, low.y, (low.z + high.z) / 2};
        float extent = std::max(high.x - low.x, high.z - low.z);
        Vector3 target = map.redBase;
        target.y = eye.y;
        const struct {
            const char* view;
            Vector3 from, to;
        } views[] = {
            {"spawn", eye, target},
            {"above", {middle.x, high.y + extent * 0.75f, middle.z - extent * 0.45f}, middle},
        };
        for (const auto& v : views) {
            SCOPED_TRACE(v.view);
            // The view from above sees the whole level, past the match's far plane.
            camera.SetFar(std::string(v.view) == "spawn" ? skySetup.farPlane : extent * 3);
            camera.position = v.from;
            scene.Update();
            camera.LookAt(v.to, {0, -1, 0});
            std::string name = std::string("arena_") + spec.id + "_" + v.view;
            if (skySetup.sides[0]) {
                // The sky alone: every pixel lies within the brightness its pictures hold.
                Begin({0, 0, 0});
                scene.Update();
                RenderSky(device, &camera, 0);
                Shot skyShot = End(name + "_sky");
                int outside = 0;
                for (int y = 0; y < skyShot.height; ++y)
                    for (int x = 0; x < skyShot.width; ++x) {
                        float b = skyShot.Brightness(x, y);
                        if (b < skyRange.first - 6 || b > skyRange.second + 6) ++outside;
                    }
                EXPECT_EQ(outside, 0) << name << ": sky pixels outside the sky's brightness " << skyRange.first << " - "
                                      << skyRange.second;
            }
            Begin({0, 0, 0});
            scene.Update();
            RenderSky(device, &camera, 0);
            map.Render(device, &camera);
            Shot shot = End(name);
            if (std::string(v.view) == "spawn") {
                // The lower half (what stands before the player) is lit well enough to play in.
                float sum = 0;
                for (int y = shot.height / 2; y < shot.height; ++y)
                    for (int x = 0; x < shot.width; ++x) sum += shot.Brightness(x, y);
                float mean = sum / float(shot.width * (shot.height - shot.height / 2));
                EXPECT_GT(mean, 32.0f) << name << " is too dark at the spawn point";
            }
        }
        camera.Detach();
        DestroySky();
    }
}

TEST_F(ContentRender, EveryCharacterInEachTeamSkin) {
    const uint8_t magenta[3] = {255, 0, 255};
    for (const CharacterSpec& c : Characters()) {
        std::string folder = std::string("graphics.dat/") + c.folder;
        for (const char* skin : TEAM_SKINS) {
            SCOPED_TRACE(std::string(c.id) + " " + skin);
            // The shared skins are nobody's own: a bot of another model would wear that
            // character's cap and colouring.
            EXPECT_NE(ReadThroughStream(folder + skin),
                      ReadThroughStream(std::string("graphics.dat/bitmaps/skins/") + skin));
            for (const char* skins : {"", "graphics.dat/bitmaps/skins/"}) {
                // The player's own skin, and the shared one a bot of any model may read.
                std::string file = std::string(*skins ? skins : folder.c_str()) + skin;
                std::string name = std::string("character_") + c.id + "_" +
                                   std::string(skin).substr(0, std::string(skin).size() - 4) +
                                   (*skins ? "_shared" : "");
                Shot shot = RenderModel(folder + "model.3ds", "bitmaps.dat/bitmaps/skins/", file.c_str(), name);
                float share = Coverage(shot, magenta);
                EXPECT_GT(share, 0.08f) << name;
                EXPECT_LT(share, 0.6f) << name;
            }
        }
    }
}

// Every character crawling forward, as the other players see it: low on knees and elbows,
// drawn whole in its team skin.
TEST_F(ContentRender, EveryCharacterCrawling) {
    const uint8_t magenta[3] = {255, 0, 255};
    for (const CharacterSpec& c : Characters()) {
        SCOPED_TRACE(c.id);
        std::string folder = std::string("graphics.dat/") + c.folder;
        VertexAnimation animation;
        ASSERT_TRUE(LoadPVF(animation, (folder + "model.pvf").c_str(), nullptr));
        const int frame = CharacterFrameTable()[16].first + 2;
        ASSERT_LT(frame, animation.frameCount);
        Shot shot =
            RenderModel(folder + "model.3ds", "bitmaps.dat/bitmaps/skins/", (folder + TEAM_SKINS[0]).c_str(),
                        std::string("character_") + c.id + "_crawling", false, &animation.frames[size_t(frame)]);
        float share = Coverage(shot, magenta);
        EXPECT_GT(share, 0.05f);
        EXPECT_LT(share, 0.6f);
    }
}

// The model file as a whole; the framing takes in the shoulders that stand behind the gun
// camera, so the gun itself fills less of it.
TEST_F(ContentRender, EveryGun) {
    const uint8_t magenta[3] = {255, 0, 255};
    for (const GunSpec& g : Guns()) {
        SCOPED_TRACE(g.id);
        Shot shot = RenderModel(std::string(g.folder) + "model.3ds", g.folder, nullptr, std::string("gun_") + g.id);
        float share = Coverage(shot, magenta);
        EXPECT_GT(share, 0.03f) << g.id;
        EXPECT_LT(share, 0.7f) << g.id;
    }
}

// Each marker as the player holds it, at every frame of its idle, fire, reload and (pump)
// cocking animations: the model scaled up and turned as the match's gun view does, its frames
// played from its animation file through the match's animation queue, seen from that gun's
// own camera at the match's window size. The marker and the gloved hands stand in the lower
// right: nothing in the aiming mark's box, little of the middle third of the view. The idle
// frame is kept as gun_<id>_first_person.png, every frame in renders/first_person/.
TEST_F(ContentRender, EveryGunInTheFirstPersonView) {
    struct Placement {
        Vector3 position, rows[3];
    };
    const Placement cameras[GUN_COUNT] = {
        {{-8.35419f, 4.918292f, -6.294913f},
         {{0.538295f, 0.274447f, -0.79682f}, {-0.374315f, 0.924972f, 0.065718f}, {0.755073f, 0.262885f, 0.600627f}}},
        {{-7.348956f, 4.600397f, -0.765172f},
         {{0.573248f, 0.299604f, -0.762653f}, {-0.274682f, 0.947177f, 0.165625f}, {0.771968f, 0.114542f, 0.62525f}}},
        {{-4.374977f, 6.993407f, -4.74925f},
         {{0.565759f, 0.234544f, -0.790508f}, {-0.253543f, 0.961735f, 0.103884f}, {0.784634f, 0.141656f, 0.603562f}}},
    };
    // Reload 0-6 and fire 7-10 (7 is the idle frame) for every gun, the pump's cocking 11-20.
    const int lastFrame[GUN_COUNT] = {20, 10, 10};
    // The match's window; the aiming mark is drawn this far above its middle at this half size.
    constexpr int GW = 640, GH = 480;
    device->Close();
    ASSERT_EQ(device->Open(GW, GH), 1);
    const int markLeft = GW / 2 - AIM_MARK_SIZE, markRight = GW / 2 + AIM_MARK_SIZE;
    const int markTop = GH / 2 - AIM_MARK_RAISE - AIM_MARK_SIZE, markBottom = GH / 2 - AIM_MARK_RAISE + AIM_MARK_SIZE;
    const uint8_t magenta[3] = {255, 0, 255};
    auto drawn = [&](const Shot& shot, int x, int y) {
        const uint8_t* p = shot.At(x, y);
        return std::abs(p[0] - magenta[0]) + std::abs(p[1] - magenta[1]) + std::abs(p[2] - magenta[2]) > 12;
    };
    std::filesystem::create_directories(RenderFolder() + "/first_person");
    for (int g = 0; g < GUN_COUNT; ++g) {
        const GunSpec& spec = Guns()[g];
        SCOPED_TRACE(spec.id);
        TextureLibrary library;
        std::string folder = spec.folder;
        ObjectSet3DS set((folder + "model.3ds").c_str(), folder.c_str(), &library);
        ASSERT_EQ(set.loadError, 0u);
        ASSERT_GE(set.GetMeshObjectCount(), 1);
        MeshObject* model = set.GetMeshObject(0);
        VertexAnimation animation;
        ASSERT_TRUE(LoadPVF(animation, (folder + "model.pvf").c_str(), nullptr));
        ASSERT_GT(animation.frameCount, lastFrame[g]);
        ASSERT_EQ(animation.vertexCount, model->mesh->vertexCount);
        Texture* skin = library.Get((folder + GUN_SKINS[0]).c_str(), 1);
        for (int p = 0; p < model->mesh->polygonCount; ++p)
            if (model->mesh->polygons[p].material) model->mesh->polygons[p].material->texture = skin;
        model->position = {0, 0, 0};
        model->mesh->Scale(14);
        model->rotation.Multiply(RotationMatrix(0, 1.0f, 0));
        library.UploadAll(device);
        CameraNode camera;
        camera.Attach(set.GetScene());
        camera.position = cameras[g].position;
        for (int r = 0; r < 3; ++r) camera.rotation.SetRow(r, cameras[g].rows[r]);
        set.GetScene()->ambient = {0.5f, 0.5f, 0.5f};
        for (int frame = 0; frame <= lastFrame[g]; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            // The queue moves the mesh to the frame as the match's gun does.
            AnimationQueue queue;
            queue.Push(frame);
            queue.Push(frame);
            queue.Step(model, &animation, 1000.0f, 0, nullptr);
            Begin({1, 0, 1});
            set.GetScene()->Update();
            set.GetScene()->CollectVisible(&camera);
            set.GetScene()->Render(device, &camera);
            std::string name = "first_person/gun_" + std::string(spec.id) + "_" + std::to_string(frame);
            Shot shot = End(frame == 7 ? std::string("gun_") + spec.id + "_first_person" : name);
            if (frame == 7) {
                EXPECT_TRUE(SavePng(RenderFolder() + "/" + name + ".png", shot));
            }
            ASSERT_EQ(shot.width, GW);
            int inMark = 0, inMiddle = 0, covered = 0;
            double sumX = 0, sumY = 0;
            for (int y = 0; y < GH; ++y)
                for (int x = 0; x < GW; ++x) {
                    if (!drawn(shot, x, y)) continue;
                    ++covered;
                    sumX += x;
                    sumY += y;
                    if (x >= markLeft && x < markRight && y >= markTop && y < markBottom) ++inMark;
                    if (x >= GW / 3 && x < GW * 2 / 3 && y >= GH / 3 && y < GH * 2 / 3) ++inMiddle;
                }
            EXPECT_EQ(inMark, 0) << "gun pixels in the aiming mark's box";
            EXPECT_LT(float(inMiddle) / float(GW * GH / 9), MIDDLE_THIRD_SHARE) << "of the middle third covered";
            float share = float(covered) / float(GW * GH);
            EXPECT_GT(share, 0.03f) << "the marker is out of sight";
            EXPECT_LT(share, 0.4f);
            ASSERT_GT(covered, 0);
            // The marker's weight stands right of and below the middle.
            EXPECT_GT(sumX / covered, GW * 0.6) << "the marker is not on the right";
            EXPECT_GT(sumY / covered, GH * 0.6) << "the marker is not low in the view";
        }
        camera.Detach();
        set.DeleteContents();
    }
}

// The menu's models (icons, dioramas, the package, the logo scenes) and the flags and
// pellets, each on its own: every one draws, and none fills the whole frame.
TEST_F(ContentRender, EveryOtherModel) {
    const uint8_t magenta[3] = {255, 0, 255};
    for (const ContentFile& f : Manifest()) {
        if (f.kind != FileKind::Model || f.path.find("/levels/") != std::string::npos ||
            f.path.find("graphics.dat/models/") == 0)
            continue;
        std::string name = f.path.substr(0, f.path.size() - 4);
        std::replace(name.begin(), name.end(), '/', '_');
        Shot shot = RenderModel(f.path, f.textureFolders.at(0), nullptr, "model_" + name, true);
        float share = Coverage(shot, magenta);
        EXPECT_GT(share, 0.02f) << f.path;
        EXPECT_LT(share, 0.97f) << f.path;
    }
}

// Every picture of the content as the game's loader reads it, over grey where it is
// transparent, saved in renders/pictures/ to be looked at; none is blank.
TEST_F(ContentRender, EveryPictureAsTheLoaderReadsIt) {
    std::string folder = RenderFolder() + "/pictures";
    std::filesystem::create_directories(folder);
    for (const ContentFile& f : Manifest()) {
        if (f.kind != FileKind::Jpeg && f.kind != FileKind::Bmp && f.kind != FileKind::Tga) continue;
        Image image;
        ASSERT_TRUE(image.Load(f.path.c_str())) << f.path;
        image.Convert(PIXEL_ARGB8888);
        Shot shot;
        shot.width = image.width;
        shot.height = image.height;
        shot.bgr.resize(size_t(image.pixelCount) * 3);
        int low = 255, high = 0;
        for (int32_t i = 0; i < image.pixelCount; ++i) {
            const uint8_t* p = image.pixels + size_t(i) * 4;
            for (int c = 0; c < 4; ++c) {
                if (c < 3) shot.bgr[size_t(i) * 3 + c] = uint8_t((p[c] * p[3] + 128 * (255 - p[3])) / 255);
                low = std::min<int>(low, p[c]);
                high = std::max<int>(high, p[c]);
            }
        }
        EXPECT_TRUE(high > low || f.path.find("fonts/") != std::string::npos) << f.path << " is one flat colour";
        std::string name = f.path;
        std::replace(name.begin(), name.end(), '/', '_');
        EXPECT_TRUE(SavePng(folder + "/" + name + ".png", shot)) << name;
    }
}

// The pointer's arrow keeps its whole outline inside the frame: every light pixel of the
// arrow has dark outline between it and the picture's edge, the tip included.
TEST_F(ContentRender, PointerOutlineIsWholeInEveryFrame) {
    int frames = 0;
    for (const ContentFile& f : Manifest()) {
        if (f.path.find("menu.dat/menu/pointer/") != 0) continue;
        ++frames;
        Image image;
        ASSERT_TRUE(image.Load(f.path.c_str())) << f.path;
        image.Convert(PIXEL_ARGB8888);
        int lightAtEdge = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = image.pixels + (size_t(y) * image.width + x) * 4;
                bool light = p[3] > 128 && p[0] > 120 && p[1] > 120 && p[2] > 120;
                if (light && (x < 2 || y < 2)) ++lightAtEdge;
            }
        EXPECT_EQ(lightAtEdge, 0) << f.path << ": the arrow reaches the edge, its outline is cut there";
    }
    EXPECT_GT(frames, 0);
}

// The city's skyline stands on the horizon: at the foot of the upper sky pictures (whose
// bottom row is the horizon), none of it in the lower ones (which lie wholly below it).
TEST_F(ContentRender, GhettoSkylineStandsOnTheHorizon) {
    auto rowBrightness = [](const Image& image, int y) {
        float sum = 0;
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixels + (size_t(y) * image.width + x) * 3;
            sum += 0.299f * p[2] + 0.587f * p[1] + 0.114f * p[0];
        }
        return sum / float(image.width);
    };
    for (const char* name : {"skyb1", "skyb2", "skyb3", "skyb4"}) {
        std::string path = std::string("graphics.dat/skybox/ghetto/") + name + ".jpg";
        Image image;
        ASSERT_TRUE(image.Load(path.c_str())) << path;
        image.Convert(PIXEL_RGB888);
        bool upper = name[4] == '1' || name[4] == '2';
        float foot = rowBrightness(image, image.height - 2), middle = rowBrightness(image, image.height * 6 / 10);
        if (upper) {
            EXPECT_LT(foot, middle * 0.6f) << path << ": no skyline at the horizon";
        } else {
            int lit = 0;
            for (int32_t i = 0; i < image.pixelCount; ++i) {
                const uint8_t* p = image.pixels + size_t(i) * 3;
                if (0.299f * p[2] + 0.587f * p[1] + 0.114f * p[0] > 150) ++lit;
            }
            EXPECT_EQ(lit, 0) << path << ": lit windows below the horizon";
        }
    }
}

// The sky pictures are dithered: uploaded at 5-6-5 their gradients show a fine grain, not
// bands. A band edge is a step of the red channel's 5-bit value between two long runs of one
// value down a column; a flat stretch has no step, a dithered gradient only short runs.
TEST_F(ContentRender, SkyPicturesDoNotBandAtSixteenBits) {
    for (const ContentFile& f : Manifest()) {
        if (f.path.find("graphics.dat/skybox/") != 0) continue;
        Image image;
        ASSERT_TRUE(image.Load(f.path.c_str())) << f.path;
        image.Convert(PIXEL_RGB565);
        const uint16_t* px = reinterpret_cast<const uint16_t*>(image.pixels);
        int edges = 0, columns = 0;
        for (int x = 0; x < image.width; x += 8, ++columns) {
            int previous = 0, run = 1;
            for (int y = 1; y < image.height; ++y) {
                if ((px[y * image.width + x] >> 11) == (px[(y - 1) * image.width + x] >> 11)) {
                    ++run;
                    continue;
                }
                if (previous >= 6 && run >= 6) ++edges;
                previous = run;
                run = 1;
            }
        }
        EXPECT_LT(double(edges) / columns, 1.0) << f.path << ": band edges of the 16-bit red down its columns";
    }
}

// Straight up, the sky shows no seam where the dome's segments meet at its pole: every
// segment's pictures reach the pole from their top rows, so a picture whose top rows vary
// along them draws streaks radiating from the pole's point. Round that point the sky changes
// across the rays from it no more than along them, as clouds and a plain sky do (the streaks
// of a pinched picture changed 1.6 times as much).
constexpr double STREAKS_MOST = 1.4;
constexpr double RINGS_MOST = 0.4;
TEST_F(ContentRender, TheSkyStraightUpHasNoSeamAtItsPole) {
    for (int arena = 0; arena < ARENA_COUNT; ++arena) {
        const SkySetup s = SkyOf(arena);
        if (!s.sides[0]) continue;
        const ArenaSpec& spec = Arenas()[arena];
        SCOPED_TRACE(spec.name);
        CreateSky(s.sides[0], s.sides[1], s.sides[2], s.sides[3], s.layer, nullptr, s.upperScale, s.lowerScale,
                  s.upperSpeed, s.upperAmplitude, 0, 0, s.offset);
        UploadSky(device);
        ASSERT_NE(sky, nullptr);
        Scene scene;
        CameraNode camera;
        camera.Attach(&scene);
        // A first drawing sways the dome to where the time puts it; the view then faces its pole.
        Begin({0, 0, 0});
        RenderSky(device, &camera, 0);
        device->Frame(FRAME_END);
        Vector3 pole;
        for (int32_t v = 0; v < sky->domeMesh->vertexCount; ++v)
            if (v == 0 || sky->domeMesh->vertices[v].position.y > pole.y) pole = sky->domeMesh->vertices[v].position;
        scene.Update();
        camera.LookAt(pole, {0, 0, 1});
        scene.Update();
        Begin({0, 0, 0});
        RenderSky(device, &camera, 0);
        Shot shot = End(std::string("sky_") + spec.id + "_overhead");
        // Brightness between pixels, for points on circles round the pole.
        auto at = [&](float x, float y) {
            const int x0 = std::clamp(int(std::floor(x)), 0, W - 2), y0 = std::clamp(int(std::floor(y)), 0, H - 2);
            const float fx = std::clamp(x - float(x0), 0.0f, 1.0f), fy = std::clamp(y - float(y0), 0.0f, 1.0f);
            return (shot.Brightness(x0, y0) * (1 - fx) + shot.Brightness(x0 + 1, y0) * fx) * (1 - fy) +
                   (shot.Brightness(x0, y0 + 1) * (1 - fx) + shot.Brightness(x0 + 1, y0 + 1) * fx) * fy;
        };
        auto polar = [&](float r, float t) { return at(W / 2 + r * std::cos(t), H / 2 + r * std::sin(t)); };
        // Streaks change across the rays and not along them: the sky's change round circles
        // (the second difference over 1.5 pixels of arc) against its change along the rays
        // (over 1.5 pixels of radius), summed over the view's middle.
        constexpr float STEP = 1.5f;
        double across = 0, along = 0;
        for (float r = 8; r <= 100; r += 4) {
            const int points = int(2 * 3.14159265f * r / STEP);
            const float dt = STEP / r;
            for (int i = 0; i < points; ++i) {
                const float t = 2 * 3.14159265f * float(i) / float(points);
                const float c = polar(r, t);
                across += std::fabs(polar(r, t + dt) + polar(r, t - dt) - 2 * c);
                along += std::fabs(polar(r + STEP, t) + polar(r - STEP, t) - 2 * c);
            }
        }
        // Rings: the sky's mean brightness on circles round the pole, from one circle to the
        // next, changes smoothly (the second difference over 2 pixels of radius, on average
        // over the circles; a ring of the picture's rows round the pole makes it jump).
        std::vector<double> circles;
        for (float r = 4; r <= 100; r += 2) {
            const int points = int(2 * 3.14159265f * r / STEP);
            double sum = 0;
            for (int i = 0; i < points; ++i) sum += polar(r, 2 * 3.14159265f * float(i) / float(points));
            circles.push_back(sum / points);
        }
        double ripple = 0;
        for (size_t i = 1; i + 1 < circles.size(); ++i)
            ripple += std::fabs(circles[i + 1] + circles[i - 1] - 2 * circles[i]);
        ripple /= double(circles.size() - 2);
        RecordProperty(std::string(spec.id) + "_rings", std::to_string(ripple));
        EXPECT_LT(ripple, RINGS_MOST) << "the sky's brightness on circles round the pole jumps by " << ripple
                                      << " from one circle to the next, on average: rings round the zenith";
        EXPECT_GT(along, 0) << "the view shows no sky";
        const double streaks = along > 0 ? across / along : 0;
        RecordProperty(std::string(spec.id) + "_streaks", std::to_string(streaks));
        EXPECT_LT(streaks, STREAKS_MOST) << "the sky changes " << streaks
                                         << " times as much across the rays from the pole as along them";
        camera.Detach();
        DestroySky();
    }
}
