// Base of every front-end screen. The application runs a screen in three steps; Run keeps
// its own message loop and returns the next GameState code.
#pragma once
#include <cstdint>

class RenderDevice;
class Font;
class Keyboard;
class TiledImage;
class MousePointer;

class MenuScreen {
public:
    MenuScreen() = default;
    virtual ~MenuScreen() = default;
    virtual void Setup(RenderDevice*) {}
    virtual int32_t Run(RenderDevice*, Font*, Font*, Keyboard*) { return -1; }
    virtual void Release(RenderDevice*) {}

    TiledImage* layerA = nullptr;
    TiledImage* layerB = nullptr;
    int32_t spare = 0;
    MousePointer* pointer = nullptr;
};
