// The first screen after start-up, and the one an idle main menu returns to: a tumbling
// package model and the publisher's mark over two fixed pictures. After 8000 ms it hands
// over to the logo screens; Escape or a mouse button goes straight to the main menu.
#pragma once
#include <cstdint>

#include "menulib/menu_screen.h"

class Texture;

constexpr int32_t INTRO_LENGTH_MS = 8000;

class IntroScreen : public MenuScreen {
public:
    void Setup(RenderDevice* device) override;
    // 2000 when skipped, otherwise 1001; -1 without a device or a layer.
    int32_t Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) override;
    void Release(RenderDevice* device) override;

    Texture* environment = nullptr;
    FlyingImage* publisherMark = nullptr;
    Icon3D* packageIcon = nullptr;
};
