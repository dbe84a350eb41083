/*
 * Runs the screen shared by the top lists. Setup loads the icons and backgrounds, Run shows them
 * until the screen is left, and Release frees them. A derived class supplies the title and,
 * through LayOutTable, the table's contents.
 */
#include "frontend/top_list_screen.h"

#include "engine/render_device.h"
#include "engine/texture.h"
#include "frontend/game_state.h"
#include "frontend/screen_run.h"
#include "menulib/icon_3d.h"
#include "menulib/text_effect.h"

void TopListScreen::Setup(RenderDevice* device) {
    environment = LoadEnvironment();
    backIcon = LoadIcon("menu.dat/3dicons/a-left.3ds", ICON_FOLDER, environment);
    LoadBackgrounds(*this);
    emblemIcon = new Icon3D("menu.dat/3dicons/stats.3ds", ICON_FOLDER, environment);
    UploadBackgrounds(*this, device);
    UploadIcons(device, {backIcon, emblemIcon});
    if (environment) environment->Upload(device);
    SetAdditiveBlend(layerB);
}

int32_t TopListScreen::Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard*) {
    ScreenRun run(*this, device, SCREEN_IDLE_MS);
    // Without a successful start no text is laid out and the caller gets GAMESTATE_QUIT.
    if (!run.Start()) return GAMESTATE_QUIT;
    TextEffect buttons(SCREEN_TEXT_CAPACITY);
    TextEffect table(SCREEN_TEXT_CAPACITY);
    TextEffect heading(SCREEN_TEXT_CAPACITY);
    AddTextLine(&heading, fontB, 500, 16, 12, 1.0f, "Statistics");
    AddTextLine(&heading, fontB, 500, 16, 42, 0.4f, "How well are you doing?");
    AddTextLine(&heading, fontB, 1000, 16, 82, 0.8f, Title());
    AddCenteredText(&buttons, fontB, 1000, 585, 55, 0.5f, "Back");
    LaunchIcon(1000, 2.0f, emblemIcon, 80, 80);
    LaunchIcon(1000, 1.0f, backIcon, BACK_ICON_X, BACK_ICON_Y);
    // Called once per run, so the store is sorted and read here; later frames only move and draw
    // the finished text.
    LayOutTable(&table, fontA);

    while (run.NextFrame()) {
        run.BeginFrame();
        // Buttons and table are moved before anything is drawn, so both show this frame's time.
        // The heading gets no such call.
        UpdateMotion(&buttons, run.t);
        UpdateMotion(&table, run.t);
        run.DrawLayers();
        AnimateIconSwayPlus(device, 1, 0.01f, &buttons, run.t, backIcon);
        AnimateIconTumblePulse(device, 1, 0.003f, &buttons, run.t, emblemIcon);
        RenderIcons(device);
        buttons.Render(device, fontB);
        heading.Render(device, fontB);
        table.Render(device, fontA);
        // Only records the choice; the loop goes on so that the screen can fade out.
        if (run.Hit(backIcon, BACK_MARGINS)) run.Choose(GAMESTATE_STATISTICS);
        run.EndFrame();
        if (run.StartLeaving()) run.FadeOut({&buttons, &table, &heading}, {emblemIcon, backIcon}, TEXT_EVENT_CLEAR);
    }
    // The argument is the result when nothing was chosen.
    return run.Result(GAMESTATE_MAINMENU);
}

void TopListScreen::Release(RenderDevice* device) {
    FreeBackgrounds(*this, device);
    FreeIcon(device, backIcon);
    FreeIcon(device, emblemIcon);
    // Freed after the icons, which were created with it.
    FreeTexture(environment);
}
