// "Customize game controls": one pass through the fourteen key bindings, each taken from a
// fresh key press and stored at once; two seconds after the last the screen goes back to
// the configuration screen by itself.
#pragma once
#include <cstdint>

#include "menulib/menu_screen.h"

class Texture;

// Scan codes 1 to 95 can be bound.
constexpr int32_t FIRST_BINDABLE_KEY = 1;
constexpr int32_t LAST_BINDABLE_KEY = 95;

class KeyboardConfigScreen : public MenuScreen {
public:
    void Setup(RenderDevice* device) override;
    // 2003 however it ends; -1 without a device or a layer.
    int32_t Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) override;
    void Release(RenderDevice* device) override;

    Texture* environment = nullptr;
    Icon3D* emblemIcon = nullptr;
    Icon3D* backIcon = nullptr;
};
