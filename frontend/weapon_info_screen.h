// The weapons, one page each in the order of their ids: designation, type, stalk, barrel,
// hopper, accuracy, speed and distance beside the gun's model, with a spoken note for each
// page.
#pragma once
#include <cstdint>

#include "frontend/game_icons.h"
#include "menulib/menu_screen.h"

class Texture;

class WeaponInfoScreen : public MenuScreen {
public:
    void Setup(RenderDevice* device) override;
    // 2002 for "Back", 1 without a choice, -1 when an object is missing.
    int32_t Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) override;
    void Release(RenderDevice* device) override;

    Texture* environment = nullptr;
    Icon3D* emblemIcon = nullptr;
    Icon3D* modelIcons[GUN_MODELS] = {};  // by the record's `gunModel`
    Icon3D* backIcon = nullptr;
    Icon3D* plusIcon = nullptr;
    Icon3D* minusIcon = nullptr;
};
