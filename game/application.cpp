#include "game/application.h"

#include <initializer_list>
#include <memory>
#include <new>

#include "engine/fatal_error.h"
#include "engine/font.h"
#include "engine/render_driver.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "frontend/arena_info_screen.h"
#include "frontend/character_browser_screen.h"
#include "frontend/config_screen.h"
#include "frontend/create_player_screen.h"
#include "frontend/intro_screen.h"
#include "frontend/keyboard_config_screen.h"
#include "frontend/main_menu_screen.h"
#include "frontend/play_now_screen.h"
#include "frontend/player_select_screen.h"
#include "frontend/record_seeding.h"
#include "frontend/record_store.h"
#include "frontend/review_players_screen.h"
#include "frontend/settings_file.h"
#include "frontend/sound_bank.h"
#include "game/match_launch.h"
#include "frontend/statistics_screen.h"
#include "frontend/tactical_research_screen.h"
#include "frontend/top_competitors_screen.h"
#include "frontend/top_weapons_screen.h"
#include "frontend/weapon_info_screen.h"
#include "game/log.h"
#include "game/state_loop.h"
#include "game/vertex_animation_cache.h"
#include "menulib/logo_screens.h"
#include "menulib/menu_fonts.h"
#include "menulib/menu_screen.h"
#include "menulib/mouse_pointer.h"
#include "platform/display_loss.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "support/joystick.h"
#include "support/keyboard.h"
#include "support/message_pump.h"
#include "support/mouse.h"
#include "support/image.h"
#include "support/system_info.h"
#include "wobject/wobject.h"
#include "wobject/wobject_splash.h"

namespace {

// The log lives until the process ends; every match writes to it.
Log* application_log = nullptr;

void ShowStartupError(const char* text) { platform::ShowMessageBox(text, "Error"); }

// A start-up that fails silently after the device was opened still closes it and unloads
// the plug-in; what was built before is destroyed by its owners on the way out.
int EndFailedStartup(RenderDevice* device, RenderDriver* driver) {
    device->Close();
    delete driver;
    return 1;
}

}  // namespace

void WaitSeconds(int seconds) {
    int32_t deadline = int32_t(uint32_t(hires_timer.GetMilliseconds())) + seconds * 1000;
    for (;;) {
        // Told to end: start-up goes on to the state loop, which shuts down at once.
        if (platform::QuitSignalled()) return;
        if (!platform::WaitingMessage()) {
            if (int32_t(uint32_t(hires_timer.GetMilliseconds())) - deadline > 0) return;
            platform::Sleep(1);
            continue;
        }
        if (HandleWaitingMessages(5) < 0) return;
    }
}

namespace {

// While the application runs, the display going away still writes the records and settings.
struct SaveOnDisplayLoss {
    SaveOnDisplayLoss() { platform::SetDisplayLossSave(SaveRecordsAndSettings); }
    ~SaveOnDisplayLoss() { platform::SetDisplayLossSave(nullptr); }
    SaveOnDisplayLoss(const SaveOnDisplayLoss&) = delete;
    SaveOnDisplayLoss& operator=(const SaveOnDisplayLoss&) = delete;
};

}  // namespace

