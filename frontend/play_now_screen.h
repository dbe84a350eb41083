// "Play Now": the six play modes. Arcade and Multiplayer go straight into a match, the four
// team modes to the player selection; the mode is stored the moment it is chosen. After a
// failed network start the screen also shows the error line.
#pragma once
#include <cstdint>

#include "menulib/menu_screen.h"

class Texture;

constexpr int32_t PLAY_MODE_COUNT = 6;
constexpr const char* NETWORK_ERROR_TEXT = "Error: The IPX protocol must be installed!";
// Where the arrow of mode row 0 to 5 (the play mode of that number) comes to rest.
constexpr int32_t PlayModeIconX(int32_t row) { return 240 - 20 * row; }
constexpr int32_t PlayModeIconY(int32_t row) { return 115 + 50 * row; }

class PlayNowScreen : public MenuScreen {
public:
    void Setup(RenderDevice* device) override;
    // 5000, 2400, 2000 (back), 1 without a choice.
    int32_t Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) override;
    void Release(RenderDevice* device) override;

    Texture* environment = nullptr;
    Icon3D* emblemIcon = nullptr;
    Icon3D* modeIcons[PLAY_MODE_COUNT] = {};
    Icon3D* backIcon = nullptr;
};
