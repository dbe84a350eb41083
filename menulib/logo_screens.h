// The two animated logo screens between the intro and the main menu: a chrome 3D logo in a
// scene of its own, lit by coloured lights over a textured plate with a soft shadow, a flat
// logo plate in the bottom-right corner, the camera circling while everything fades in,
// holds and fades out. Neither reacts to keys; each ends by itself.
#pragma once
#include <cstdint>

#include "menulib/menu_screen.h"

class MeshObject;
class ObjectSet3DS;
class Texture;

class OrmwoodLogoScreen : public MenuScreen {
public:
    void Setup(RenderDevice* device) override;
    // 2000 (the main menu); -1 without a device or a usable model.
    int32_t Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) override;
    // Frees the model and the chrome texture (both screens).
    void Release(RenderDevice* device) override;

    Texture* chrome = nullptr;
    ObjectSet3DS* model = nullptr;
    MeshObject* logo = nullptr;  // the model's first mesh object, owned by the model
};

class BrenwickLogoScreen : public OrmwoodLogoScreen {
public:
    void Setup(RenderDevice* device) override;
    // 1002 (the other logo screen); -1 without a device or a usable model.
    int32_t Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) override;
};

// The GameState codes the screens return (the front end's own table names them): the
// quit code, the Ormwood screen after the Brenwick one, then the main menu.
constexpr int32_t LOGO_SCREEN_FAILED = -1;
constexpr int32_t BRENWICK_LOGO_NEXT = 1002;
constexpr int32_t ORMWOOD_LOGO_NEXT = 2000;

// How long each screen may run at most, and the ends of their animations.
constexpr int32_t BRENWICK_LOGO_LIMIT_MS = 7500;
constexpr int32_t ORMWOOD_LOGO_LIMIT_MS = 13000;
