/*
 * Builds the gun's private scene and the ammunition box pictures once, then plays key frames
 * through a queue and draws the scene with its own camera. The constructor picks a fixed table row
 * for the gun and copies its frame numbers into frames. A caller asks for a motion by setting
 * action; Animate turns the request into queued frames and resets it. RenderScene only draws what
 * Animate last posed, so it can be called without stepping the animation.
 */
#include "game/first_person_gun.h"

#include <string>

#include "engine/camera_node.h"
#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/screen_rect.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "game/animation_queue.h"
#include "game/game_local.h"
#include "game/hud.h"
#include "game/log.h"
#include "game/pool_model.h"

namespace {

// frames holds first and last key frames in pairs: reload at 0-1, fire at 2-3, and the pump stroke
// at 6-7. The position and rows are the pose of the gun camera, not of the model, which stays at
// the origin.
struct GunSpec {
    const char* folder;
    const char* hudFolder;
    uint8_t isPump;
    int32_t frames[8];
    Vector3 position, row0, row1, row2;
};

// The row index is the gunModel value, so the order is fixed. The CO2 rows end in 0, 0 because
// Animate reads the last pair for the pump gun alone.
const GunSpec GUNS[3] = {
    {"graphics.dat/models/pumpgun/",
     "pump/",
     1,
     {0, 6, 7, 10, 21, 26, 11, 20},
     {-8.35419f, 4.918292f, -6.294913f},
     {0.538295f, 0.274447f, -0.79682f},
     {-0.374315f, 0.924972f, 0.065718f},
     {0.755073f, 0.262885f, 0.600627f}},
    {"graphics.dat/models/co2agun/",
     "co2/",
     0,
     {0, 6, 7, 10, 11, 16, 0, 0},
     {-7.348956f, 4.600397f, -0.765172f},
     {0.573248f, 0.299604f, -0.762653f},
     {-0.274682f, 0.947177f, 0.165625f},
     {0.771968f, 0.114542f, 0.62525f}},
    {"graphics.dat/models/co2bgun/",
     "co2b/",
     0,
     {0, 6, 7, 10, 11, 16, 0, 0},
     {-4.374977f, 6.993407f, -4.74925f},
     {0.565759f, 0.234544f, -0.790508f},
     {-0.253543f, 0.961735f, 0.103884f},
     {0.784634f, 0.141656f, 0.603562f}},
};

// These names are appended to the gun's own folder, so one index selects a different picture for
// each gun.
const char* const SKINS[4] = {"skin1.jpg", "skin2.jpg", "fskin1.jpg", "fskin2.jpg"};

}  // namespace

