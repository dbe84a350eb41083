/*
 * Walks the player through the key actions in table order, one row of text per action. The loop
 * shows the prompt of the current row, waits for a fresh and unused key, stores it and moves on to
 * the next row. Everything typed is appended to a single text effect, so finished rows stay
 * visible while later ones are added. Bindings go to the keyboard store as they are made, so there
 * is no confirm or cancel step.
 */
#include "frontend/keyboard_config_screen.h"

#include "engine/render_device.h"
#include "engine/texture.h"
#include "frontend/builtin_tables.h"
#include "frontend/game_state.h"
#include "frontend/record_store.h"
#include "frontend/screen_run.h"
#include "menulib/icon_3d.h"
#include "menulib/text_effect.h"
#include "menulib/tiled_image.h"
#include "support/keyboard.h"

void KeyboardConfigScreen::Setup(RenderDevice* device) {
    environment = LoadEnvironment();
    backIcon = LoadIcon("menu.dat/3dicons/a-left.3ds", ICON_FOLDER, environment);
    LoadBackgrounds(*this);
    emblemIcon = LoadIcon("menu.dat/3dicons/config.3ds", ICON_FOLDER, environment);
    UploadBackgrounds(*this, device);
    UploadIcons(device, {emblemIcon, backIcon});
    if (environment) environment->Upload(device);
    SetAdditiveBlend(layerB);
}

int32_t KeyboardConfigScreen::Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) {
    ScreenRun run(*this, device, SCREEN_IDLE_MS);
    if (!run.Start()) return GAMESTATE_QUIT;
    KeyboardStore& store = GetKeyboardStore();
    TextEffect title(SCREEN_TEXT_CAPACITY), back(SCREEN_TEXT_CAPACITY), rows(SCREEN_TEXT_CAPACITY);
    AddTextLine(&title, fontB, 500, 16, 12, 1.0f, "Configuration");
    AddTextLine(&title, fontB, 500, 16, 42, 0.4f, "Fine-tune the game to match your system");
    AddTextLine(&title, fontB, 500, 16, 72, 1.0f, "Customize game controls");
    AddCenteredText(&back, fontB, 1000, 585, 55, 0.5f, "Back");
    LaunchIcon(1000, 2.0f, emblemIcon, 80, 80);
    LaunchIcon(1000, 1.0f, backIcon, BACK_ICON_X, BACK_ICON_Y);

    const uint8_t* keys = keyboard ? keyboard->keys : nullptr;
    // shownRow differs from row whenever a prompt is still due; starting at -1 makes the first
    // frame show row 0.
    int32_t row = 0, shownRow = -1;
    uint8_t taken[KEY_ACTION_COUNT] = {};
    bool keyHeld = false, done = false;
    while (run.NextFrame()) {
        run.BeginFrame();
        UpdateMotion(&rows, run.t);
        UpdateMotion(&back, run.t);
        // The text effect keeps its lines, so a prompt is added once per row and not once per
        // frame. Row 2, for example, lands at y 148.
        if (row != shownRow && run.chosen == 0) {
            AddTextLine(&rows, fontA, 1, 140, 100 + 24 * row, 0.8f, binding_descriptions[row].prompt);
            shownRow = row;
        }
        // Once the screen has a result, key presses no longer change bindings, although the loop
        // runs on through the fade-out.
        if (run.chosen == 0 && keys) {
            bool anyDown = false;
            for (int32_t code = FIRST_BINDABLE_KEY; code <= LAST_BINDABLE_KEY; ++code) {
                if (!keys[code]) continue;
                anyDown = true;
                // One press fills one row: while a key counts as held, the scan goes on only to
                // see whether something is down.
                if (keyHeld || done) continue;
                bool used = false;
                // Only rows already filled in this pass are compared, so a key bound to a later
                // action from before can still be picked here.
                for (int32_t earlier = 0; earlier < row; ++earlier) used = used || taken[earlier] == code;
                if (used) continue;
                AddCenteredText(&rows, fontA, 1, 380, 100 + 24 * row, 0.8f, KeyName(uint8_t(code)));
                // Stored before row moves on, because row selects the action. Leaving halfway
                // keeps the bindings made so far.
                store.Set(binding_descriptions[row].action, uint8_t(code));
                taken[row] = uint8_t(code);
                run.lastInput = ScreenRun::Milliseconds();
                if (row < KEY_ACTION_COUNT - 1) {
                    ++row;
                } else {
                    // The idle time-out ends the screen 2000 ms after the last key.
                    done = true;
                    // If SCREEN_IDLE_MS is 120000, the stamp moves back by 118000 ms, which leaves
                    // 2000 ms before the time-out.
                    run.lastInput -= SCREEN_IDLE_MS - 2000;
                }
                // Stops a second key that is down in this same frame from filling the next row.
                keyHeld = true;
            }
            // Cleared only by a frame with no bindable key down. A key refused as already used
            // therefore also has to be let go before another one is accepted.
            keyHeld = anyDown;
        }
        run.DrawLayers();
        AnimateIconTumblePulse(device, 1, 0.003f, &rows, run.t, emblemIcon);
        AnimateIconSwayPlus(device, 1, 0.01f, &rows, run.t, backIcon);
        RenderIcons(device);
        title.Render(device, fontB);
        back.Render(device, fontB);
        rows.Render(device, fontA);
        if (run.Hit(backIcon, BACK_MARGINS)) run.Choose(GAMESTATE_CONFIG);
        run.EndFrame();
        if (run.StartLeaving()) run.FadeOut({&title, &back, &rows}, {emblemIcon, backIcon});
    }
    return run.Result(GAMESTATE_CONFIG);
}

void KeyboardConfigScreen::Release(RenderDevice* device) {
    FreeBackgrounds(*this, device);
    FreeIcon(device, emblemIcon);
    FreeIcon(device, backIcon);
    FreeTexture(environment);
}
