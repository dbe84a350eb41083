// The local player's marker in front of the camera: an animated model in a scene of its
// own with its own camera, the aiming mark and the pictures of the ammunition box.
#pragma once
#include <cstdint>

#include "game/vertex_animation.h"

class AnimationQueue;
class CameraNode;
class GameLocal;
class MeshObject;
class ObjectSet3DS;
class Scene;
class Sprite;
struct ScreenRect;

enum GunAction : int32_t { GUN_ACTION_NONE = -1, GUN_ACTION_RELOAD = 0, GUN_ACTION_FIRE = 1 };

enum AmmoBoxPicture : int32_t {
    BOX_FRAME = 0,
    BOX_GUN,
    BOX_OUT_OF_AMMO,
    BOX_CLOCK,
    BOX_RED_FLAG,
    BOX_BLUE_FLAG,
    BOX_CO2_BACK,
    BOX_CO2_METER,
    BOX_PICTURES,
};

class FirstPersonGun {
public:
    FirstPersonGun(GameLocal* game, int32_t gunModel, int32_t skin);
    ~FirstPersonGun();
    FirstPersonGun(const FirstPersonGun&) = delete;
    FirstPersonGun& operator=(const FirstPersonGun&) = delete;

    // One key frame further; a waiting request starts once fewer than three remain queued.
    void Animate(GameLocal* game, float rate);
    // Draws the model over the level with the gun camera (nothing without a model).
    void RenderScene(GameLocal* game);

    uint8_t isPump = 0;
    int32_t frames[8] = {};
    VertexAnimation animation;
    AnimationQueue* animQueue = nullptr;
    CameraNode* camera = nullptr;
    Scene* scene = nullptr;
    MeshObject* model = nullptr;  // null when the model did not load: no gun is drawn
    Sprite* sight = nullptr;
    int32_t action = GUN_ACTION_RELOAD;
    ScreenRect* pictures[BOX_PICTURES] = {};

private:
    ObjectSet3DS* modelSet = nullptr;
};