int RunApplication(SystemInfo* info) {
    // The empty first sound opens the sound device and the hidden window before anything else uses them.
    GlobalSound();
    SeedDefaultRecords();
    LoadSettings();
    SetConsoleCaption("Tavrinel");
    // Another copy of this program file that runs was brought to the front: end quietly,
    // leaving every file to it (its saves would race ours).
    WObjectApp windowObjects(info ? info->hInstance : nullptr, WOBJECT_SINGLE_INSTANCE);
    if (windowObjects.Failed()) {
        StopSavingRecords();
        return 0;
    }
    SaveOnDisplayLoss displayLossSave;

    // The splash keeps its own blended bitmap; the pictures go once it is shown.
    std::unique_ptr<Image> splashPicture(new (std::nothrow) Image(SPLASH_PICTURE_FILE));
    std::unique_ptr<Image> splashMask(new (std::nothrow) Image(SPLASH_MASK_FILE));
    std::unique_ptr<WObjectSplash> splash;
    if (splashPicture && splashMask)
        splash.reset(new (std::nothrow) WObjectSplash(splashPicture.get(), splashMask.get()));
    if (!splash || !splash->IsOk()) {
        ShowStartupError("Unable to access game data,\nplease reinstall.");
        return 1;
    }
    splash->Show();
    splashMask.reset();
    splashPicture.reset();

    // Memory test: a menu sound bank is made and dropped at once; it is never used.
    MenuSoundBank* testBank = new (std::nothrow) MenuSoundBank;
    if (!testBank) {
        ShowStartupError("Not enough memory for loading sound.");
        return 1;
    }
    delete testBank;

    application_log = new Log("dabber.log");
    application_log->enabled = 0;
    application_log->PrintfRaw("%s - %s", "Tavrinel", "Version 1.0");
    application_log->PrintfRaw("Log Initialized - logging to %s", application_log->name);

    // The four character animations are loaded before any match and shared by every player
    // of the same model; they go after the fonts at shut-down (the cache leaves scope then).
    VertexAnimationCache animationCache;
    for (const char* file : {"graphics.dat/models/male1/model.pvf", "graphics.dat/models/male2/model.pvf",
                             "graphics.dat/models/female1/model.pvf", "graphics.dat/models/female2/model.pvf"})
        animationCache.Find(file, application_log);
    WaitSeconds(2);
    // Told to end meanwhile: the files first; start-up then goes on to the state loop, which
    // shuts down at once.
    if (platform::QuitSignalled()) SaveRecordsAndSettings();
    splash->Hide();
    splash.reset();

    RenderDriver* driver = new (std::nothrow) RenderDriver(RENDER_DRIVER_FILE);
    if (!driver || !driver->IsValid()) {
        ShowStartupError("Unable to open video device.");
        delete driver;
        return 1;
    }
    RenderDevice* device = driver->OpenDevice();
    if (!device) {
        ShowStartupError("Unable to open child device.");
        delete driver;
        return 1;
    }
    // A display that cannot be opened must not end the start-up silently.
    if (!device->Open(640, 480)) {
        ShowStartupError("Unable to open video device.");
        delete driver;
        return 1;
    }

    // The menu fonts stay for the whole run; a font that cannot be built ends the program.
    std::unique_ptr<Font> font1(MakeMenuFont(1));
    if (!font1) FatalError("[FONT: Init failed]");
    if (!font1->atlas->Upload(device)) return EndFailedStartup(device, driver);
    std::unique_ptr<Font> font2(MakeMenuFont(2));
    if (!font2) FatalError("[FONT: Init failed]");
    if (!font2->atlas->Upload(device)) return EndFailedStartup(device, driver);

    MousePointer pointer;
    if (pointer.status != 0) return EndFailedStartup(device, driver);
    pointer.Upload(device);
    if (pointer.status != 0) return EndFailedStartup(device, driver);
    // The input objects live for the whole run; their codes are not tested (a joystick
    // need not be present). Leaving this scope takes them down after the screens.
    Keyboard keyboard;
    Mouse mouse;
    Joystick joystick;
    pointer.scale = 1.0f;
    pointer.mouse = &mouse;
    // The seventeen screens.
    IntroScreen intro;
    OrmwoodLogoScreen ormwoodLogo;
    BrenwickLogoScreen brenwickLogo;
    MainMenuScreen mainMenu;
    PlayNowScreen playNow;
    PlayerSelectScreen playerSelect;
    CreatePlayerScreen createPlayer;
    ConfigScreen config;
    KeyboardConfigScreen keyboardConfig;
    StatisticsScreen statistics;
    ReviewPlayersScreen reviewPlayers;
    TopCompetitorsScreen topCompetitors;
    TopWeaponsScreen topWeapons;
    TacticalResearchScreen tacticalResearch;
    CharacterBrowserScreen characterBrowser;
    WeaponInfoScreen weaponInfo;
    ArenaInfoScreen arenaInfo;
    FrontEnd frontEnd;
    frontEnd.pointer = &pointer;
    FrontEndScreens& screens = frontEnd.screens;
    screens.intro = &intro;
    screens.ormwoodLogo = &ormwoodLogo;
    screens.brenwickLogo = &brenwickLogo;
    screens.mainMenu = &mainMenu;
    screens.playNow = &playNow;
    screens.playerSelect = &playerSelect;
    screens.createPlayer = &createPlayer;
    screens.config = &config;
    screens.keyboardConfig = &keyboardConfig;
    screens.statistics = &statistics;
    screens.reviewPlayers = &reviewPlayers;
    screens.topCompetitors = &topCompetitors;
    screens.topWeapons = &topWeapons;
    screens.tacticalResearch = &tacticalResearch;
    screens.characterBrowser = &characterBrowser;
    screens.weaponInfo = &weaponInfo;
    screens.arenaInfo = &arenaInfo;
    for (MenuScreen* screen :
         {screens.intro, screens.ormwoodLogo, screens.brenwickLogo, screens.mainMenu, screens.playNow,
          screens.playerSelect, screens.createPlayer, screens.config, screens.keyboardConfig, screens.statistics,
          screens.reviewPlayers, screens.topCompetitors, screens.topWeapons, screens.tacticalResearch,
          screens.characterBrowser, screens.weaponInfo, screens.arenaInfo})
        screen->pointer = &pointer;
    frontEnd.device = device;
    frontEnd.font1 = font1.get();
    frontEnd.font2 = font2.get();
    frontEnd.keyboard = &keyboard;
    frontEnd.keys = keyboard.keys;
    frontEnd.mouse = &mouse;
    frontEnd.animationCache = &animationCache;
    frontEnd.log = application_log;
    frontEnd.launchMatch = LaunchMatch;
    RunStateLoop(frontEnd);

    // Shut-down: the files first, whatever ended the loop.
    SaveRecordsAndSettings();
    FreeMenuSounds();
    FreeGameMusic();
    FreeWeaponVoices();
    FreeArenaVoices();
    FreeEffectSounds();
    pointer.Release(device);
    device->Close();
    delete driver;
    return 0;
}
