#include "frontend/weapon_info_screen.h"

#include "engine/render_device.h"
#include "engine/texture.h"
#include "frontend/game_state.h"
#include "frontend/page_browser.h"
#include "frontend/record_store.h"
#include "frontend/screen_run.h"
#include "frontend/sound_bank.h"
#include "menulib/icon_3d.h"
#include "menulib/text_effect.h"

namespace {

// Labels at scale 0.6, values at 0.9 and 4 pixels above their labels.
void BuildPage(TextEffect* page, Font* font, const WeaponRecord& r) {
    AddTextLine(page, font, 1, 248, 230, 1.4f, FieldText(r.designation).c_str());
    struct Line {
        int32_t delay;
        const char* label;
        std::string value;
    };
    const Line lines[] = {
        {1, "Type:", FieldText(r.type)},           {50, "Stalk:", FieldText(r.stalk)},
        {100, "Barrel:", FieldText(r.barrel)},     {150, "Hopper:", ""},
        {200, "Accuracy:", FieldText(r.accuracy)}, {250, "Speed:", FieldText(r.speed)},
        {300, "Distance:", FieldText(r.distance)},
    };
    int32_t y = 260;
    for (const Line& line : lines) {
        AddTextLine(page, font, line.delay, 250, y + 4, 0.6f, line.label);
        if (line.delay == 150)
            AddNumberLine(page, font, line.delay, 360, y, 0.9f, r.hopper);
        else
            AddTextLine(page, font, line.delay, 360, y, 0.9f, line.value.c_str());
        y += 20;
    }
}

}  // namespace

void WeaponInfoScreen::Setup(RenderDevice* device) {
    environment = LoadEnvironment();
    for (int32_t i = 0; i < GUN_MODELS; ++i) modelIcons[i] = LoadIcon(GUN_FILES[i], GAME_ICON_FOLDER, environment);
    backIcon = LoadIcon("menu.dat/3dicons/a-left.3ds", ICON_FOLDER, environment);
    plusIcon = LoadIcon("menu.dat/3dicons/plus.3ds", ICON_FOLDER, environment);
    minusIcon = LoadIcon("menu.dat/3dicons/minus.3ds", ICON_FOLDER, environment);
    LoadBackgrounds(*this);
    emblemIcon = new Icon3D("menu.dat/3dicons/research.3ds", ICON_FOLDER, environment);
    UploadBackgrounds(*this, device);
    UploadIcons(device, {modelIcons[0], modelIcons[1], modelIcons[2], backIcon, plusIcon, minusIcon, emblemIcon});
    if (environment) environment->Upload(device);
    SetAdditiveBlend(layerB);
}

int32_t WeaponInfoScreen::Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard*) {
    for (Icon3D* icon : modelIcons)
        if (!icon) return GAMESTATE_QUIT;
    if (!environment || !emblemIcon || !backIcon || !plusIcon || !minusIcon) return GAMESTATE_QUIT;
    ScreenRun run(*this, device, INFO_SCREEN_IDLE_MS);
    if (!run.Start()) return GAMESTATE_QUIT;
    TextEffect buttons(SCREEN_TEXT_CAPACITY);
    TextEffect heading(SCREEN_TEXT_CAPACITY);
    AddTextLine(&heading, fontB, 500, 16, 12, 1.0f, "Tactical Research");
    AddTextLine(&heading, fontB, 500, 16, 42, 0.4f, "Examine information about the game");
    AddTextLine(&heading, fontB, 1000, 16, 82, 0.8f, "Weapon Information");
    AddCenteredText(&buttons, fontB, 1000, 585, 55, 0.5f, "Back");
    AddCenteredText(&buttons, fontB, 1000, 540, 195, 0.5f, "Previous");
    AddCenteredText(&buttons, fontB, 1000, 540, 295, 0.5f, "Next");
    PageBrowser pages;
    for (Icon3D* icon : modelIcons) LaunchIcon(500, 2.0f, icon, 175, 320);
    LaunchIcon(1000, 2.0f, emblemIcon, 80, 80);
    LaunchIcon(1000, 1.0f, backIcon, 585, 40);
    LaunchIcon(1000, 1.0f, minusIcon, 540, 180);
    LaunchIcon(1000, 1.0f, plusIcon, 540, 280);

    WeaponStore& weapons = GetWeaponStore();
    weapons.Sort(1);
    pages.count = weapons.Count();
    pages.current = 0;
    WeaponVoiceBank* voices = GetWeaponVoices();

    while (run.NextFrame()) {
        run.BeginFrame();
        pages.ShowModel(modelIcons, GUN_MODELS, true);
        UpdateMotion(&buttons, run.t);
        run.DrawLayers();
        // The tumble starts again at each page and runs backwards.
        AnimateIconTumblePulse(device, 1, 0.01f, &buttons, (pages.pageTime - run.t) * 0.911f,
                               pages.Shown(modelIcons, GUN_MODELS));
        AnimateIconSwayPlus(device, 1, 0.01f, &buttons, run.t, backIcon);
        AnimateIconTumblePulse(device, 1, 0.003f, &buttons, run.t, emblemIcon);
        AnimateIconSwayPlus(device, 1, 0.01f, &buttons, run.t, plusIcon);
        AnimateIconSwayPlus(device, 1, 0.01f, &buttons, run.t, minusIcon);
        RenderIcons(device);
        if (pages.WantsBuild()) {
            if (const WeaponRecord* record = weapons.Get(pages.current)) {
                BuildPage(pages.page, fontA, *record);
                pages.shownModel = record->gunModel;
                // Each page speaks its own weapon; the note of the page before is cut off.
                if (voices) {
                    voices->StopAll();
                    voices->Play(record->weaponId, false, 1.0f);
                }
            }
            pages.Built(run.t);
        }
        RenderTextEffects(device, fontA, run.t);
        buttons.Render(device, fontB);
        heading.Render(device, fontB);
        if (run.Hit(backIcon, BACK_MARGINS)) run.Choose(GAMESTATE_RESEARCH);
        pages.TestButton(run, plusIcon, pages.nextLatch, 1, nullptr);
        pages.TestButton(run, minusIcon, pages.previousLatch, -1, nullptr);
        run.EndFrame();
        if (run.StartLeaving()) {
            run.FadeOut({&buttons, &heading}, {}, TEXT_EVENT_CLEAR);
            pages.ReleaseAll();
            run.FadeOut({}, {modelIcons[0], modelIcons[1], modelIcons[2], emblemIcon, backIcon, plusIcon, minusIcon});
            // The note stops at once, not at the end of the fade.
            if (voices) voices->StopAll();
        }
    }
    pages.GiveBack();
    // The bank is built again on the next visit.
    FreeWeaponVoices();
    return run.Result(GAMESTATE_IDLE);
}

void WeaponInfoScreen::Release(RenderDevice* device) {
    FreeBackgrounds(*this, device);
    for (Icon3D*& icon : modelIcons) FreeIcon(device, icon);
    FreeIcon(device, emblemIcon);
    FreeIcon(device, backIcon);
    FreeIcon(device, plusIcon);
    FreeIcon(device, minusIcon);
    FreeTexture(environment);
}
