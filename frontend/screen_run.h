// What every front-end screen does the same way: the assets every Setup makes and every
// Release frees, and the state and steps of one Run: the message pump, the frame's
// background layers, corner logo and pointer, the two fades, the menu music, the hit tests
// in which the first choice wins, the idle time-out and the fade-out on leaving.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>

#include "engine/material.h"

class FlyingImage;
class Font;
class Icon3D;
class MenuScreen;
class Mouse;
class RenderDevice;
class TextEffect;
class Texture;

constexpr int32_t SCREEN_IDLE_MS = 120000;
constexpr int32_t SCREEN_NEVER_IDLE = 0;  // a screen without idle time-out
constexpr int32_t SCREEN_TEXT_CAPACITY = 512;

constexpr const char* ICON_ENVIRONMENT_FILE = "menu.dat/3dicons/env.jpg";
constexpr const char* ICON_FOLDER = "menu.dat/3dicons/";
constexpr const char* GAME_ICON_FOLDER = "menu.dat/gameicon/";
constexpr const char* CORNER_LOGO_FILE = "menu.dat/brenlogo/logodown.jpg";

// The usual back button's hit margins: top, left, bottom, right.
constexpr float BACK_MARGINS[4] = {-40, -40, 48, 40};
// Where the usual back button comes to rest, in the 640 x 480 game space.
constexpr int32_t BACK_ICON_X = 585, BACK_ICON_Y = 40;

// The icons' chrome reflection; null when it did not load (the icons go without it).
Texture* LoadEnvironment();
// An icon, or null when its model did not load.
Icon3D* LoadIcon(const char* model, const char* folder, Texture* environment);
// Layer A and layer B from two different random menu backgrounds.
void LoadBackgrounds(MenuScreen& screen);
// Uploads both layers (before a screen's icons).
void UploadBackgrounds(MenuScreen& screen, RenderDevice* device);
// Uploads what is present of the icons.
void UploadIcons(RenderDevice* device, std::initializer_list<Icon3D*> icons);
// Release from the device, delete and clear.
void FreeIcon(RenderDevice* device, Icon3D*& icon);
void FreeImage(RenderDevice* device, FlyingImage*& image);
void FreeTexture(Texture*& texture);
void FreeBackgrounds(MenuScreen& screen, RenderDevice* device);

// How a screen restarts the menu music when it fell silent: the main menu draws the random
// track first, every other screen after starting one.
enum MusicOrder { MUSIC_PLAY_THEN_PICK, MUSIC_PICK_THEN_PLAY };

// The state of one Run, local to it.
class ScreenRun {
public:
    ScreenRun(MenuScreen& screen, RenderDevice* device, int32_t idleLimit);
    ~ScreenRun();
    ScreenRun(const ScreenRun&) = delete;
    ScreenRun& operator=(const ScreenRun&) = delete;

    // The entry check (a device and both layers, loaded), then the corner logo, the mouse
    // and the start time. False: the screen returns GAMESTATE_QUIT without drawing.
    bool Start(bool withCornerLogo = true);
    // The message part of a turn: true when a frame is to be drawn, false when the loop is
    // over (the fade-out has ended, WM_QUIT was taken, which is consumed, or a quit signal
    // came).
    bool NextFrame();
    // Input and time, the frame begun and cleared.
    void BeginFrame();
    // Both background layers, with fade B as their tint unless told otherwise.
    void DrawLayers(float tint);
    void DrawLayers();
    // Whether the pointer is over the icon with the left button down. An icon that waits
    // for its launch, was never launched or is idle again has no hit area.
    bool Hit(Icon3D* icon, float top, float left, float bottom, float right);
    bool Hit(Icon3D* icon, const float (&margins)[4]) {
        return Hit(icon, margins[0], margins[1], margins[2], margins[3]);
    }
    // The first code chosen stays.
    void Choose(int32_t code) {
        if (chosen == 0) chosen = code;
    }
    // Corner logo, pointer, fades, the end of the frame and the menu music.
    void EndFrame();
    // True once, in the frame in which the screen starts to leave (a choice, the idle limit
    // passed, or `due` for a screen with a clock of its own): the click is played and the
    // leaving flag set; the caller fades its widgets with FadeOut.
    bool StartLeaving(bool due = false);
    void FadeOut(std::initializer_list<TextEffect*> effects, std::initializer_list<Icon3D*> icons,
                 int32_t eventType = 0);
    // Every icon of a screen's row or table fades out (null entries are skipped).
    void FadeOutIcons(std::span<Icon3D* const> icons);
    void FadeOut(FlyingImage* image);
    int32_t Result(int32_t fallback) const { return chosen != 0 ? chosen : fallback; }
    static int32_t Milliseconds();

    MenuScreen& screen;
    RenderDevice* device;
    Mouse* mouse = nullptr;
    int32_t idleLimit;
    MusicOrder musicOrder = MUSIC_PLAY_THEN_PICK;
    bool cornerLogo = false;
    int32_t chosen = 0;
    int32_t leaving = 0;
    float fadeA = 0, fadeB = 0;
    float t = 0;
    int32_t now = 0, previous = 0, dt = 0;
    int32_t lastInput = 0;
    int32_t mouseX = 0, mouseY = 0;
    uint32_t buttons = 0;
    int32_t oldMouseX = 0, oldMouseY = 0;
    uint32_t oldButtons = 0;

private:
    void DrawCornerLogo();
    Texture* logoTexture = nullptr;
    Material logoMaterial;
};
