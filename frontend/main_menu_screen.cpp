/*
 * Shows the main menu and turns a click on one of its lines into the code of the screen to open. A
 * single table drives the icons, the labels and the result codes, so one index links a line's
 * picture, its text and its effect. Setup fills the icon array from that table, Run lays out the
 * lines and tests them for hits in each frame, and Release frees what Setup loaded.
 */
#include "frontend/main_menu_screen.h"

#include "engine/render_device.h"
#include "engine/texture.h"
#include "frontend/game_state.h"
#include "frontend/screen_run.h"
#include "menulib/flying_image.h"
#include "menulib/icon_3d.h"
#include "menulib/text_effect.h"
#include "menulib/tiled_image.h"

namespace {

// One menu line: its icon model, its two lines of text and the code that Run returns when it is
// clicked.
struct MenuLine {
    const char* model;
    const char* label;
    const char* description;
    int32_t code;
};

// The position in this table is also the index into menuIcons and the line number given to
// MainMenuIconX and MainMenuIconY, so the order here decides the order on the screen.
constexpr MenuLine MENU_LINES[MAIN_MENU_LINES] = {
    {"menu.dat/3dicons/start.3ds", "Play Now", "Start Playing!", GAMESTATE_PLAYNOW},
    {"menu.dat/3dicons/stats.3ds", "Statistics", "Find out how well you are doing", GAMESTATE_STATISTICS},
    {"menu.dat/3dicons/research.3ds", "Tactical Research", "Research into tactical aspects", GAMESTATE_RESEARCH},
    {"menu.dat/3dicons/config.3ds", "Configuration", "Adjust the game to suit your computer", GAMESTATE_CONFIG},
};

}  // namespace

// clang-format off
const CreditRow MAIN_MENU_CREDITS[MAIN_MENU_CREDIT_ROWS] = {
    {360, {{"Programming ", "The Tavrinel developers"}, {nullptr, nullptr}, {nullptr, nullptr}}},
    {380, {{"Graphics ", "The content builder"}, {nullptr, nullptr}, {nullptr, nullptr}}},
    {400, {{"Game Design ", "The Tavrinel team"}, {nullptr, nullptr}, {nullptr, nullptr}}},
    {420, {{"3D and Menu Systems ", "Team "}, {"Level and Model Design ", "Team"}, {nullptr, nullptr}}},
    {440, {{"Audio ", "Synthesized sounds"}, {"", ""}, {nullptr, nullptr}}},
};
// clang-format on

void MainMenuScreen::Setup(RenderDevice* device) {
    SetIconLight(1.0f);
    environment = LoadEnvironment();
    for (int i = 0; i < MAIN_MENU_LINES; ++i) menuIcons[i] = LoadIcon(MENU_LINES[i].model, ICON_FOLDER, environment);
    surrenderIcon = LoadIcon("menu.dat/3dicons/x.3ds", ICON_FOLDER, environment);
    LoadBackgrounds(*this);
    titleMark = new FlyingImage("menu.dat/menu/mrlogo3.tga");
    UploadBackgrounds(*this, device);
    // The icons are named one by one, so a change of MAIN_MENU_LINES also needs this list and the
    // one in FadeOut changed.
    UploadIcons(device, {menuIcons[0], menuIcons[1], menuIcons[2], menuIcons[3], surrenderIcon});
    titleMark->Upload(device);
    if (environment) environment->Upload(device);
    SetAdditiveBlend(layerB);
}

int32_t MainMenuScreen::Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard*) {
    ScreenRun run(*this, device, SCREEN_IDLE_MS);
    if (!run.Start()) return GAMESTATE_QUIT;
    run.musicOrder = MUSIC_PICK_THEN_PLAY;
    TextEffect menu(SCREEN_TEXT_CAPACITY);
    TextEffect credits(SCREEN_TEXT_CAPACITY);
    for (int i = 0; i < MAIN_MENU_LINES; ++i)
        AddTextLine(&menu, fontB, 500 * (i + 1), 280 - 30 * i, 90 + 60 * i, 1.0f, MENU_LINES[i].label);
    for (int i = 0; i < MAIN_MENU_LINES; ++i)
        AddTextLine(&menu, fontB, 500 * (i + 1), 280 - 30 * i, 120 + 60 * i, 0.4f, MENU_LINES[i].description);
    AddCenteredText(&menu, fontB, 1000, 585, 55, 0.5f, "Surrender");
    // Rows with fewer than three pairs pass null pointers for the absent ones.
    for (const CreditRow& row : MAIN_MENU_CREDITS)
        AddPairRow(&credits, fontA, 500, row.y, 6, 0.6f, 0.9f, row.pairs[0].heading, row.pairs[0].names,
                   row.pairs[1].heading, row.pairs[1].names, row.pairs[2].heading, row.pairs[2].names);
    for (int i = 0; i < MAIN_MENU_LINES; ++i)
        LaunchIcon(500 * (i + 1), 1.0f, menuIcons[i], MainMenuIconX(i), MainMenuIconY(i));
    LaunchIcon(1000, 1.0f, surrenderIcon, SURRENDER_ICON_X, SURRENDER_ICON_Y);
    LaunchFlyingImage(1000, 0.3f, titleMark, 40, 40);

    while (run.NextFrame()) {
        run.BeginFrame();
        // The icons below take their motion from the menu effect, so it is updated before they are
        // animated.
        UpdateMotion(&menu, run.t);
        UpdateMotion(&credits, run.t);
        run.DrawLayers();
        for (Icon3D* icon : menuIcons) AnimateIconSpin(device, 1, 0.01f, &menu, run.t, icon);
        AnimateIconSwayPlus(device, 1, 0.01f, &menu, run.t, surrenderIcon);
        RenderIcons(device);
        credits.Render(device, fontA);
        menu.Render(device, fontB);
        // The quit code is -1, which still counts as a choice because 0 in run.chosen stands for
        // none.
        if (run.Hit(surrenderIcon, BACK_MARGINS)) run.Choose(GAMESTATE_QUIT);
        // The margins -30 and 30 add up to the 60 units between two lines, and 320 stretches the
        // area over the text beside the icon. The first line hit ends the search.
        for (int i = 0; i < MAIN_MENU_LINES; ++i)
            if (run.Hit(menuIcons[i], -30, -40, 30, 320)) {
                run.Choose(MENU_LINES[i].code);
                break;
            }
        run.EndFrame();
        if (run.StartLeaving())
            run.FadeOut({&menu, &credits}, {menuIcons[0], menuIcons[1], menuIcons[2], menuIcons[3], surrenderIcon});
    }
    // The intro code is the fallback for a loop that ends without a choice.
    return run.Result(GAMESTATE_INTRO);
}

void MainMenuScreen::Release(RenderDevice* device) {
    FreeBackgrounds(*this, device);
    for (Icon3D*& icon : menuIcons) FreeIcon(device, icon);
    FreeIcon(device, surrenderIcon);
    FreeImage(device, titleMark);
    FreeTexture(environment);
}
