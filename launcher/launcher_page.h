// The launcher's page: one background bitmap and up to ten hot spots (roll-overs), read
// from a page file in the profile format, and the state the launcher keeps for the process.
#pragma once
#include <cstdint>

#include "launcher/install_state.h"
#include "launcher/sound_player.h"
#include "platform/drawing.h"
#include "platform/window.h"

namespace launcher {

enum RollOverAction : int32_t {
    ACTION_INSTALL = 1,
    ACTION_PLAY = 2,
    ACTION_OPEN = 3,
    ACTION_EXIT = 4,
    ACTION_PAGE = 5,
    ACTION_UNINSTALL = 8,
};

constexpr int32_t MAX_ROLLOVERS = 10;

struct RollOver {
    char image[64] = {};
    char inactive[64] = {};
    int32_t xpos = 0, ypos = 0, width = 0, height = 0;
    int32_t action = 0;
    char actionString[256] = {};
    char mouseOverSfx[64] = {};
    char mouseClickSfx[64] = {};
    platform::Bitmap imageBitmap = nullptr;
    platform::Bitmap inactiveBitmap = nullptr;  // null when the inactive name is empty
};

struct LauncherState {
    char pagePath[256] = {};
    int32_t width = 640, height = 480;
    platform::Bitmap background = nullptr;
    char setup[256] = {};
    int32_t numRollovers = 0;
    RollOver items[MAX_ROLLOVERS];
    int32_t hoverItem = -1;
    uint8_t playDisabled = 0, installDisabled = 0, uninstallDisabled = 0;
    SoundPlayer* music = nullptr;
    SoundPlayer* hover = nullptr;
    SoundPlayer* click = nullptr;
    InstallState install;
    platform::Window window = nullptr;
};

// The one launcher of the process.
LauncherState& Launcher();
// Frees everything and puts the state back as the process starts (tests).
void ResetLauncher();

// Reads the page file into the state: its size, background, setup text and items, then the
// installation state. Missing files leave null bitmaps; missing keys take their defaults.
void LoadLauncherPage(const char* path);
// Deletes the page's bitmaps, forgets their handles and the hovered item, and empties the
// page (the disable flags stay).
void FreePageBitmaps();

// Strictly inside the item's rectangle: a point on an edge is outside.
bool ItemContains(const RollOver& item, int32_t x, int32_t y);
// Its action is one the current flags disable.
bool IsItemDisabled(const RollOver& item);

}  // namespace launcher
