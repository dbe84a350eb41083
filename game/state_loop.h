// The front-end state loop: turns the code each screen returns into the next screen,
// launches a match for GAMESTATE_GAME and ends on WM_QUIT, a quit signal, the Space key or a
// code without a screen.
#pragma once
#include <cstdint>

#include "platform/scan_code.h"

class RenderDevice;
class Font;
class Keyboard;
class Log;
class Mouse;
class VertexAnimationCache;
class MenuScreen;
class MousePointer;

// The seventeen screens; a screen that is not there counts as a code without a screen.
struct FrontEndScreens {
    MenuScreen* intro = nullptr;
    MenuScreen* ormwoodLogo = nullptr;
    MenuScreen* brenwickLogo = nullptr;
    MenuScreen* mainMenu = nullptr;
    MenuScreen* playNow = nullptr;
    MenuScreen* playerSelect = nullptr;
    MenuScreen* createPlayer = nullptr;
    MenuScreen* statistics = nullptr;
    MenuScreen* reviewPlayers = nullptr;
    MenuScreen* topCompetitors = nullptr;
    MenuScreen* topWeapons = nullptr;
    MenuScreen* tacticalResearch = nullptr;
    MenuScreen* characterBrowser = nullptr;
    MenuScreen* weaponInfo = nullptr;
    MenuScreen* arenaInfo = nullptr;
    MenuScreen* config = nullptr;
    MenuScreen* keyboardConfig = nullptr;
};

struct FrontEnd {
    RenderDevice* device = nullptr;
    Font* font1 = nullptr;  // "menu.dat/menu/font1.tga"
    Font* font2 = nullptr;  // "menu.dat/menu/font2.tga"
    MousePointer* pointer = nullptr;
    Keyboard* keyboard = nullptr;
    Mouse* mouse = nullptr;
    // What a match takes from the start-up: the character animations and the log.
    VertexAnimationCache* animationCache = nullptr;
    Log* log = nullptr;
    // The key-down table by scan code that the keyboard hook fills (null: none).
    const uint8_t* keys = nullptr;
    FrontEndScreens screens;
    // Runs one match for GAMESTATE_GAME (null: none is played).
    void (*launchMatch)(FrontEnd& frontEnd) = nullptr;
    // Set by a launch whose network session could not be hosted: the program shuts down.
    bool endProgram = false;
};

enum LoopEnd { LOOP_END_QUIT_MESSAGE, LOOP_END_SPACE, LOOP_END_LATCH, LOOP_END_QUIT_SIGNAL };

// Which screen runs a code, and whether it takes the fonts in the order 1, 2 (else 2, 1).
MenuScreen* ScreenForState(const FrontEndScreens& screens, int32_t state, bool* fontsInOrder);

// How the loop ended: the application goes on the same way whatever it is; the tests read it.
LoopEnd RunStateLoop(FrontEnd& frontEnd);

// Releases every texture and uploads the menu fonts and the pointer again.
void ReloadResidentTextures(FrontEnd& frontEnd);
