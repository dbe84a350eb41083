/*
 * Runs a menu of three choices whose texts, icons, animations and result codes all come from a
 * ChoiceMenuLayout. The layout is held by reference, so it has to outlive the screen. Setup loads
 * and uploads the icons and backgrounds, Run launches and animates them until a choice or the idle
 * limit ends the loop, and Release frees them. Choice i uses the same index in the layout, in
 * choiceIcons and in the position formulas.
 */
#include "frontend/choice_menu_screen.h"

#include "engine/render_device.h"
#include "engine/texture.h"
#include "frontend/game_state.h"
#include "frontend/screen_run.h"
#include "menulib/icon_3d.h"
#include "menulib/text_effect.h"

void ChoiceMenuScreen::Setup(RenderDevice* device) {
    // The level stays set after the screen is left, for the screens reached from here.
    if (layout.iconLight > 0) SetIconLight(layout.iconLight);
    environment = LoadEnvironment();
    for (int32_t i = 0; i < MENU_CHOICES; ++i) {
        // A choice without chrome gets a null environment, so the environment has to be loaded
        // before this loop.
        const MenuChoice& c = layout.choices[i];
        choiceIcons[i] = LoadIcon(c.model, c.folder, c.chrome ? environment : nullptr);
    }
    backIcon = LoadIcon("menu.dat/3dicons/a-left.3ds", ICON_FOLDER, environment);
    LoadBackgrounds(*this);
    emblemIcon = new Icon3D(layout.emblem, ICON_FOLDER, environment);
    UploadBackgrounds(*this, device);
    UploadIcons(device, {choiceIcons[0], choiceIcons[1], choiceIcons[2], emblemIcon, backIcon});
    if (environment) environment->Upload(device);
    SetAdditiveBlend(layerB);
}

int32_t ChoiceMenuScreen::Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard*) {
    ScreenRun run(*this, device, SCREEN_IDLE_MS);
    if (!run.Start()) return GAMESTATE_QUIT;
    // The choices' motion is the one every icon follows; the heading does not drift.
    TextEffect choices(SCREEN_TEXT_CAPACITY);
    // "Back" has its own effect because it is drawn with fontB, while the choices use fontA.
    TextEffect back(SCREEN_TEXT_CAPACITY);
    TextEffect heading(SCREEN_TEXT_CAPACITY);
    AddTextLine(&heading, fontB, 500, 16, 12, 1.0f, layout.title);
    AddTextLine(&heading, fontB, 500, 16, 42, 0.4f, layout.subtitle);
    AddCenteredText(&back, fontB, 1000, 585, 55, 0.5f, "Back");
    // Each line steps 30 pixels left and 70 down, its description 20 below its label.
    for (int32_t i = 0; i < MENU_CHOICES; ++i)
        AddTextLine(&choices, fontA, 500 * (i + 1), 280 - 30 * i, 164 + 70 * i, 1.0f, layout.choices[i].label);
    for (int32_t i = 0; i < MENU_CHOICES; ++i)
        AddTextLine(&choices, fontA, 500 * (i + 1), 280 - 30 * i, 184 + 70 * i, 0.6f, layout.choices[i].description);
    // Icon i starts with the same delay as its two text lines: 500, 1000 and 1500. Choice 2 rests
    // at x 240 - 80 = 160 and y 180 + 140 = 320, beside its label at 220, 304.
    for (int32_t i = 0; i < MENU_CHOICES; ++i)
        LaunchIcon(500 * (i + 1), layout.choices[i].scale, choiceIcons[i], ChoiceIconX(i), ChoiceIconY(i));
    LaunchIcon(1000, 2.0f, emblemIcon, 80, 80);
    LaunchIcon(1000, 1.0f, backIcon, BACK_ICON_X, BACK_ICON_Y);

    while (run.NextFrame()) {
        run.BeginFrame();
        UpdateMotion(&back, run.t);
        UpdateMotion(&choices, run.t);
        run.DrawLayers();
        for (int32_t i = 0; i < MENU_CHOICES; ++i) {
            const MenuChoice& c = layout.choices[i];
            // The factor stretches the clock of this one icon: with 0.5, an icon at run.t 2000 is
            // posed as at 1000. The launch delays are not affected.
            const float time = run.t * c.timeFactor;
            // There is no default case, so a new IconAnimator value needs a case here or its icon
            // is not animated.
            switch (c.animator) {
                case ANIMATE_SPIN: AnimateIconSpin(device, 1, 0.01f, &choices, time, choiceIcons[i]); break;
                case ANIMATE_SWAY_MINUS: AnimateIconSwayMinus(device, 1, 0.01f, &choices, time, choiceIcons[i]); break;
                case ANIMATE_TUMBLE_PULSE:
                    AnimateIconTumblePulse(device, 1, 0.01f, &choices, time, choiceIcons[i]);
                    break;
            }
        }
        AnimateIconSwayPlus(device, 1, 0.01f, &choices, run.t, backIcon);
        AnimateIconTumblePulse(device, 1, 0.003f, &choices, run.t, emblemIcon);
        RenderIcons(device);
        back.Render(device, fontB);
        choices.Render(device, fontA);
        heading.Render(device, fontB);
        // "Back" first: with a choice in the same frame it wins.
        if (run.Hit(backIcon, BACK_MARGINS)) run.Choose(GAMESTATE_MAINMENU);
        // The hot spot reaches 280 pixels right of the icon, over the label and description.
        for (int32_t i = 0; i < MENU_CHOICES; ++i)
            if (run.Hit(choiceIcons[i], -32, -40, 32, 280)) {
                // The break keeps it to one choice per frame. The spots are 64 pixels high and the
                // rows 70 apart, so icons at rest do not overlap.
                run.Choose(layout.choices[i].code);
                break;
            }
        run.EndFrame();
        if (run.StartLeaving())
            run.FadeOut({&choices, &back, &heading},
                        {choiceIcons[0], choiceIcons[1], choiceIcons[2], emblemIcon, backIcon}, TEXT_EVENT_FADE);
    }
    return run.Result(GAMESTATE_IDLE);
}

void ChoiceMenuScreen::Release(RenderDevice* device) {
    FreeBackgrounds(*this, device);
    FreeIcon(device, emblemIcon);
    FreeIcon(device, backIcon);
    // Bound by reference so that FreeIcon receives the member itself, not a copy. The environment
    // goes last because icons were made with it.
    for (Icon3D*& icon : choiceIcons) FreeIcon(device, icon);
    FreeTexture(environment);
}
