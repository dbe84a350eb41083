/*
 * Shows four settings as bars with numbers and lets the mouse change them while the screen runs.
 * The table SETTING_ROWS ties each row to a getter, a setter and a reset value, and row i uses the
 * same index in the bar, value, plus and minus arrays. Run keeps no copy of a setting: each frame
 * it reads the getters to format the texts, then passes any slider movement to a setter. Setup has
 * to come before Run, and Release frees what Setup loaded.
 */
#include "frontend/config_screen.h"

#include <cstdio>

#include "engine/render_device.h"
#include "engine/texture.h"
#include "frontend/game_state.h"
#include "frontend/match_settings.h"
#include "frontend/record_seeding.h"
#include "frontend/screen_run.h"
#include "menulib/icon_3d.h"
#include "menulib/text_effect.h"
#include "menulib/tiled_image.h"

namespace {

// The function pointers let the drawing, slider and reset loops treat all rows alike, without
// knowing which setting they handle.
struct SettingRow {
    const char* label;
    const char* description;
    float (*get)();
    void (*set)(float);
    float reset;
};

// The order here decides the screen position and the icons of a row. If CONFIG_SETTINGS grew
// without a new entry, the extra row would hold null function pointers, and the frame loop would
// call them.
constexpr SettingRow SETTING_ROWS[CONFIG_SETTINGS] = {
    {"Graphics Detail:", "Level of graphic effects", GetGraphicsDetail, SetGraphicsDetail, 0.5f},
    {"Mouse Sensitivity:", "Set your desired mouse sensitivity", GetMouseSensitivity, SetMouseSensitivity, 0.5f},
    {"Sound Volume:", "Adjust the sound effects volume", GetSoundVolume, SetSoundVolume, 1.0f},
    {"Music Volume:", "Adjust music volume to get the best atmosphere", GetMusicVolume, SetMusicVolume, 0.5f},
};

}  // namespace

void FormatSettingBar(float value, char (&out)[11]) {
    // Each threshold lies in the middle of its tenth, so the bar rounds to the nearest segment. A
    // value of 0.5 passes 0.05 to 0.45 and gives "IIIII|||||"; 1.0 passes the last one, 0.95, and
    // fills the bar; 0 fills nothing.
    for (int i = 0; i < 10; ++i) out[i] = value > 0.1f * float(i) + 0.05f ? 'I' : '|';
    out[10] = 0;
}

void FormatSettingValue(float value, char (&out)[12]) {
    // The fraction is cut off, not rounded: 0.5 gives 49.5 and shows "49". Scaling by 99 instead
    // of 100 keeps 1.0 at two digits.
    const int n = int(value * 99);
    // The leading zero is chosen on the uncut product, which agrees with n for values from 0 up:
    // 0.1 gives 9.9 and shows "09".
    std::snprintf(out, sizeof out, value * 99 < 10 ? "0%d" : "%d", n);
}

void ConfigScreen::Setup(RenderDevice* device) {
    // The environment comes first because every icon below is loaded with it.
    environment = LoadEnvironment();
    for (Icon3D*& icon : optionIcons) icon = LoadIcon("menu.dat/3dicons/a-right.3ds", ICON_FOLDER, environment);
    for (Icon3D*& icon : plusIcons) icon = LoadIcon("menu.dat/3dicons/plus.3ds", ICON_FOLDER, environment);
    for (Icon3D*& icon : minusIcons) icon = LoadIcon("menu.dat/3dicons/minus.3ds", ICON_FOLDER, environment);
    backIcon = LoadIcon("menu.dat/3dicons/a-left.3ds", ICON_FOLDER, environment);
    LoadBackgrounds(*this);
    emblemIcon = LoadIcon("menu.dat/3dicons/config.3ds", ICON_FOLDER, environment);
    UploadBackgrounds(*this, device);
    UploadIcons(device, {optionIcons[0], optionIcons[1]});
    for (int i = 0; i < CONFIG_SETTINGS; ++i) UploadIcons(device, {plusIcons[i], minusIcons[i]});
    UploadIcons(device, {emblemIcon, backIcon});
    // The environment may be null, in which case there is nothing to upload.
    if (environment) environment->Upload(device);
    SetAdditiveBlend(layerB);
}

