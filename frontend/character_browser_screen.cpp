/*
 * Pages through the records of the player store and turns the current one into text and a spinning
 * model. Setup has to come before Run, which returns at once when Complete() is false. In the
 * frame loop a PageBrowser carries the state: the plus and minus buttons move its record index
 * with BuiltIn as the filter, and the build step turns that index into page text and a model
 * number.
 */
#include "frontend/character_browser_screen.h"

#include "engine/render_device.h"
#include "frontend/game_state.h"
#include "frontend/page_browser.h"
#include "frontend/record_store.h"
#include "frontend/screen_run.h"
#include "menulib/icon_3d.h"
#include "menulib/text_effect.h"

namespace {

// A null record gives false, so such an index is passed over just like a human player.
bool BuiltIn(int32_t index) {
    const PlayerRecord* record = GetPlayerStore().Get(index);
    return record && record->human == 0;
}

// Labels at scale 0.6, values at 0.9 and 4 pixels above their labels.
void BuildPage(TextEffect* page, Font* font, const PlayerRecord& r) {
    AddTextLine(page, font, 1, 179, 180, 1.4f, FieldText(r.nickname).c_str());
    struct Line {
        int32_t delay;
        const char* label;
        std::string value;
        bool number;
        int32_t n;
    };
    // Each row owns its value string, so the c_str() pointers handed out below stay valid for the
    // whole loop. Rows with number set leave the string empty and use n.
    const Line lines[] = {
        {1, "Name:", FieldText(r.fullName), false, 0},       {50, "Age:", "", true, r.age},
        {100, "Height:", FieldText(r.height), false, 0},     {150, "Weight:", "", true, r.weight},
        {200, "Style:", FieldText(r.style), false, 0},       {250, "Motto:", FieldText(r.motto), false, 0},
        {300, "Shooting:", FieldText(r.shooting), false, 0}, {350, "Tactics:", FieldText(r.tactics), false, 0},
        {400, "Attitude:", FieldText(r.attitude), false, 0}, {450, "Fitness:", FieldText(r.fitness), false, 0},
    };
    int32_t y = 210;
    for (const Line& line : lines) {
        AddTextLine(page, font, line.delay, 180, y + 4, 0.6f, line.label);
        if (line.number)
            AddNumberLine(page, font, line.delay, 280, y, 0.9f, line.n);
        else
            AddTextLine(page, font, line.delay, 280, y, 0.9f, line.value.c_str());
        y += 20;
    }
    // After ten rows y has reached 210 + 10 * 20 = 410, so 414 carries on the labels' 4-pixel
    // offset. These positions are fixed: another row in the table means moving them down.
    AddTextLine(page, font, 500, 180, 414, 0.6f, "Description:");
    // One line, however long.
    AddTextLine(page, font, 500, 180, 430, 0.6f, FieldText(r.description).c_str());
}

}  // namespace

void CharacterBrowserScreen::Setup(RenderDevice* device) { SetupWithEmblem(device, "menu.dat/3dicons/research.3ds"); }

int32_t CharacterBrowserScreen::Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard*) {
    if (!Complete()) return GAMESTATE_QUIT;
    ScreenRun run(*this, device, SCREEN_IDLE_MS);
    if (!run.Start()) return GAMESTATE_QUIT;
    TextEffect buttons(SCREEN_TEXT_CAPACITY);
    TextEffect heading(SCREEN_TEXT_CAPACITY);
    const BrowserButtons icons{emblemIcon, backIcon, plusIcon, minusIcon};
    AddBrowserTexts(&heading, &buttons, fontB, "Tactical Research", "Examine information about the game",
                    "Character Information", true);
    PageBrowser pages;
    for (Icon3D* icon : modelIcons) LaunchIcon(500, 0.9f, icon, 130, 320);
    LaunchBrowserButtons(icons, true);

    PlayerStore& players = GetPlayerStore();
    // Page indices are positions in the sorted store, so the sort has to come before the search
    // for the first page.
    players.SortByScore();
    pages.count = players.Count();
    // The count includes human players, so the first page is the first built-in record, not simply
    // index 0.
    for (int32_t i = 0; i < pages.count; ++i)
        if (BuiltIn(i)) {
            pages.current = i;
            break;
        }

    while (run.NextFrame()) {
        run.BeginFrame();
        pages.ShowModel(modelIcons, CHARACTER_MODELS, true);
        UpdateMotion(&buttons, run.t);
        run.DrawLayers();
        // This time falls as run.t grows, while the browser buttons below get the rising run.t.
        AnimateIconSpin(device, 1, 0.01f, &buttons, pages.pageTime - run.t, pages.Shown(modelIcons, CHARACTER_MODELS));
        AnimateBrowserButtons(device, &buttons, run.t, icons);
        RenderIcons(device);
        if (pages.WantsBuild()) {
            if (const PlayerRecord* record = players.Get(pages.current)) {
                BuildPage(pages.page, fontA, *record);
                pages.shownModel = record->model;
            }
            pages.Built(run.t);
        }
        RenderTextEffects(device, fontA, run.t);
        buttons.Render(device, fontB);
        heading.Render(device, fontB);
        if (run.Hit(backIcon, BACK_MARGINS)) run.Choose(GAMESTATE_RESEARCH);
        pages.TestButton(run, plusIcon, pages.nextLatch, 1, BuiltIn);
        pages.TestButton(run, minusIcon, pages.previousLatch, -1, BuiltIn);
        run.EndFrame();
        if (run.StartLeaving()) {
            // Texts go first, then the page texts are released, then the icons leave. The icon
            // list names four models by hand and has to follow CHARACTER_MODELS.
            run.FadeOut({&buttons, &heading}, {}, TEXT_EVENT_CLEAR);
            pages.ReleaseAll();
            run.FadeOut({}, {modelIcons[0], modelIcons[1], modelIcons[2], modelIcons[3], emblemIcon, backIcon, plusIcon,
                             minusIcon});
        }
    }
    pages.GiveBack();
    return run.Result(GAMESTATE_IDLE);
}
