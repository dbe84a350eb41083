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
#include "engine/mesh_division.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/prelight.h"
#include "engine/render_driver.h"
#include "engine/sky.h"
#include "engine/texture.h"
#include "support/image.h"
#include "support/image_codec.h"
#include "tools/lib/content_manifest.h"
#include "tools/lib/level_data_file.h"

using namespace content;
using namespace content_check;

namespace {

constexpr int32_t W = 320, H = 240;
// The camera's height above a spawn point: a walker's root stands 22.5 above the floor and
// the eye sits at 0.8 of the half height above the root.
constexpr float EYE_HEIGHT = 40.0f;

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
                       "graphics.dat/skybox/skylayer.jpg", 1.0f, 0.5f, 1.0f, 60, 5, 2000};
    switch (arena) {
        case 0: return day;
        case 1:
            return {{"graphics.dat/skybox/gloomy/sky1.jpg", "graphics.dat/skybox/gloomy/sky2.jpg",
                     "graphics.dat/skybox/gloomy/sky3.jpg", "graphics.dat/skybox/gloomy/sky4.jpg"},
                    "graphics.dat/skybox/skylayer.jpg", 1.0f, 0.5f, 0.5f, 60, 10, 1000};
        case 3: {
            SkySetup s = day;
            s.farPlane = 2300;
            return s;
        }
        case 4:
            return {{"graphics.dat/skybox/ghetto/skyb1.jpg", "graphics.dat/skybox/ghetto/skyb2.jpg",
                     "graphics.dat/skybox/ghetto/skyb3.jpg", "graphics.dat/skybox/ghetto/skyb4.jpg"},
                    nullptr, 0.6f, 0.6f, 0, 0, 0, 2000};
        default: return {{nullptr, nullptr, nullptr, nullptr}, nullptr, 0, 0, 0, 0, 0, 1400};
    }
}