int32_t ConfigScreen::Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard*) {
    ScreenRun run(*this, device, SCREEN_IDLE_MS);
    if (!run.Start()) return GAMESTATE_QUIT;
    TextEffect title(SCREEN_TEXT_CAPACITY), back(SCREEN_TEXT_CAPACITY), rows(SCREEN_TEXT_CAPACITY);
    // One effect per bar and per value, because ReplaceText is called on a whole effect and each
    // row changes on its own. The four initialisers are written out and have to match
    // CONFIG_SETTINGS.
    TextEffect bars[CONFIG_SETTINGS] = {TextEffect(SCREEN_TEXT_CAPACITY), TextEffect(SCREEN_TEXT_CAPACITY),
                                        TextEffect(SCREEN_TEXT_CAPACITY), TextEffect(SCREEN_TEXT_CAPACITY)};
    TextEffect values[CONFIG_SETTINGS] = {TextEffect(SCREEN_TEXT_CAPACITY), TextEffect(SCREEN_TEXT_CAPACITY),
                                          TextEffect(SCREEN_TEXT_CAPACITY), TextEffect(SCREEN_TEXT_CAPACITY)};
    AddTextLine(&title, fontB, 500, 16, 12, 1.0f, "Configuration");
    AddTextLine(&title, fontB, 500, 16, 42, 0.4f, "Fine-tune the game to match your system");
    AddCenteredText(&back, fontB, 1000, 585, 55, 0.5f, "Back");
    for (int i = 0; i < CONFIG_SETTINGS; ++i)
        AddTextLine(&rows, fontA, 500 * (i + 1), 230 - 20 * i, 104 + 50 * i, 1.0f, SETTING_ROWS[i].label);
    // The two options continue the grid of the settings as rows 4 and 5: x 230 - 20 * 4 = 150, y
    // 104 + 50 * 4 = 304, delay 500 * 5 = 2500.
    AddTextLine(&rows, fontA, 2500, 150, 304, 1.0f, "Keyboard Configuration");
    AddTextLine(&rows, fontA, 3000, 130, 354, 1.0f, "Reset All Values To Defaults");
    for (int i = 0; i < CONFIG_SETTINGS; ++i)
        AddTextLine(&rows, fontA, 500 * (i + 1), 230 - 20 * i, 124 + 50 * i, 0.6f, SETTING_ROWS[i].description);
    AddTextLine(&rows, fontA, 2500, 150, 324, 0.6f, "Optimise the keyboard controls to your liking");
    AddTextLine(&rows, fontA, 3000, 130, 374, 0.6f, "Note that all you settings will be lost");
    for (int i = 0; i < CONFIG_SETTINGS; ++i) {
        // Placeholders of ten and two characters, the lengths the formatters give for values from
        // 0 to 1. The frame loop replaces them with the real settings. Each bar is centred at 540
        // - 20 * i, midway between its minus and plus icons.
        AddCenteredText(&bars[i], fontA, 800 + 500 * i, 540 - 20 * i, 110 + 50 * i, 1.0f, "||||||||||");
        AddCenteredText(&values[i], fontB, 1000 + 500 * i, 540 - 20 * i, 130 + 50 * i, 0.4f, "00");
    }
    LaunchIcon(1000, 2.0f, emblemIcon, 80, 80);
    LaunchIcon(1000, 1.0f, backIcon, BACK_ICON_X, BACK_ICON_Y);
    LaunchIcon(2500, 1.0f, optionIcons[0], CONFIG_KEYS_ARROW_X, CONFIG_KEYS_ARROW_Y);
    LaunchIcon(3000, 1.0f, optionIcons[1], CONFIG_RESET_ARROW_X, CONFIG_RESET_ARROW_Y);
    for (int i = 0; i < CONFIG_SETTINGS; ++i) {
        LaunchIcon(500 * (i + 1), 0.6f, plusIcons[i], ConfigPlusX(i), ConfigSliderY(i));
        LaunchIcon(500 * (i + 1), 0.6f, minusIcons[i], ConfigMinusX(i), ConfigSliderY(i));
    }

    while (run.NextFrame()) {
        run.BeginFrame();
        UpdateMotion(&back, run.t);
        UpdateMotion(&rows, run.t);
        // The motion of all texts is updated before the icons are animated, since the icons follow
        // that of rows.
        for (int i = 0; i < CONFIG_SETTINGS; ++i) {
            UpdateMotion(&bars[i], run.t);
            UpdateMotion(&values[i], run.t);
        }
        run.DrawLayers();
        AnimateIconTumblePulse(device, 1, 0.003f, &rows, run.t, emblemIcon);
        AnimateIconSwayPlus(device, 1, 0.01f, &rows, run.t, backIcon);
        for (Icon3D* icon : optionIcons) AnimateIconSwayMinus(device, 1, 0.01f, &rows, run.t, icon);
        for (int i = 0; i < CONFIG_SETTINGS; ++i) {
            AnimateIconSwayPlus(device, 1, 0.01f, &rows, run.t, plusIcons[i]);
            AnimateIconSwayPlus(device, 1, 0.01f, &rows, run.t, minusIcons[i]);
        }
        RenderIcons(device);
        title.Render(device, fontB);
        back.Render(device, fontB);
        rows.Render(device, fontA);
        for (int i = 0; i < CONFIG_SETTINGS; ++i) {
            bars[i].Render(device, fontA);
            values[i].Render(device, fontB);
        }

        if (run.Hit(backIcon, BACK_MARGINS)) run.Choose(GAMESTATE_MAINMENU);
        // The spot stretches 460 pixels to the right so that the label and description can be
        // clicked as well as the arrow. At rest it covers y 305 to 345, clear of the reset
        // option's 355 to 395.
        if (run.Hit(optionIcons[0], -20, -40, 20, 460)) {
            // Being the first branch, this keeps a reset from happening in the same frame. The
            // reset also requires that nothing has been chosen yet, so it cannot fire while the
            // screen is leaving.
            run.Choose(GAMESTATE_KEYBOARD);
        } else if (run.Hit(optionIcons[1], -20, -40, 20, 460) && run.chosen == 0) {
            // Stays on the screen; repeats while held, which changes nothing further.
            ResetDefaultKeys();
            for (const SettingRow& row : SETTING_ROWS) row.set(row.reset);
        }
        // This comes after drawing and before the sliders, so a slider change is formatted in the
        // next frame and seen in the one after. A reset is formatted in the same frame.
        for (int i = 0; i < CONFIG_SETTINGS; ++i) {
            char bar[11], value[12];
            FormatSettingBar(SETTING_ROWS[i].get(), bar);
            FormatSettingValue(SETTING_ROWS[i].get(), value);
            bars[i].ReplaceText(bar);
            values[i].ReplaceText(value);
        }
        // At most one setting moves per frame; the sliders work during the fade-out too.
        for (int i = 0; i < CONFIG_SETTINGS; ++i) {
            const SettingRow& row = SETTING_ROWS[i];
            if (run.Hit(plusIcons[i], -20, -20, 20, 20)) {
                // The step grows with the frame time, so the speed does not depend on the frame
                // rate: a 20 ms frame moves the setting by 0.01. The new value goes straight to
                // the setter without a range check here.
                row.set(row.get() + float(run.dt) * CONFIG_SLIDER_RATE);
                break;
            }
            if (run.Hit(minusIcons[i], -20, -20, 20, 20)) {
                row.set(row.get() - float(run.dt) * CONFIG_SLIDER_RATE);
                break;
            }
        }
        run.EndFrame();
        if (run.StartLeaving()) {
            // Every text and icon is listed by hand, so a new row has to be added here as well.
            run.FadeOut({&title, &back, &rows, &bars[0], &bars[1], &bars[2], &bars[3], &values[0], &values[1],
                         &values[2], &values[3]},
                        {emblemIcon, backIcon, optionIcons[0], optionIcons[1], plusIcons[0], plusIcons[1], plusIcons[2],
                         plusIcons[3], minusIcons[0], minusIcons[1], minusIcons[2], minusIcons[3]});
        }
    }
    return run.Result(GAMESTATE_IDLE);
}

void ConfigScreen::Release(RenderDevice* device) {
    FreeBackgrounds(*this, device);
    FreeIcon(device, emblemIcon);
    for (Icon3D*& icon : optionIcons) FreeIcon(device, icon);
    for (Icon3D*& icon : plusIcons) FreeIcon(device, icon);
    for (Icon3D*& icon : minusIcons) FreeIcon(device, icon);
    FreeIcon(device, backIcon);
    // Freed after the icons, which were made with this texture.
    FreeTexture(environment);
}
