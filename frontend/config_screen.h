// "Configuration": four settings as ten-segment bars with a two-digit value, each held up
// or down with a plus or minus icon, the way to the key bindings, a reset of everything to
// the defaults, and the back button. Every change is written through the settings at once.
#pragma once
#include <cstdint>

#include "menulib/menu_screen.h"

class Texture;

constexpr int32_t CONFIG_SETTINGS = 4;
// Per millisecond of holding: a full sweep from 0 to 1 takes 2000 ms.
constexpr float CONFIG_SLIDER_RATE = 0.0005f;
// Where the icons come to rest: the plus and minus of setting row 0 to 3, and the arrows of
// "Keyboard Configuration" and "Reset All Values To Defaults".
constexpr int32_t ConfigPlusX(int32_t row) { return 600 - 20 * row; }
constexpr int32_t ConfigMinusX(int32_t row) { return 480 - 20 * row; }
constexpr int32_t ConfigSliderY(int32_t row) { return 125 + 50 * row; }
constexpr int32_t CONFIG_KEYS_ARROW_X = 110, CONFIG_KEYS_ARROW_Y = 325;
constexpr int32_t CONFIG_RESET_ARROW_X = 90, CONFIG_RESET_ARROW_Y = 375;

class ConfigScreen : public MenuScreen {
public:
    void Setup(RenderDevice* device) override;
    // 2030, 2000 (back), 1 without a choice.
    int32_t Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) override;
    void Release(RenderDevice* device) override;

    Texture* environment = nullptr;
    Icon3D* emblemIcon = nullptr;
    Icon3D* optionIcons[2] = {};  // "Keyboard Configuration", "Reset All Values To Defaults"
    Icon3D* plusIcons[CONFIG_SETTINGS] = {};
    Icon3D* minusIcons[CONFIG_SETTINGS] = {};
    Icon3D* backIcon = nullptr;
};

// The bar of a setting: segment i is "I" above 0.1 i + 0.05, else "|".
void FormatSettingBar(float value, char (&out)[11]);
// The value as two digits, "00" to "99".
void FormatSettingValue(float value, char (&out)[12]);