// The bake preset of the level by arena setting.
void Prelight(ObjectSet* set, int arena) {
    if (arena == 1)
        PrelightObjectSet(set, {0, 8000, 0}, {0.45f, 0.45f, 0.45f});
    else if (arena == 2)
        PrelightObjectSet(set, {0, 100, 0}, {0.9f, 0.9f, 0.9f});
    else
        PrelightObjectSet(set, {0, 8000, 4000}, {0.45f, 0.45f, 0.45f});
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
                if (std::abs(p[0] - clearBgr[0]) + std::abs(p[1] - clearBgr[1]) + std::abs(p[2] - clearBgr[2]) > 12) ++covered;
            }
        return float(covered) / float(shot.width * shot.height);
    }

    // A model file drawn alone, centred and seen from the front at a slight angle, on a
    // magenta ground that no content uses.
    Shot RenderModel(const std::string& path, const std::string& folder, const char* skin, const std::string& name) {
        TextureLibrary library;
        ObjectSet3DS set(path.c_str(), folder.c_str(), &library);
        EXPECT_EQ(set.loadError, 0u) << path;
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
        camera.position = {centre.x - size * 0.75f, centre.y + size * 0.2f, centre.z - size * 0.35f};
        // The look-at turns from the node's world position: bring it up to date first.
        set.GetScene()->Update();
        camera.LookAt(centre, {0, -1, 0});
        set.GetScene()->ambient = {0.45f, 0.45f, 0.45f};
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
        std::optional<std::string> bytes = ReadThroughStream(LevelDataPath(arena));
        ASSERT_TRUE(bytes);
        LevelDataFile data;
        ASSERT_TRUE(LevelDataFile::Decode(*bytes, data));

        TextureLibrary library;
        ObjectSet3DS set(LevelModelPath(arena).c_str(), LevelTextureFolder(arena).c_str(), &library);
        ASSERT_EQ(set.loadError, 0u);
        // Every polygon of the level carries a texture: an untextured one draws flat grey.
        int untextured = 0;
        Vector3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
        for (int i = 0; i < set.GetMeshObjectCount(); ++i) {
            Mesh* mesh = set.GetMeshObject(i)->mesh;
            mesh->Weld(0.0001f);
            for (int v = 0; v < mesh->vertexCount; ++v) {
                const Vector3& p = mesh->vertices[v].position;
                low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
            }
            for (int p = 0; p < mesh->polygonCount; ++p)
                if (!mesh->polygons[p].material || !mesh->polygons[p].material->texture) ++untextured;
        }
        EXPECT_EQ(untextured, 0) << "untextured level polygons";
        Prelight(&set, arena);
        // Divided as the match divides it, so distance culling sees each piece where it lies.
        DivideObjectSetMeshes(&set, 32);
        std::set<const SceneNode*> listed;
        for (int i = 0; i < set.GetMeshObjectCount(); ++i) listed.insert(set.GetMeshObject(i));
        library.UploadAll(device);

        SkySetup skySetup = SkyOf(arena);
        std::pair<float, float> skyRange{255, 0};
        if (skySetup.sides[0]) {
            CreateSky(skySetup.sides[0], skySetup.sides[1], skySetup.sides[2], skySetup.sides[3], skySetup.layer, nullptr,
                      skySetup.upperScale, skySetup.lowerScale, skySetup.upperSpeed, skySetup.upperAmplitude, 0, 0,
                      skySetup.offset);
            UploadSky(device);
            for (const char* f : {skySetup.sides[0], skySetup.sides[1], skySetup.sides[2], skySetup.sides[3], skySetup.layer}) {
                if (!f) continue;
                auto r = BrightnessRange(f);
                skyRange = {std::min(skyRange.first, r.first), std::max(skyRange.second, r.second)};
            }
        }

        Scene scene;
        set.GetScene()->Attach(&scene);
        scene.ambient = {0.1f, 0.1f, 0.1f};
        set.GetScene()->ambient = {0.1f, 0.1f, 0.1f};
        CameraNode camera;
        camera.Attach(&scene);
        camera.SetNear(20);
        camera.SetFar(skySetup.farPlane);

        // The first blue spawn point, looking toward the red base.
        Vector3 eye = data.teamSpawns[0];
        eye.y += EYE_HEIGHT;
        Vector3 middle{(low.x + high.x) / 2, low.y, (low.z + high.z) / 2};
        float extent = std::max(high.x - low.x, high.z - low.z);
        Vector3 target = data.redBase;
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
            scene.CollectVisible(&camera);
            scene.Render(device, &camera);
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
        set.GetScene()->Detach();
        DestroySky();
        // The pieces division made belong to no list of the set.
        std::vector<SceneNode*> pieces;
        for (SceneNode* n = set.GetScene()->firstChild; n; n = n->nextSibling)
            if (n->kind == NODE_MESH && !listed.count(n)) pieces.push_back(n);
        for (SceneNode* piece : pieces) delete piece;
        set.DeleteContents();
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
            EXPECT_NE(ReadThroughStream(folder + skin), ReadThroughStream(std::string("graphics.dat/bitmaps/skins/") + skin));
            for (const char* skins : {"", "graphics.dat/bitmaps/skins/"}) {
                // The player's own skin, and the shared one a bot of any model may read.
                std::string file = std::string(*skins ? skins : folder.c_str()) + skin;
                std::string name = std::string("character_") + c.id + "_" + std::string(skin).substr(0, std::string(skin).size() - 4) +
                                   (*skins ? "_shared" : "");
                Shot shot = RenderModel(folder + "model.3ds", "bitmaps.dat/bitmaps/skins/", file.c_str(), name);
                float share = Coverage(shot, magenta);
                EXPECT_GT(share, 0.08f) << name;
                EXPECT_LT(share, 0.6f) << name;
            }
        }
    }
}

TEST_F(ContentRender, EveryGun) {
    const uint8_t magenta[3] = {255, 0, 255};
    for (const GunSpec& g : Guns()) {
        SCOPED_TRACE(g.id);
        Shot shot = RenderModel(std::string(g.folder) + "model.3ds", g.folder, nullptr, std::string("gun_") + g.id);
        float share = Coverage(shot, magenta);
        EXPECT_GT(share, 0.04f) << g.id;
        EXPECT_LT(share, 0.7f) << g.id;
    }
}