FirstPersonGun::FirstPersonGun(GameLocal* game, int32_t gunModel, int32_t skin) {
    Log* log = game ? game->log : nullptr;
    // A gun byte from a hand-edited record outside the table is the pump gun.
    const GunSpec& spec = GUNS[gunModel >= 0 && gunModel < 3 ? gunModel : 0];
    // Without a game the constructor still works: nothing is logged and the box is placed for a
    // 640 x 480 screen.
    isPump = spec.isPump;
    for (int32_t i = 0; i < 8; ++i) frames[i] = spec.frames[i];
    std::string folder = spec.folder;
    std::string file = folder + "model.3ds";
    if (log) log->Printf("Loading FirstPersonGun Model %s", file.c_str());
    modelSet = new ObjectSet3DS(file.c_str(), folder.c_str(), &match_textures);
    if (modelSet->loadError && log) log->Printf("Failed!");
    LoadPVF(animation, (folder + "model.pvf").c_str(), log);
    animQueue = new AnimationQueue;
    // The queue starts with the fire range, 7 to 10, while action already asks for a reload. The
    // reload, 0 to 6, follows once fewer than three frames remain.
    animQueue->PushRange(frames[2], frames[3]);
    MeshObject* first = modelSet->GetMeshObject(0);
    // A node without a mesh counts as no model, so later code may use model->mesh after testing
    // model alone.
    model = first && first->mesh ? first : nullptr;
    camera = new CameraNode;
    scene = new Scene;
    if (model) model->Attach(scene);
    camera->Attach(scene);

    std::string skinFile = folder + SKINS[skin >= 0 && skin < 4 ? skin : 0];
    if (log) log->Printf("Loading FirstPersonGun Skin %s", skinFile.c_str());
    Texture* skinTexture = match_textures.Get(skinFile.c_str(), 1);
    SetObjectMaterial(model, skinTexture, 0);
    if (skinTexture) skinTexture->Convert(16);
    scene->ambient = {0.5f, 0.5f, 0.5f};
    action = GUN_ACTION_RELOAD;
    if (model) {
        model->position = {};
        model->mesh->Scale(14);
        model->rotation.Multiply(RotationMatrix(0, 1.0f, 0));
    }
    camera->position = spec.position;
    camera->rotation.SetRow(0, spec.row0);
    camera->rotation.SetRow(1, spec.row1);
    camera->rotation.SetRow(2, spec.row2);

    Texture* chair = match_textures.Get("bitmaps.dat/bitmaps/chair.tga", 1);
    sight = new Sprite(chair);
    sight->material.SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);

    std::string hud = "bitmaps.dat/bitmaps/hud/";
    // The order must match AmmoBoxPicture, since the loop index serves as both file index and
    // picture slot.
    const std::string files[BOX_PICTURES] = {hud + "hudback.tga",
                                             hud + spec.hudFolder + "gun.tga",
                                             hud + spec.hudFolder + "gunh.tga",
                                             hud + "timebox.tga",
                                             hud + "redflag.tga",
                                             hud + "blueflag.tga",
                                             hud + "co2back.tga",
                                             hud + "co2mtr.tga"};
    int32_t w = game && game->renderContext ? game->renderContext->width : 640;
    int32_t h = game && game->renderContext ? game->renderContext->height : 480;
    for (int32_t i = 0; i < BOX_PICTURES; ++i) {
        // The pump gun's two CO2 slots stay null, so code that reads pictures must test them.
        if (isPump && (i == BOX_CO2_BACK || i == BOX_CO2_METER)) continue;
        if (log) log->Printf("%s", files[i].c_str());
        Texture* texture = match_textures.Get(files[i].c_str(), 0);
        if (texture) texture->Convert(17);
        auto* rect = new ScreenRect(texture);
        // All pictures share one rectangle measured from the bottom right corner, so they overlay
        // each other. It is computed here from the current screen size.
        rect->SetCorners(float(w - AMMO_BOX_FROM_RIGHT), float(h - AMMO_BOX_FROM_BOTTOM),
                         float(w - AMMO_BOX_FROM_RIGHT + AMMO_BOX_WIDTH),
                         float(h - AMMO_BOX_FROM_BOTTOM + AMMO_BOX_HEIGHT), 1.0f);
        rect->SetTexCoords(0, 0, 1, 1);
        rect->material->SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
        if (i == BOX_FRAME) {
            rect->material->SetShadeMode(0);
            rect->material->SetTransparency(1);
            rect->material->alpha = 0.6f;
        }
        pictures[i] = rect;
    }
}

FirstPersonGun::~FirstPersonGun() {
    for (ScreenRect*& rect : pictures) {
        delete rect;
        rect = nullptr;
    }
    delete sight;
    // The model belongs to modelSet, so it leaves the scene before the scene goes and is released
    // with the set's contents.
    if (model) model->Detach();
    camera->Detach();
    delete camera;
    delete scene;
    delete animQueue;
    modelSet->DeleteContents();
    delete modelSet;
}

void FirstPersonGun::Animate(GameLocal* game, float) {
    // A step this large always reaches the next key frame.
    bool more = animQueue->Step(model, &animation, 1000.0f, 0, game ? game->log : nullptr);
    (void)more;
    // While three or more frames are queued a request stays in action. Being a single field, it
    // keeps just the latest request.
    if (animQueue->Length() >= 3) return;
    if (action == GUN_ACTION_NONE) {
        // When idle, two copies of frame 7, the first of the fire range, keep the gun at rest.
        animQueue->Push(frames[2]);
        animQueue->Push(frames[2]);
        return;
    }
    // At most two old frames are left here; they are dropped so the requested motion starts at
    // once.
    animQueue->Clear(0);
    animQueue->PushRange(frames[2 * action], frames[2 * action + 1]);
    if (action == GUN_ACTION_FIRE) {
        // The last fire frame, 10, is held before anything else plays. The pump gun holds it four
        // times and then runs 11 to 20; the CO2 guns hold it eight times.
        int32_t holds = isPump ? 4 : 8;
        for (int32_t i = 0; i < holds; ++i) animQueue->Push(frames[3]);
        if (isPump) animQueue->PushRange(frames[6], frames[7]);
    }
    action = GUN_ACTION_NONE;
}

void FirstPersonGun::RenderScene(GameLocal* game) {
    if (!model || !game || !game->renderContext || !game->renderContext->device) return;
    scene->Update();
    scene->CollectVisible(camera);
    scene->Render(game->renderContext->device, camera);
}
