// The four-step form of a new human player: full name, nickname and motto typed on the
// keyboard, then the appearance chosen from four character models, which appends the record
// to the player store and goes back to the player selection.
#pragma once
#include <cstdint>

#include "menulib/menu_screen.h"

class Texture;

constexpr int32_t CREATE_PLAYER_MODELS = 4;
// Where the character model 0 to 3 to choose from comes to rest.
constexpr int32_t CREATE_PLAYER_MODEL_X[CREATE_PLAYER_MODELS] = {180, 260, 380, 460};
constexpr int32_t CREATE_PLAYER_MODEL_Y = 350;
// Typed text shows this long after each prompt.
constexpr int32_t TEXT_ENTRY_DELAY_MS = 1000;

// What the key callback types into; shared by the screen's Run and OnTextEntryKey.
struct TextEntry {
    char* buffer = nullptr;  // null while no entry is active
    int32_t cursor = 0;
    int32_t maximum = 0;
    int32_t stepStart = 0;
    int32_t enter = 0;
};
extern TextEntry text_entry;

// The key callback while the screen runs: allowed characters at the cursor, Backspace,
// Enter; key releases and every other key are ignored.
void OnTextEntryKey(uint16_t scanWord, uint16_t character);

class CreatePlayerScreen : public MenuScreen {
public:
    void Setup(RenderDevice* device) override;
    // 2400 after the appearance is chosen or on "Back"; 1 without a choice.
    int32_t Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) override;
    void Release(RenderDevice* device) override;

    Texture* environment = nullptr;
    Icon3D* emblemIcon = nullptr;
    Icon3D* modelIcons[CREATE_PLAYER_MODELS] = {};
    Icon3D* backIcon = nullptr;
};
