// One machine of a LAN match for the multi-process tests. It starts as the game does (sound,
// records, settings, the character animations, the render-driver plug-in and the menu
// fonts, keyboard and mouse) and runs the real state loop with the real match launch in
// Multiplayer; only the menu screens are stand-ins: the intro goes to Play Now, which picks
// Multiplayer once and quits after the match. During the match a timer of a window of its
// own (the match loop dispatches its messages as any other) watches the match and gives
// input as platform events: F5 twice, Esc to leave. What it saw goes to standard output;
// the file "in_match" in the working folder says that its match runs. A quit signal ends it
// as it ends the game.
//
//   lan_peer <players> <suicides> [suicide] [leave]
//     players   how many machines the match must reach
//     suicides  how many F5 suicides the whole match will see (before the scores are told)
//     suicide   this machine gives itself up once everybody is in
//     leave     this machine leaves (Esc) a while after it told the scores
//     held:<ms> a joining machine's game thread is held that long in the join wait, from just
//               after its player's creation (as on a loaded machine)
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/font.h"
#include "engine/render_driver.h"
#include "engine/texture.h"
#include "frontend/game_state.h"
#include "frontend/match_settings.h"
#include "frontend/record_seeding.h"
#include "frontend/settings_file.h"
#include "frontend/sound_bank.h"
#include "game/application.h"
#include "game/game_local.h"
#include "game/log.h"
#include "game/match_frame.h"
#include "game/match_launch.h"
#include "game/player.h"
#include "game/roster.h"
#include "game/state_loop.h"
#include "game/vertex_animation_cache.h"
#include "menulib/menu_fonts.h"
#include "menulib/menu_screen.h"
#include "menulib/mouse_pointer.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "platform/window_input.h"
#include "support/keyboard.h"
#include "support/mouse.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t TICK_MS = 20;
constexpr int LINGER_MS = 4000;        // the leaver's wait after the scores, for the others to tell theirs
constexpr int SCORES_WAIT_MS = 8000;   // the longest wait for the suicides to be counted
constexpr int MATCH_LIMIT_MS = 45000;  // nobody plays longer than this
constexpr int PROCESS_LIMIT_S = 90;    // a run that hangs ends anyway

struct Script {
    int players = 2;
    int suicides = 0;
    bool suicide = false;
    bool leave = false;
    int heldMs = 0;
    bool launched = false, wasHeld = false;
    enum Phase { JOINING, GIVING_UP, SCORES, LINGER, DONE } phase = JOINING;
    bool inMatch = false;
    bool sawWaiting = false;
    bool pressedEsc = false;
    int step = 0;
    Clock::time_point matchAt, phaseAt;
} script;

int Ms(Clock::time_point since) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

void Key(SDL_Scancode scancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    SDL_PushEvent(&e);
}

void Leave() {
    Key(SDL_SCANCODE_ESCAPE, true);
    script.pressedEsc = true;
    script.phase = Script::DONE;
}

std::vector<uint32_t> Ids(GameLocal* game) {
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < game->numPlayers; ++i)
        if (game->players[i]) ids.push_back(game->players[i]->netId);
    std::sort(ids.begin(), ids.end());
    return ids;
}

void TellScores(GameLocal* game) {
    // id, score, against by id: the same text on every machine that agrees.
    std::vector<std::array<int64_t, 3>> rows;
    for (int32_t i = 0; i < game->numPlayers; ++i)
        if (game->players[i]) rows.push_back({game->players[i]->netId, GetSlotScore(i), GetSlotAgainst(i)});
    std::sort(rows.begin(), rows.end());
    std::printf("SCORES");
    for (const auto& row : rows)
        std::printf(" %lld:%lld:%lld", (long long)row[0], (long long)row[1], (long long)row[2]);
    std::printf("\n");
    std::fflush(stdout);
}

int TotalAgainst(GameLocal* game) {
    int total = 0;
    for (int32_t i = 0; i < game->numPlayers; ++i) total += GetSlotAgainst(i);
    return total;
}

void Tick() {
    GameLocal* game = game_local;
    // The first tick of the launch outside a match comes in a client's join wait (the first
    // place after its player's creation that dispatches this window's timer): the game
    // thread is held there.
    if (script.launched && (!game || !game->running) && script.heldMs > 0 && !script.wasHeld) {
        script.wasHeld = true;
        std::printf("HELD %d\n", script.heldMs);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(script.heldMs));
    }
    if (!game || !game->running || !game->players || !game->players[0]) return;
    if (!script.inMatch) {
        script.inMatch = true;
        script.matchAt = script.phaseAt = Clock::now();
        std::printf("SELF %u HOST %d LEVEL %d POINTS %d TYPE %d\n", game->localSessionPlayer.id, int(game->isHost),
                    game->level, game->pointsToWin, game->gameType);
        std::fflush(stdout);
        std::ofstream("in_match") << "match\n";
    }
    if (game->waitingForServer && std::strcmp(hud_centre_text, "WAITING FOR SERVER") == 0) script.sawWaiting = true;
    if (script.phase != Script::DONE && Ms(script.matchAt) > MATCH_LIMIT_MS) {
        std::printf("TIMEOUT players %d\n", game->numPlayers);
        Leave();
        return;
    }
    switch (script.phase) {
        case Script::JOINING:
            if (game->numPlayers == script.players && !game->waitingForServer) {
                std::printf("ALL");
                for (uint32_t id : Ids(game)) std::printf(" %u", id);
                std::printf("\n");
                std::fflush(stdout);
                script.phase = script.suicide ? Script::GIVING_UP : Script::SCORES;
                script.phaseAt = Clock::now();
            }
            break;
        case Script::GIVING_UP:
            // F5 down and up twice, a tick each, so that the match sees every change.
            Key(SDL_SCANCODE_F5, script.step % 2 == 0);
            if (++script.step == 4) {
                script.phase = Script::SCORES;
                script.phaseAt = Clock::now();
            }
            break;
        case Script::SCORES:
            if ((TotalAgainst(game) == script.suicides && !game->waitingForServer) ||
                Ms(script.phaseAt) > SCORES_WAIT_MS) {
                TellScores(game);
                script.phase = script.leave ? Script::LINGER : Script::DONE;
                script.phaseAt = Clock::now();
            }
            break;
        case Script::LINGER:
            if (Ms(script.phaseAt) > LINGER_MS) Leave();
            break;
        case Script::DONE: break;
    }
}

