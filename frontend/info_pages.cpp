/*
 * Runs one screen that pages through a set of records, each with text, a 3D model and, if the
 * caller supplies a bank, speech. A PageBrowser holds the current record and a pending build
 * request; the paging buttons only raise that request, and the loop answers it through the
 * caller's build function. Within a frame the build comes before the button tests, so a page asked
 * for in one frame is laid out in the next.
 */
#include "frontend/info_pages.h"

#include <algorithm>

#include "engine/render_device.h"
#include "frontend/game_state.h"
#include "frontend/screen_run.h"
#include "frontend/sound_bank.h"
#include "menulib/icon_3d.h"
#include "menulib/text_effect.h"

int32_t RunInfoPages(MenuScreen& screen, RenderDevice* device, Font* fontA, Font* fontB, const InfoPages& info) {
    ScreenRun run(screen, device, INFO_SCREEN_IDLE_MS);
    // Returning before the PageBrowser exists means no pool effect has been taken that would need
    // giving back.
    if (!run.Start()) return GAMESTATE_QUIT;
    TextEffect buttons(SCREEN_TEXT_CAPACITY);
    TextEffect heading(SCREEN_TEXT_CAPACITY);
    const BrowserButtons& icons = info.icons;
    AddBrowserTexts(&heading, &buttons, fontB, "Tactical Research", "Examine information about the game", info.name,
                    true);
    PageBrowser pages;
    // The models are all launched to the same spot; ShowModel hides all but the current one.
    for (int32_t i = 0; i < info.modelCount; ++i) LaunchIcon(500, info.modelScale, info.models[i], 175, 320);
    LaunchBrowserButtons(icons, true);
    pages.count = info.count;
    pages.current = 0;

    while (run.NextFrame()) {
        run.BeginFrame();
        pages.ShowModel(info.models, info.modelCount, true);
        UpdateMotion(&buttons, run.t);
        run.DrawLayers();
        // The model's motion starts again at each page and runs backwards.
        const float modelTime = (pages.pageTime - run.t) * 0.911f;
        // For a page built at t 2000, pageTime is 2500, so modelTime falls from about 455 through
        // 0 at t 2500 to about -455 at t 3000.
        Icon3D* shown = pages.Shown(info.models, info.modelCount);
        if (info.tumble)
            AnimateIconTumblePulse(device, 1, 0.01f, &buttons, modelTime, shown);
        else
            AnimateIconSpin(device, 1, 0.01f, &buttons, modelTime, shown);
        AnimateBrowserButtons(device, &buttons, run.t, icons);
        RenderIcons(device);
        if (pages.WantsBuild()) {
            int32_t model = 0, voice = 0;
            // A build that returns false is still marked as built below, so it is not tried again
            // every frame, and the model number of the page before stays in force. A new number
            // reaches ShowModel only in the next frame.
            if (info.build(pages.current, pages.page, fontA, &model, &voice)) {
                pages.shownModel = model;
                // Each page speaks its own note; the one of the page before is cut off.
                if (info.voices) {
                    info.voices->StopAll();
                    info.voices->Play(voice, false, 1.0f);
                }
            }
            pages.Built(run.t);
        }
        RenderTextEffects(device, fontA, run.t);
        buttons.Render(device, fontB);
        heading.Render(device, fontB);
        if (run.Hit(icons.back, BACK_MARGINS)) run.Choose(GAMESTATE_RESEARCH);
        pages.TestButton(run, icons.plus, pages.nextLatch, 1, nullptr);
        pages.TestButton(run, icons.minus, pages.previousLatch, -1, nullptr);
        run.EndFrame();
        if (run.StartLeaving()) {
            run.FadeOut({&buttons, &heading}, {}, TEXT_EVENT_CLEAR);
            pages.ReleaseAll();
            // A negative modelCount would turn into a huge size_t, so it is raised to 0 first.
            run.FadeOutIcons({info.models, size_t(std::max(info.modelCount, 0))});
            run.FadeOut({}, {icons.emblem, icons.back, icons.plus, icons.minus});
            // The note stops at once, not at the end of the fade.
            if (info.voices) info.voices->StopAll();
        }
    }
    pages.GiveBack();
    return run.Result(GAMESTATE_IDLE);
}
