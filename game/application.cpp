#include "game/application.h"

#include <new>

#include "engine/render_driver.h"
#include "engine/timer.h"
#include "frontend/sound_bank.h"
#include "game/log.h"
#include "game/state_loop.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "support/joystick.h"
#include "support/keyboard.h"
#include "support/message_pump.h"
#include "support/mouse.h"
#include "support/system_info.h"

namespace {

// The log lives until the process ends; every match writes to it.
Log* application_log = nullptr;

void ShowStartupError(const char* text) { platform::ShowMessageBox(text, "Error"); }

}  // namespace

void WaitSeconds(int seconds) {
    int32_t deadline = int32_t(uint32_t(hires_timer.GetMilliseconds())) + seconds * 1000;
    for (;;) {
        if (!platform::WaitingMessage()) {
            if (int32_t(uint32_t(hires_timer.GetMilliseconds())) - deadline > 0) return;
            platform::Sleep(1);
            continue;
        }
        if (HandleWaitingMessages(5) < 0) return;
    }
}

int RunApplication(SystemInfo* info) {
    (void)info;
    // Seeding the records and loading "states.rec" come first, once the record stores
    // and the settings file exist.
    SetConsoleCaption("Tavrinel");
    // The single-instance guard and the splash window come here once the window-object
    // library exists.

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

    // The four character animations are loaded here once the vertex animation cache exists.
    WaitSeconds(2);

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
    device->Open(640, 480);

    // The menu fonts and the mouse pointer are built here once they exist.
    // The input objects live for the whole run; their codes are not tested (a joystick
    // need not be present). Leaving this scope takes them down after the screens.
    Keyboard keyboard;
    Mouse mouse;
    Joystick joystick;
    // The seventeen screens are built here as each of them exists.
    FrontEnd frontEnd;
    frontEnd.device = device;
    frontEnd.keyboard = &keyboard;
    frontEnd.keys = keyboard.keys;
    RunStateLoop(frontEnd);

    // Shut-down.
    FreeMenuSounds();
    FreeGameMusic();
    FreeWeaponVoices();
    FreeArenaVoices();
    FreeEffectSounds();
    // The settings are saved and the pointer released here as each exists.
    device->Close();
    delete driver;
    return 0;
}
