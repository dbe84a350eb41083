/*
 * Shows the arena records as pages of text beside a model, with a voice for each. Setup loads and
 * uploads the pictures and icons, Run passes them to the shared page loop with BuildPage as the
 * callback that fills a page, and Release frees them again. Run relies on Setup having been called
 * and quits at once if a pointer it needs is still null.
 */
#include "frontend/arena_info_screen.h"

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

// Returns false for an index without a record, before anything is written; otherwise `model` and
// `voice` receive the record's model number and arena id.
bool BuildPage(int32_t index, TextEffect* page, Font* font, int32_t* model, int32_t* voice) {
    const ArenaRecord* record = GetArenaStore().Get(index);
    if (!record) return false;
    const ArenaRecord& r = *record;
    *model = r.model;
    *voice = r.arenaId;
    AddTextLine(page, font, 1, 218, 190, 1.4f, FieldText(r.name).c_str());
    AddTextLine(page, font, 1, 220, 224, 0.6f, "Size:");
    AddTextLine(page, font, 1, 320, 220, 0.9f, FieldText(r.size).c_str());
    // The wrap writes into the text while it measures, so it gets its own copy.
    std::string description = FieldText(r.description);
    AddWrappedText(page, font, 1, 220, 250, 0.6f, description.data(), 200, 14);
    return true;
}

}  // namespace

void ArenaInfoScreen::Setup(RenderDevice* device) {
    // Loaded first because every icon below is given it.
    environment = LoadEnvironment();
    for (int32_t i = 0; i < ARENA_MODELS; ++i) modelIcons[i] = LoadIcon(ARENA_FILES[i], GAME_ICON_FOLDER, environment);
    backIcon = LoadIcon("menu.dat/3dicons/a-left.3ds", ICON_FOLDER, environment);
    plusIcon = LoadIcon("menu.dat/3dicons/plus.3ds", ICON_FOLDER, environment);
    minusIcon = LoadIcon("menu.dat/3dicons/minus.3ds", ICON_FOLDER, environment);
    LoadBackgrounds(*this);
    emblemIcon = new Icon3D("menu.dat/3dicons/research.3ds", ICON_FOLDER, environment);
    UploadBackgrounds(*this, device);
    // The model icons are listed by hand, so this list must follow ARENA_MODELS when that changes;
    // the loops do so by themselves.
    UploadIcons(device, {modelIcons[0], modelIcons[1], modelIcons[2], modelIcons[3], modelIcons[4], backIcon, plusIcon,
                         minusIcon, emblemIcon});
    if (environment) environment->Upload(device);
    SetAdditiveBlend(layerB);
}

int32_t ArenaInfoScreen::Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard*) {
    for (Icon3D* icon : modelIcons)
        if (!icon) return GAMESTATE_QUIT;
    if (!environment || !emblemIcon || !backIcon || !plusIcon || !minusIcon) return GAMESTATE_QUIT;
    // Sorted before the pages run, since BuildPage fetches records by index and a later sort could
    // change which arena a page shows.
    GetArenaStore().SortByScore();
    InfoPages info{"Arena Information",
                   modelIcons,
                   ARENA_MODELS,
                   4.0f,
                   false,
                   {emblemIcon, backIcon, plusIcon, minusIcon},
                   GetArenaStore().Count(),
                   GetArenaVoices(),
                   BuildPage};
    const int32_t code = RunInfoPages(*this, device, fontA, fontB, info);
    // The bank is built again on the next visit.
    FreeArenaVoices();
    return code;
}

void ArenaInfoScreen::Release(RenderDevice* device) {
    FreeBackgrounds(*this, device);
    // Taken by reference so that FreeIcon gets the member pointer itself, not a loop copy.
    for (Icon3D*& icon : modelIcons) FreeIcon(device, icon);
    FreeIcon(device, emblemIcon);
    FreeIcon(device, backIcon);
    FreeIcon(device, plusIcon);
    FreeIcon(device, minusIcon);
    FreeTexture(environment);
}
