// The loop the weapon and the arena information share: a page per record with its model and
// its spoken note, paged with wrap-around through every record.
#pragma once
#include <cstdint>

#include "frontend/page_browser.h"

class MenuScreen;
class SoundBank;

// Ten minutes, where most screens wait two.
constexpr int32_t INFO_SCREEN_IDLE_MS = 600000;

struct InfoPages {
    const char* name;  // the heading's own line
    Icon3D* const* models;
    int32_t modelCount;
    float modelScale;
    bool tumble;  // the shown model tumbles (weapons) rather than turns (arenas)
    BrowserButtons icons;
    int32_t count;
    SoundBank* voices;  // null: pages without speech
    // Lays out the record at `index` into the page with its model and voice group; false
    // when there is none.
    bool (*build)(int32_t index, TextEffect* page, Font* font, int32_t* model, int32_t* voice);
};

// "Back" 2002, or 1 without a choice; -1 when the screen cannot start. The voices are
// stopped when the screen starts to leave; freeing the bank is the caller's.
int32_t RunInfoPages(MenuScreen& screen, RenderDevice* device, Font* fontA, Font* fontB, const InfoPages& info);
