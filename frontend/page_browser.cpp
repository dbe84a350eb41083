/*
 * Provides the paging state and the common buttons for screens that show one record at a time. A
 * paging press swaps the text effect, moves to another record and marks the page dirty; the owning
 * loop then lays the page out and calls Built, which clears the mark. The held flag follows
 * whether the page is currently owed to the pool.
 */
#include "frontend/page_browser.h"

#include "engine/mesh_object.h"
#include "frontend/screen_run.h"
#include "menulib/icon_3d.h"
#include "menulib/menu_screen.h"
#include "menulib/text_effect.h"

PageBrowser::PageBrowser() {
    page = AcquireTextEffect();
    held = page != nullptr;
}

void PageBrowser::ShowModel(Icon3D* const* models, int32_t modelCount, bool show) const {
    // Hiding the whole set first means the caller need not know which model was shown before.
    // Empty slots and icons without an object are skipped.
    for (int32_t i = 0; i < modelCount; ++i)
        if (MeshObject* object = models[i] ? models[i]->GetObject() : nullptr) object->flags |= NODEFLAG_HIDDEN;
    if (!show) return;
    if (Icon3D* icon = Shown(models, modelCount))
        if (MeshObject* object = icon->GetObject()) object->flags &= ~uint32_t(NODEFLAG_HIDDEN);
}

Icon3D* PageBrowser::Shown(Icon3D* const* models, int32_t modelCount) const {
    return shownModel >= 0 && shownModel < modelCount ? models[shownModel] : nullptr;
}

void PageBrowser::TestButton(ScreenRun& run, Icon3D* button, int32_t& latch, int32_t step,
                             bool (*wanted)(int32_t index)) {
    // Only a frame without a hit clears the latch, so a button kept down pages once.
    if (!run.Hit(button, BACK_MARGINS)) {
        latch = 0;
        return;
    }
    if (latch) return;
    ReleaseTextEffect(page);
    page = AcquireTextEffect();
    held = page != nullptr;
    // With 5 records, stepping on from 4 gives 0 and stepping back from 0 gives 4. With 3 records
    // and none wanted, a search from 1 tries 2, 0 and 1 and stops where it began.
    int32_t passes = 0;
    do {
        current += step;
        if (current >= count) current = 0;
        if (current < 0) current = count - 1;
    } while (wanted && !wanted(current) && ++passes < count);
    pageDirty = 1;
    latch = 1;
}

void PageBrowser::ReleaseAll() {
    ReleaseAllTextEffects();
    // With held cleared, GiveBack does not return the same page a second time.
    held = false;
}

void PageBrowser::GiveBack() {
    if (held) ReleaseTextEffect(page);
    held = false;
}

void AddBrowserTexts(TextEffect* heading, TextEffect* buttons, Font* font, const char* title, const char* subtitle,
                     const char* name, bool paging) {
    AddTextLine(heading, font, 500, 16, 12, 1.0f, title);
    AddTextLine(heading, font, 500, 16, 42, 0.4f, subtitle);
    AddTextLine(heading, font, 1000, 16, 82, 0.8f, name);
    AddCenteredText(buttons, font, 1000, 585, 55, 0.5f, "Back");
    if (!paging) return;
    // Both labels sit 15 below the rest position of their icons, 195 against 180 and 295 against
    // 280, so they have to be moved together.
    AddCenteredText(buttons, font, 1000, 540, 195, 0.5f, "Previous");
    AddCenteredText(buttons, font, 1000, 540, 295, 0.5f, "Next");
}

void LaunchBrowserButtons(const BrowserButtons& icons, bool paging) {
    LaunchIcon(1000, 2.0f, icons.emblem, 80, 80);
    LaunchIcon(1000, 1.0f, icons.back, BACK_ICON_X, BACK_ICON_Y);
    if (!paging) return;
    LaunchIcon(1000, 1.0f, icons.minus, PREVIOUS_ICON_X, PREVIOUS_ICON_Y);
    LaunchIcon(1000, 1.0f, icons.plus, NEXT_ICON_X, NEXT_ICON_Y);
}

void AnimateBrowserButtons(RenderDevice* device, TextEffect* motion, float t, const BrowserButtons& icons) {
    AnimateIconSwayPlus(device, 1, 0.01f, motion, t, icons.back);
    AnimateIconTumblePulse(device, 1, 0.003f, motion, t, icons.emblem);
    AnimateIconSwayPlus(device, 1, 0.01f, motion, t, icons.plus);
    AnimateIconSwayPlus(device, 1, 0.01f, motion, t, icons.minus);
}