intptr_t ScriptProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == platform::WM_TIMER) {
        Tick();
        return 0;
    }
    return platform::DefWindowProc(window, message, wParam, lParam);
}

class ToPlayNow : public MenuScreen {
public:
    int32_t Run(RenderDevice*, Font*, Font*, Keyboard*) override { return GAMESTATE_PLAYNOW; }
};

class PlayNowMultiplayer : public MenuScreen {
public:
    int32_t Run(RenderDevice*, Font*, Font*, Keyboard*) override {
        if (runs++ == 0) {
            SetPlayMode(PLAYMODE_MULTIPLAYER);
            script.launched = true;
            return GAMESTATE_GAME;
        }
        return GAMESTATE_QUIT;
    }
    int runs = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    script.players = std::atoi(argv[1]);
    script.suicides = std::atoi(argv[2]);
    for (int i = 3; i < argc; ++i) {
        script.suicide = script.suicide || std::strcmp(argv[i], "suicide") == 0;
        script.leave = script.leave || std::strcmp(argv[i], "leave") == 0;
        if (std::strncmp(argv[i], "held:", 5) == 0) script.heldMs = std::atoi(argv[i] + 5);
    }
    platform::QuitOnSignals();
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(PROCESS_LIMIT_S));
        std::fprintf(stderr, "lan_peer: no end after %d s\n", PROCESS_LIMIT_S);
        std::_Exit(3);
    }).detach();

    GlobalSound();
    SeedDefaultRecords();
    LoadSettings();
    Log applicationLog("dabber.log");
    applicationLog.enabled = 0;
    Log* log = &applicationLog;
    VertexAnimationCache animationCache;
    for (const char* file : {"graphics.dat/models/male1/model.pvf", "graphics.dat/models/male2/model.pvf",
                             "graphics.dat/models/female1/model.pvf", "graphics.dat/models/female2/model.pvf"})
        animationCache.Find(file, log);
    // The plug-in of this copy of the runtime folder (the program itself lives elsewhere).
    auto* driver = new RenderDriver((std::string("./") + RENDER_DRIVER_FILE).c_str());
    RenderDevice* device = driver->IsValid() ? driver->OpenDevice() : nullptr;
    if (!device || !device->Open(640, 480)) {
        std::fprintf(stderr, "lan_peer: no render device\n");
        return 4;
    }
    std::unique_ptr<Font> font1(MakeMenuFont(1)), font2(MakeMenuFont(2));
    if (!font1 || !font2) return 5;
    font1->atlas->Upload(device);
    font2->atlas->Upload(device);
    MousePointer pointer;
    pointer.Upload(device);
    Keyboard keyboard;
    Mouse mouse;
    pointer.mouse = &mouse;

    platform::RegisterWindowClass("LanPeerScript", ScriptProc);
    platform::WindowDesc desc;
    desc.className = "LanPeerScript";
    platform::Window window = platform::CreateWindow(desc);
    platform::SetTimer(window, 1, TICK_MS);

    ToPlayNow intro;
    PlayNowMultiplayer playNow;
    FrontEnd fe;
    fe.device = device;
    fe.font1 = font1.get();
    fe.font2 = font2.get();
    fe.pointer = &pointer;
    fe.keyboard = &keyboard;
    fe.keys = keyboard.keys;
    fe.mouse = &mouse;
    fe.animationCache = &animationCache;
    fe.log = log;
    fe.screens.intro = &intro;
    fe.screens.playNow = &playNow;
    fe.launchMatch = LaunchMatch;
    RunStateLoop(fe);

    std::printf("END %s%s\n",
                !script.inMatch     ? "nomatch"
                : script.pressedEsc ? "esc"
                                    : "hostleft",
                script.sawWaiting ? " waited" : "");
    std::fflush(stdout);
    platform::KillTimer(window, 1);
    platform::DestroyWindow(window);
    FreeMenuSounds();
    FreeGameMusic();
    FreeEffectSounds();
    pointer.Release(device);
    device->Close();
    delete driver;
    return 0;
}
