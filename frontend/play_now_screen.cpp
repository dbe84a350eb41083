/*
 * Lets the player pick a type of game and records the pick for the match. A click stores the play
 * mode in the shared match settings and returns a code that leads either straight into the game or
 * to the player selection first. Rows, icons and modes share one index. If an earlier network
 * match failed to start, an extra message is drawn for as long as the screen runs; the failure
 * flag is read here but not cleared.
 */
#include "frontend/play_now_screen.h"

#include "engine/render_device.h"
#include "engine/texture.h"
#include "frontend/game_state.h"
#include "frontend/match_settings.h"
#include "frontend/screen_run.h"
#include "menulib/icon_3d.h"
#include "menulib/text_effect.h"
#include "menulib/tiled_image.h"

namespace {

// One type of game: its two lines of text and the code that Run returns for it.
struct ModeRow {
    const char* label;
    const char* description;
    int32_t code;
};

// The position is stored as the play mode, so the rows must keep the order of the PlayMode values:
// row 4 is PLAYMODE_FREE_FOR_ALL. Arcade and Multiplayer skip the player selection.
constexpr ModeRow MODE_ROWS[PLAY_MODE_COUNT] = {
    {"Arcade", "Go directly to the battleground for instant action!", GAMESTATE_GAME},
    {"Capture The Flag", "Enjoy the most well known game variant around", GAMESTATE_PLAYERSELECT},
    {"Assassin", "Bodyguards versus assassins", GAMESTATE_PLAYERSELECT},
    {"Attack And Defend", "One heavily defended flag and one strong attack team", GAMESTATE_PLAYERSELECT},
    {"Free For All", "Eliminate every other player on the field", GAMESTATE_PLAYERSELECT},
    {"Multiplayer", "Have a clash with your friends over LAN", GAMESTATE_GAME},
};

}  // namespace

void PlayNowScreen::Setup(RenderDevice* device) {
    environment = LoadEnvironment();
    // The loop variable is a reference so that the loaded icons land in the member array.
    for (Icon3D*& icon : modeIcons) icon = LoadIcon("menu.dat/3dicons/a-right.3ds", ICON_FOLDER, environment);
    backIcon = LoadIcon("menu.dat/3dicons/a-left.3ds", ICON_FOLDER, environment);
    LoadBackgrounds(*this);
    emblemIcon = LoadIcon("menu.dat/3dicons/start.3ds", ICON_FOLDER, environment);
    UploadBackgrounds(*this, device);
    for (Icon3D* icon : modeIcons) UploadIcons(device, {icon});
    UploadIcons(device, {emblemIcon, backIcon});
    if (environment) environment->Upload(device);
    SetAdditiveBlend(layerB);
}

int32_t PlayNowScreen::Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard*) {
    ScreenRun run(*this, device, SCREEN_IDLE_MS);
    if (!run.Start()) return GAMESTATE_QUIT;
    TextEffect rows(SCREEN_TEXT_CAPACITY), title(SCREEN_TEXT_CAPACITY), back(SCREEN_TEXT_CAPACITY),
        error(SCREEN_TEXT_CAPACITY);
    // Each row starts 500 ms after the one above and sits 20 further left and 50 lower. Row 3
    // starts at 2000 with its label at (220, 250) and its description at y 270.
    for (int i = 0; i < PLAY_MODE_COUNT; ++i) {
        AddTextLine(&rows, fontA, 500 * (i + 1), 280 - 20 * i, 100 + 50 * i, 1.0f, MODE_ROWS[i].label);
        AddTextLine(&rows, fontA, 500 * (i + 1), 280 - 20 * i, 120 + 50 * i, 0.6f, MODE_ROWS[i].description);
        LaunchIcon(500 * (i + 1), 1.1f, modeIcons[i], PlayModeIconX(i), PlayModeIconY(i));
    }
    AddTextLine(&title, fontB, 500, 16, 12, 1.0f, "Play Now");
    AddTextLine(&title, fontB, 500, 16, 42, 0.4f, "Choose type of game to play");
    AddCenteredText(&back, fontB, 1000, 585, 55, 0.5f, "Back");
    // The message is added once, before the loop. Without a failure the effect stays empty, yet it
    // can still be passed to FadeOut with the others.
    if (network_failed) AddCenteredText(&error, fontA, 500, 320, 12, 1.0f, NETWORK_ERROR_TEXT);
    LaunchIcon(1000, 2.0f, emblemIcon, 80, 80);
    LaunchIcon(1000, 1.0f, backIcon, BACK_ICON_X, BACK_ICON_Y);

    while (run.NextFrame()) {
        run.BeginFrame();
        // The icons follow the motion of the rows effect, so it is updated before they are
        // animated.
        UpdateMotion(&rows, run.t);
        UpdateMotion(&back, run.t);
        run.DrawLayers();
        AnimateIconTumblePulse(device, 1, 0.003f, &rows, run.t, emblemIcon);
        AnimateIconSwayPlus(device, 1, 0.01f, &rows, run.t, backIcon);
        for (Icon3D* icon : modeIcons) AnimateIconSwayMinus(device, 1, 0.01f, &rows, run.t, icon);
        RenderIcons(device);
        rows.Render(device, fontA);
        title.Render(device, fontB);
        back.Render(device, fontB);
        if (network_failed) error.Render(device, fontA);
        if (run.Hit(backIcon, BACK_MARGINS)) run.Choose(GAMESTATE_MAINMENU);
        // The margins -25 and 25 add up to the 50 units between two rows, and 280 stretches the
        // area over the text beside the icon. The first row hit ends the search.
        for (int i = 0; i < PLAY_MODE_COUNT; ++i) {
            if (!run.Hit(modeIcons[i], -25, -40, 25, 280)) continue;
            // Once a code is chosen, a later hit changes neither the mode nor the code.
            if (run.chosen == 0) {
                // The mode is stored at the click, before the fade-out, and stays set if the
                // player later turns back from the next screen.
                SetPlayMode(i);
                run.Choose(MODE_ROWS[i].code);
            }
            break;
        }
        run.EndFrame();
        if (run.StartLeaving()) {
            // The six mode icons are listed one by one, so a change of PLAY_MODE_COUNT needs this
            // list changed as well.
            run.FadeOut({&rows, &title, &back, &error}, {modeIcons[0], modeIcons[1], modeIcons[2], modeIcons[3],
                                                         modeIcons[4], modeIcons[5], emblemIcon, backIcon});
        }
    }
    return run.Result(GAMESTATE_IDLE);
}

void PlayNowScreen::Release(RenderDevice* device) {
    FreeBackgrounds(*this, device);
    FreeIcon(device, emblemIcon);
    for (Icon3D*& icon : modeIcons) FreeIcon(device, icon);
    FreeIcon(device, backIcon);
    // Freed last, after the icons that were loaded with it.
    FreeTexture(environment);
}
