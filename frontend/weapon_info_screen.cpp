/*
 * Shows the weapon records as pages to browse. Setup loads the gun models and button icons, Run
 * sorts the store and hands RunInfoPages the icons, the voice bank and BuildPage, and Release
 * frees what Setup loaded. BuildPage turns one store position into a page of text and also reports
 * which model and voice belong to it.
 */
#include "frontend/weapon_info_screen.h"

#include "engine/render_device.h"
#include "engine/texture.h"
#include "frontend/game_state.h"
#include "frontend/info_pages.h"
#include "frontend/page_browser.h"
#include "frontend/record_store.h"
#include "frontend/screen_run.h"
#include "frontend/sound_bank.h"
#include "menulib/icon_3d.h"
#include "menulib/text_effect.h"

namespace {

// Labels at scale 0.6, values at 0.9 and 4 pixels above their labels.
bool BuildPage(int32_t index, TextEffect* page, Font* font, int32_t* model, int32_t* voice) {
    const WeaponRecord* record = GetWeaponStore().Get(index);
    // A position without a record leaves the page, the model and the voice untouched.
    if (!record) return false;
    const WeaponRecord& r = *record;
    *model = r.gunModel;
    *voice = r.weaponId;
    AddTextLine(page, font, 1, 248, 230, 1.4f, FieldText(r.designation).c_str());
    struct Line {
        int32_t delay;
        const char* label;
        std::string value;
    };
    // Hopper has an empty value here because it is a number in the record and is added separately
    // below.
    const Line lines[] = {
        {1, "Type:", FieldText(r.type)},           {50, "Stalk:", FieldText(r.stalk)},
        {100, "Barrel:", FieldText(r.barrel)},     {150, "Hopper:", ""},
        {200, "Accuracy:", FieldText(r.accuracy)}, {250, "Speed:", FieldText(r.speed)},
        {300, "Distance:", FieldText(r.distance)},
    };
    // Lines are 20 apart: "Type:" has its value at 260, "Hopper:" as the fourth at 320 and
    // "Distance:" at 380.
    int32_t y = 260;
    for (const Line& line : lines) {
        AddTextLine(page, font, line.delay, 250, y + 4, 0.6f, line.label);
        // The delay of 150 is what marks the hopper line. Changing it in the list, or giving it to
        // another line, needs a change here as well.
        if (line.delay == 150)
            AddNumberLine(page, font, line.delay, 360, y, 0.9f, r.hopper);
        else
            AddTextLine(page, font, line.delay, 360, y, 0.9f, line.value.c_str());
        y += 20;
    }
    return true;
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
    // Names the gun models one by one, so a further model has to be added here by hand.
    UploadIcons(device, {modelIcons[0], modelIcons[1], modelIcons[2], backIcon, plusIcon, minusIcon, emblemIcon});
    if (environment) environment->Upload(device);
    SetAdditiveBlend(layerB);
}

int32_t WeaponInfoScreen::Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard*) {
    // These checks come before the voice bank is requested, so an early return has no bank to
    // free.
    for (Icon3D* icon : modelIcons)
        if (!icon) return GAMESTATE_QUIT;
    if (!environment || !emblemIcon || !backIcon || !plusIcon || !minusIcon) return GAMESTATE_QUIT;
    // Pages are found by position in the store, so the order must be set before browsing.
    // TopWeaponsScreen sorts the same store with another argument, hence the new sort on each
    // visit.
    GetWeaponStore().Sort(1);
    InfoPages info{"Weapon Information",
                   modelIcons,
                   GUN_MODELS,
                   2.0f,
                   true,
                   {emblemIcon, backIcon, plusIcon, minusIcon},
                   GetWeaponStore().Count(),
                   GetWeaponVoices(),
                   BuildPage};
    // `info` holds the voice bank's pointer, so the bank can be freed only after this call
    // returns.
    const int32_t code = RunInfoPages(*this, device, fontA, fontB, info);
    // The bank is built again on the next visit.
    FreeWeaponVoices();
    return code;
}

void WeaponInfoScreen::Release(RenderDevice* device) {
    FreeBackgrounds(*this, device);
    // The reference gives FreeIcon the array element itself, not a copy of the pointer.
    for (Icon3D*& icon : modelIcons) FreeIcon(device, icon);
    FreeIcon(device, emblemIcon);
    FreeIcon(device, backIcon);
    FreeIcon(device, plusIcon);
    FreeIcon(device, minusIcon);
    FreeTexture(environment);
}
