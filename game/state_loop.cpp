/*
 * Runs the front end as one loop over an integer state, where a screen's return value picks what
 * runs next. A pass first tests the exits and drains waiting messages, then either launches a
 * match or takes one screen through Setup, Run and Release, in that order. A screen's Release is
 * followed by a reload of the fonts and pointer, which the next screen relies on finding on the
 * device.
 */
#include "game/state_loop.h"

#include "engine/font.h"
#include "engine/render_device.h"
#include "engine/texture.h"
#include "frontend/game_state.h"
#include "frontend/record_store.h"
#include "frontend/settings_file.h"
#include "menulib/menu_screen.h"
#include "menulib/mouse_pointer.h"
#include "platform/messages.h"
#include "support/message_pump.h"

// Gives null both for a code with no case and for a screen pointer that is null. GAMESTATE_GAME
// has no case either, so RunStateLoop must deal with it before it asks here.
MenuScreen* ScreenForState(const FrontEndScreens& s, int32_t state, bool* fontsInOrder) {
    bool inOrder = false;
    MenuScreen* screen = nullptr;
    switch (state) {
        case GAMESTATE_IDLE:
        case GAMESTATE_MAINMENU: screen = s.mainMenu; break;
        case GAMESTATE_INTRO:
            screen = s.intro;
            inOrder = true;
            break;
        case GAMESTATE_BRENWICK_LOGO:
            screen = s.brenwickLogo;
            inOrder = true;
            break;
        case GAMESTATE_ORMWOOD_LOGO:
            screen = s.ormwoodLogo;
            inOrder = true;
            break;
        case GAMESTATE_STATISTICS: screen = s.statistics; break;
        case GAMESTATE_RESEARCH: screen = s.tacticalResearch; break;
        case GAMESTATE_CONFIG: screen = s.config; break;
        case GAMESTATE_PLAYNOW: screen = s.playNow; break;
        case GAMESTATE_KEYBOARD: screen = s.keyboardConfig; break;
        case GAMESTATE_REVIEW: screen = s.reviewPlayers; break;
        case GAMESTATE_TOPCOMPETITORS: screen = s.topCompetitors; break;
        case GAMESTATE_TOPWEAPONS: screen = s.topWeapons; break;
        case GAMESTATE_CHARACTERS: screen = s.characterBrowser; break;
        case GAMESTATE_WEAPONS: screen = s.weaponInfo; break;
        case GAMESTATE_ARENAS: screen = s.arenaInfo; break;
        case GAMESTATE_PLAYERSELECT: screen = s.playerSelect; break;
        case GAMESTATE_CREATEPLAYER: screen = s.createPlayer; break;
        default: break;
    }
    if (fontsInOrder) *fontsInOrder = inOrder;
    return screen;
}

// Between screens only the fonts and the pointer stay on the device.
void ReloadResidentTextures(FrontEnd& fe) {
    // ReleaseAll takes the font and pointer textures as well, so the uploads have to come after
    // it.
    if (fe.device && fe.device->textureManager) fe.device->textureManager->ReleaseAll();
    // Upload results are not looked at here: a font that fails to come back draws nothing.
    if (fe.font1 && fe.font1->atlas) fe.font1->atlas->Upload(fe.device);
    if (fe.font2 && fe.font2->atlas) fe.font2->atlas->Upload(fe.device);
    if (fe.pointer) fe.pointer->Upload(fe.device);
}

LoopEnd RunStateLoop(FrontEnd& fe) {
    int32_t state = GAMESTATE_INTRO;
    int32_t lastState = GAMESTATE_INTRO;
    bool quitLatch = false;
    for (;;) {
        // A quit signal shuts down as WM_QUIT does, whatever ended the screen or match before.
        if (platform::QuitSignalled()) return LOOP_END_QUIT_SIGNAL;
        // A handled message restarts the pass, so the quit signal is tested again and the queue is
        // empty before a screen or match begins.
        if (platform::WaitingMessage()) {
            if (HandleWaitingMessages(5) < 0) return LOOP_END_QUIT_MESSAGE;
            continue;
        }
        if (fe.keys && fe.keys[SCAN_SPACE]) return LOOP_END_SPACE;
        // The latch is read one pass after it was set, so a pending quit signal, quit message or
        // Space key decides the result first.
        if (quitLatch) return LOOP_END_LATCH;
        // Remembers where to return after a match. If the PLAYNOW screen returns GAME, lastState
        // is still PLAYNOW and that screen opens again afterwards.
        if (state != GAMESTATE_GAME) lastState = state;

        if (state == GAMESTATE_GAME) {
            if (fe.launchMatch) fe.launchMatch(fe);
            if (fe.endProgram) return LOOP_END_LATCH;
            state = lastState;
            continue;
        }
        bool inOrder = false;
        // A null screen sets the latch instead of returning at once.
        MenuScreen* screen = ScreenForState(fe.screens, state, &inOrder);
        if (!screen) {
            quitLatch = true;
            continue;
        }
        if (state == GAMESTATE_IDLE || state == GAMESTATE_MAINMENU) network_failed = 0;
        screen->Setup(fe.device);
        // Both calls pass the same two fonts; the screen sees them swapped unless its case set
        // inOrder.
        state = inOrder ? screen->Run(fe.device, fe.font1, fe.font2, fe.keyboard)
                        : screen->Run(fe.device, fe.font2, fe.font1, fe.keyboard);
        // Told to end: the files first, before the screen's pictures go and the resident
        // ones come back.
        if (platform::QuitSignalled()) SaveRecordsAndSettings();
        screen->Release(fe.device);
        ReloadResidentTextures(fe);
        // Compared by screen because state already holds the code of the next one.
        if (screen == fe.screens.config) SaveSettings();
    }
}
