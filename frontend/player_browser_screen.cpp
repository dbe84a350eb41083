/*
 * Loads, checks and frees the models, chrome texture and backgrounds that two screens share.
 * SetupWithEmblem differs between them only in the emblem model it is given, and Release undoes it
 * slot by slot.
 */
#include "frontend/player_browser_screen.h"

#include "engine/texture.h"
#include "frontend/screen_run.h"
#include "menulib/icon_3d.h"

void PlayerBrowserScreen::SetupWithEmblem(RenderDevice* device, const char* emblemModel) {
    environment = LoadEnvironment();
    // The characters keep their own skins, without the chrome.
    for (int32_t i = 0; i < CHARACTER_MODELS; ++i)
        modelIcons[i] = LoadIcon(CHARACTER_FILES[i], GAME_ICON_FOLDER, nullptr);
    backIcon = LoadIcon("menu.dat/3dicons/a-left.3ds", ICON_FOLDER, environment);
    plusIcon = LoadIcon("menu.dat/3dicons/plus.3ds", ICON_FOLDER, environment);
    minusIcon = LoadIcon("menu.dat/3dicons/minus.3ds", ICON_FOLDER, environment);
    LoadBackgrounds(*this);
    // Kept whatever its status: an emblem without its model only reports that it has none.
    emblemIcon = new Icon3D(emblemModel, ICON_FOLDER, environment);
    UploadBackgrounds(*this, device);
    // Takes the slots as they are, so a model that did not load is handed on too; Complete is what
    // tells whether one is absent.
    UploadIcons(device, {modelIcons[0], modelIcons[1], modelIcons[2], modelIcons[3], emblemIcon, backIcon, plusIcon,
                         minusIcon});
    if (environment) environment->Upload(device);
    SetAdditiveBlend(layerB);
}

// The emblem test only shows that setup ran: the emblem comes from new, not from LoadIcon, so one
// without a model still passes.
bool PlayerBrowserScreen::Complete() const {
    for (Icon3D* icon : modelIcons)
        if (!icon) return false;
    return environment && emblemIcon && backIcon && plusIcon && minusIcon;
}

void PlayerBrowserScreen::Release(RenderDevice* device) {
    FreeBackgrounds(*this, device);
    FreeIcon(device, emblemIcon);
    FreeIcon(device, backIcon);
    FreeIcon(device, plusIcon);
    FreeIcon(device, minusIcon);
    for (Icon3D*& icon : modelIcons) FreeIcon(device, icon);
    FreeTexture(environment);
}
