// The arenas, one page each: name, size and the word-wrapped description beside a large
// turning model of the arena, with a spoken note for each page.
#pragma once
#include <cstdint>

#include "frontend/game_icons.h"
#include "menulib/menu_screen.h"

class Texture;

class ArenaInfoScreen : public MenuScreen {
public:
    void Setup(RenderDevice* device) override;
    // 2002 for "Back", 1 without a choice, -1 when an object is missing.
    int32_t Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) override;
    void Release(RenderDevice* device) override;

    Texture* environment = nullptr;
    Icon3D* emblemIcon = nullptr;
    Icon3D* modelIcons[ARENA_MODELS] = {};  // by the record's `model`
    Icon3D* backIcon = nullptr;
    Icon3D* plusIcon = nullptr;
    Icon3D* minusIcon = nullptr;
};
