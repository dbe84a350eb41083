// The team player selection: three choosers side by side (the human player, the weapon and
// the arena), each a 3D model with its name, stepped with plus and minus; "Create New
// Player" and "Start Game!". Every change is stored through the selection setters at once.
#pragma once
#include <cstdint>

#include "frontend/game_icons.h"
#include "menulib/menu_screen.h"

class Texture;
class TextEffect;

enum Chooser : int32_t { CHOOSER_PLAYER = 0, CHOOSER_WEAPON = 1, CHOOSER_ARENA = 2, CHOOSER_COUNT = 3 };

// Where the arrows come to rest: "Create New Player" and "Start Game!" with human players,
// "Create New Player" alone without; and each chooser's plus and minus.
constexpr int32_t CREATE_ARROW_X = 280, CREATE_ARROW_Y = 60;
constexpr int32_t START_ARROW_X = 420, START_ARROW_Y = 60;
constexpr int32_t FIRST_CREATE_ARROW_X = 320, FIRST_CREATE_ARROW_Y = 340;
constexpr int32_t CHOOSER_PLUS_AT[CHOOSER_COUNT][2] = {{165, 420}, {350, 380}, {535, 340}};
constexpr int32_t CHOOSER_MINUS_AT[CHOOSER_COUNT][2] = {{105, 420}, {290, 380}, {475, 340}};

class PlayerSelectScreen : public MenuScreen {
public:
    void Setup(RenderDevice* device) override;
    // 2401, 5000 (only with human players), 2004 (back), 1 without a choice.
    int32_t Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) override;
    void Release(RenderDevice* device) override;

    Texture* environment = nullptr;
    Icon3D* emblemIcon = nullptr;
    Icon3D* characterIcons[CHARACTER_MODELS] = {};
    Icon3D* gunIcons[GUN_MODELS] = {};
    Icon3D* arenaIcons[ARENA_MODELS] = {};
    Icon3D* backIcon = nullptr;
    Icon3D* createIcon = nullptr;
    Icon3D* startIcon = nullptr;
    Icon3D* plusIcons[CHOOSER_COUNT] = {};
    Icon3D* minusIcons[CHOOSER_COUNT] = {};
};

// The chooser steps. The player step ends on a human record (there must be one); the
// arena step skips list position 1 in Free For All. An empty list stays at 0.
int32_t StepPlayer(int32_t position, int32_t direction);
int32_t StepWrapped(int32_t position, int32_t direction, int32_t count);
int32_t StepArena(int32_t position, int32_t direction, int32_t count, int32_t playMode);
