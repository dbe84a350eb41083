// Base of every front-end screen and the helpers every screen's frame calls: the two
// wobbling background layers, the drifting screen motion, the two-stage screen fade, hot
// spots, and the launch and animation of icons and flying pictures. The application runs a
// screen in three steps; Run keeps its own message loop and returns the next GameState code.
#pragma once
#include <cstdint>

class RenderDevice;
class Font;
class Keyboard;
class Mouse;
class TiledImage;
class MousePointer;
class Icon3D;
class FlyingImage;

class MenuScreen {
public:
    MenuScreen() = default;
    virtual ~MenuScreen() = default;
    virtual void Setup(RenderDevice*) {}
    virtual int32_t Run(RenderDevice*, Font*, Font*, Keyboard*) { return -1; }
    virtual void Release(RenderDevice*) {}

    TiledImage* layerA = nullptr;  // base background, owned by the screen while set up
    TiledImage* layerB = nullptr;  // overlay background, drawn additively
    int32_t spare = 0;
    MousePointer* pointer = nullptr;  // the one shared pointer, not owned
};

// What every flying widget of a screen follows. `exit` rises towards 1 while a text event
// slides the screen out.
struct ScreenMotion {
    float wobbleX = 0, wobbleY = 0;
    float centerX = 320, centerY = 240;
    float exit = 0;
};

constexpr int32_t MENU_BACKGROUND_COUNT = 15;
extern const char menu_backgrounds[MENU_BACKGROUND_COUNT][48];

// A random background, remembered.
const char* PickBackground();
// A random background other than the one PickBackground remembered.
const char* PickOtherBackground();
// Additive blending in every tile of the layer (the overlay layer).
void SetAdditiveBlend(TiledImage* layer);
// One background layer slightly larger than the screen, drifting with `time`.
void DrawBaseLayer(RenderDevice* device, TiledImage* layer, float brightness, float tint, float time);
void DrawOverlayLayer(RenderDevice* device, TiledImage* layer, float brightness, float tint, float time);

void UpdateMotion(ScreenMotion* motion, float time);
// Entering raises A, then B; leaving lowers B, then A; one level per call, 500 ms a stage.
void StepScreenFades(int32_t leaving, float& fadeA, float& fadeB, int32_t elapsed);

// Grows the icon's hit rectangle by the margins and keeps it inside the screen.
void InflateHitRect(Icon3D* icon, float top, float left, float bottom, float right);
// 0 when anything is missing or the cursor is outside the icon's rectangle (edges count as
// inside); else draws the pulsing highlight and gives the left-button bit.
int32_t TestHotSpot(RenderDevice* device, Mouse* mouse, Icon3D* icon, float time);

void LaunchIcon(int32_t delay, float scale, Icon3D* icon, int32_t x, int32_t y);
void LaunchFlyingImage(int32_t delay, float scale, FlyingImage* image, int32_t x, int32_t y);

// Wobble, spin and centre for this frame, then render.
void AnimateIconSpin(RenderDevice* device, int32_t wobble, float speed, ScreenMotion* motion, float time, Icon3D* icon);
void AnimateIconSwayPlus(RenderDevice* device, int32_t wobble, float speed, ScreenMotion* motion, float time,
                         Icon3D* icon);
void AnimateIconSwayMinus(RenderDevice* device, int32_t wobble, float speed, ScreenMotion* motion, float time,
                          Icon3D* icon);
void AnimateIconTumblePulse(RenderDevice* device, int32_t wobble, float speed, ScreenMotion* motion, float time,
                            Icon3D* icon);
void AnimateIconTumble(RenderDevice* device, int32_t wobble, float speed, ScreenMotion* motion, float time,
                       Icon3D* icon);
void AnimateFlyingImage(RenderDevice* device, int32_t wobble, float spinSpeed, ScreenMotion* motion, float time,
                        FlyingImage* image);
