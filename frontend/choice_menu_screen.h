// The twin three-choice menus that lead from the main menu to the information screens:
// the tactical research menu and the statistics menu. One layout, one Setup, Run and
// Release; they differ in their texts, icons, animations, codes and icon light.
#pragma once
#include <cstdint>

#include "menulib/menu_screen.h"

class Texture;

constexpr int32_t MENU_CHOICES = 3;
// Where the icon of choice 0 to 2 comes to rest.
constexpr int32_t ChoiceIconX(int32_t choice) { return 240 - 40 * choice; }
constexpr int32_t ChoiceIconY(int32_t choice) { return 180 + 70 * choice; }

enum IconAnimator : int32_t { ANIMATE_SPIN, ANIMATE_SWAY_MINUS, ANIMATE_TUMBLE_PULSE };

struct MenuChoice {
    const char* model;
    const char* folder;
    bool chrome;  // made with the environment texture
    float scale;
    IconAnimator animator;
    float timeFactor;  // of the animation time the animator receives
    const char* label;
    const char* description;
    int32_t code;
};

struct ChoiceMenuLayout {
    float iconLight;  // 0: the level is left as it is
    const char* emblem;
    const char* title;
    const char* subtitle;
    MenuChoice choices[MENU_CHOICES];
};

class ChoiceMenuScreen : public MenuScreen {
public:
    explicit ChoiceMenuScreen(const ChoiceMenuLayout& layout) : layout(layout) {}
    void Setup(RenderDevice* device) override;
    // The choice's code, 2000 for "Back", 1 without a choice.
    int32_t Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) override;
    void Release(RenderDevice* device) override;

    Texture* environment = nullptr;
    Icon3D* emblemIcon = nullptr;
    Icon3D* choiceIcons[MENU_CHOICES] = {};
    Icon3D* backIcon = nullptr;

private:
    const ChoiceMenuLayout& layout;
};
