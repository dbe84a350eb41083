/*
 * Shows the statistics of the human players as pages that two buttons step through. Run sorts the
 * shared player store, finds the first human entry and then draws frames through ScreenRun until
 * the screen has faded out. PageBrowser keeps the current index and the page's text, and when it
 * wants a new page BuildPage fills that text from the record. With no human player a notice takes
 * the place of the pages and the two buttons are not tested.
 */
#include "frontend/review_players_screen.h"

#include "engine/render_device.h"
#include "frontend/game_state.h"
#include "frontend/page_browser.h"
#include "frontend/record_store.h"
#include "frontend/screen_run.h"
#include "menulib/icon_3d.h"
#include "menulib/text_effect.h"

namespace {

// Also the filter handed to TestButton; an index without a record counts as not human.
bool Human(int32_t index) {
    const PlayerRecord* record = GetPlayerStore().Get(index);
    return record && record->human != 0;
}

// Label and value of a row are separate lines: the 0.6 label is placed 4 units off the 0.9 value,
// such as 224 against 220.
void BuildPage(TextEffect* page, Font* font, const PlayerRecord& r) {
    AddTextLine(page, font, 1, 209, 180, 1.4f, FieldText(r.nickname).c_str());
    AddTextLine(page, font, 1, 210, 224, 0.6f, "Name:");
    AddTextLine(page, font, 1, 280, 220, 0.9f, FieldText(r.fullName).c_str());
    AddTextLine(page, font, 50, 210, 254, 0.6f, "Motto:");
    AddTextLine(page, font, 50, 280, 250, 0.9f, FieldText(r.motto).c_str());
    AddTextLine(page, font, 100, 210, 284, 0.6f, "Games Played:");
    AddNumberLine(page, font, 100, 320, 280, 0.9f, r.games);
    AddTextLine(page, font, 150, 210, 314, 0.6f, "Scored For:");
    AddNumberLine(page, font, 150, 320, 310, 0.9f, r.scoredFor);
    AddTextLine(page, font, 200, 210, 344, 0.6f, "Scored Against:");
    AddNumberLine(page, font, 200, 320, 340, 0.9f, r.scoredAgainst);
}

}  // namespace

void ReviewPlayersScreen::Setup(RenderDevice* device) { SetupWithEmblem(device, "menu.dat/3dicons/stats.3ds"); }

int32_t ReviewPlayersScreen::Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard*) {
    if (!Complete()) return GAMESTATE_QUIT;
    ScreenRun run(*this, device, SCREEN_IDLE_MS);
    if (!run.Start()) return GAMESTATE_QUIT;
    TextEffect buttons(SCREEN_TEXT_CAPACITY);
    TextEffect heading(SCREEN_TEXT_CAPACITY);
    const BrowserButtons icons{emblemIcon, backIcon, plusIcon, minusIcon};
    const int32_t humans = CountHumanPlayers();
    AddBrowserTexts(&heading, &buttons, fontB, "Statistics", "How well are you doing?", "Review Human Players",
                    humans > 0);
    PageBrowser pages;
    for (Icon3D* icon : modelIcons) LaunchIcon(500, 0.9f, icon, 135, 320);
    LaunchBrowserButtons(icons, humans > 0);
    if (humans == 0) {
        AddCenteredText(pages.page, fontA, 500, 320, 220, 1.2f, "Register empty");
        AddCenteredText(pages.page, fontA, 500, 320, 250, 0.8f, "No human players have been created yet");
    }

    PlayerStore& players = GetPlayerStore();
    // Must come before the search below, because the index kept in pages.current refers to the
    // sorted order.
    players.SortByScore();
    // Counts computer players too, so an index can belong to one: with humans at 3 and 7 only, the
    // loop below opens the screen at 3.
    pages.count = players.Count();
    for (int32_t i = 0; i < pages.count; ++i)
        if (Human(i)) {
            pages.current = i;
            break;
        }

    while (run.NextFrame()) {
        run.BeginFrame();
        // Without a human player no model is shown.
        pages.ShowModel(modelIcons, CHARACTER_MODELS, humans > 0);
        UpdateMotion(&buttons, run.t);
        run.DrawLayers();
        if (humans > 0)
            AnimateIconSpin(device, 1, 0.01f, &buttons, pages.pageTime - run.t,
                            pages.Shown(modelIcons, CHARACTER_MODELS));
        AnimateBrowserButtons(device, &buttons, run.t, icons);
        RenderIcons(device);
        // The test on humans keeps the "Register empty" notice from being overwritten by the
        // record at the default index.
        if (pages.WantsBuild() && humans > 0) {
            if (const PlayerRecord* record = players.Get(pages.current)) {
                BuildPage(pages.page, fontA, *record);
                pages.shownModel = record->model;
            }
            pages.Built(run.t);
        }
        RenderTextEffects(device, fontA, run.t);
        buttons.Render(device, fontB);
        heading.Render(device, fontB);
        if (run.Hit(backIcon, BACK_MARGINS)) run.Choose(GAMESTATE_STATISTICS);
        if (humans > 0) {
            pages.TestButton(run, plusIcon, pages.nextLatch, 1, Human);
            pages.TestButton(run, minusIcon, pages.previousLatch, -1, Human);
        }
        run.EndFrame();
        // True in one frame only; the loop then goes on drawing until the fade-out is over.
        if (run.StartLeaving()) {
            run.FadeOut({&buttons, &heading}, {}, TEXT_EVENT_CLEAR);
            pages.ReleaseAll();
            // All four models were launched above, so all four are faded and not just the one on
            // show.
            run.FadeOut({}, {modelIcons[0], modelIcons[1], modelIcons[2], modelIcons[3], emblemIcon, backIcon, plusIcon,
                             minusIcon});
        }
    }
    pages.GiveBack();
    // An idle screen or a quit leads to the main menu, not back to the statistics.
    return run.Result(GAMESTATE_MAINMENU);
}
