// The object the character browser and the review of human players share: the four
// character models, the emblem and the "Back", "Next" and "Previous" buttons.
#pragma once
#include <cstdint>

#include "frontend/game_icons.h"
#include "menulib/menu_screen.h"

class Texture;

class PlayerBrowserScreen : public MenuScreen {
public:
    // Both screens free what they made the same way.
    void Release(RenderDevice* device) override;

    Texture* environment = nullptr;
    Icon3D* emblemIcon = nullptr;
    Icon3D* modelIcons[CHARACTER_MODELS] = {};  // by the record's `model`
    Icon3D* backIcon = nullptr;
    Icon3D* plusIcon = nullptr;   // "Next"
    Icon3D* minusIcon = nullptr;  // "Previous"

protected:
    void SetupWithEmblem(RenderDevice* device, const char* emblemModel);
    // Every one of the nine objects is needed.
    bool Complete() const;
};
