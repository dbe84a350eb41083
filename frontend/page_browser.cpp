#include "frontend/page_browser.h"

#include "engine/mesh_object.h"
#include "frontend/screen_run.h"
#include "menulib/icon_3d.h"
#include "menulib/text_effect.h"

PageBrowser::PageBrowser() {
    page = AcquireTextEffect();
    held = page != nullptr;
}

void PageBrowser::ShowModel(Icon3D* const* models, int32_t modelCount, bool show) const {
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
    if (!run.Hit(button, BACK_MARGINS)) {
        latch = 0;
        return;
    }
    if (latch) return;
    ReleaseTextEffect(page);
    page = AcquireTextEffect();
    held = page != nullptr;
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
    held = false;
}

void PageBrowser::GiveBack() {
    if (held) ReleaseTextEffect(page);
    held = false;
}
