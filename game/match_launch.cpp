#include "game/match_launch.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/render_device.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "frontend/game_state.h"
#include "frontend/match_settings.h"
#include "frontend/record_store.h"
#include "frontend/sound_bank.h"
#include "game/game_local.h"
#include "game/log.h"
#include "game/match_frame.h"
#include "game/net_game.h"
#include "game/net_launch.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "support/message_pump.h"
#include "game/state_loop.h"

namespace {

constexpr int32_t LEVEL_OF_ARENA[5] = {1, 2, 4, 0, 3};
constexpr int32_t ARENA_OF_LEVEL[5] = {3, 0, 1, 4, 2};
constexpr int32_t MUSIC_GROUP = 0;

// The selected records' model, gun and hopper; a byte outside its range (a damaged record
// file) plays the first model rather than indexing past the four folders or three guns.
void TakeSelections(MatchParameters& p) {
    p.characterModel = 0;
    p.gunModel = 0;
    p.ammunition = 120;
    if (const PlayerRecord* player = GetPlayerStore().Get(GetSelectedPlayer())) {
        int32_t model = int8_t(player->model);
        p.characterModel = model >= 0 && model <= 3 ? model : 0;
    }
    if (const WeaponRecord* weapon = GetWeaponStore().Get(GetSelectedWeapon())) {
        int32_t gun = int8_t(weapon->gunModel);
        p.gunModel = gun >= 0 && gun <= 2 ? gun : 0;
        p.ammunition = weapon->hopper;
    }
}

}  // namespace

int32_t LevelForArena(int32_t arena) { return arena >= 0 && arena < 5 ? LEVEL_OF_ARENA[arena] : -1; }
int32_t ArenaForLevel(int32_t level) { return level >= 0 && level < 5 ? ARENA_OF_LEVEL[level] : -1; }

MatchParameters OfflineMatchParameters(int32_t playMode, uint32_t nowMs) {
    MatchParameters p;
    p.level = LevelForArena(GetSelectedArena());
    p.minutes = 20;
    if (playMode == PLAYMODE_ARCADE) {
        std::srand(nowMs);
        p.level = std::rand() % 5;
        SetSelectedArena(ArenaForLevel(p.level));
        p.characterModel = std::rand() % 4;
        p.gunModel = std::rand() % 3;
        p.gameType = GAMETYPE_FFA;
        p.ammunition = 120;
        p.pointsToWin = 12;
        return p;
    }
    // The other offline modes play the selected player and weapon.
    struct Mode {
        int32_t playMode, gameType, pointsToWin;
    };
    static constexpr Mode MODES[] = {{PLAYMODE_CTF, GAMETYPE_CTF, 3},
                                     {PLAYMODE_ASSASSIN, GAMETYPE_ASSASSIN, 3},
                                     {PLAYMODE_ATTACK_DEFEND, GAMETYPE_ATTACK_DEFEND, 2},
                                     {PLAYMODE_FREE_FOR_ALL, GAMETYPE_FFA, 12}};
    p.gameType = GAMETYPE_NONE;
    for (const Mode& mode : MODES) {
        if (mode.playMode != playMode) continue;
        TakeSelections(p);
        p.gameType = mode.gameType;
        p.pointsToWin = mode.pointsToWin;
    }
    return p;
}

MatchParameters MultiplayerMatchParameters(GameLocal* game, NetLaunch* net, int32_t setup) {
    MatchParameters p;
    p.gameType = GAMETYPE_NONE;
    if (setup != NET_SETUP_HOSTING && setup != NET_SETUP_JOINED) return p;
    std::srand(uint32_t(hires_timer.GetMilliseconds()));
    p.gameType = GAMETYPE_FFA;
    p.ammunition = 120;
    p.minutes = 20;
    if (setup == NET_SETUP_HOSTING) {
        p.level = std::rand() % 5;
        p.pointsToWin = 12;
    } else {
        // The client waits for the host's offer; window messages are handled meanwhile. A try
        // that runs out while the whole wait goes on gives way to the next session.
        JoinWait::Result result = JoinWait::WAITING;
        JoinReply reply;
        for (;;) {
            uint32_t now = uint32_t(hires_timer.GetMilliseconds());
            JoinWait wait(net->session.get(), net->localPlayer.id, now, TryLeftMs(*net));
            result = JoinWait::WAITING;
            bool quit = false;
            while (result == JoinWait::WAITING) {
                // A quit signal leaves the wait without a reply: no match, and the program ends.
                if (platform::QuitSignalled()) {
                    quit = true;
                    break;
                }
                if (platform::WaitingMessage()) {
                    quit = HandleWaitingMessages(5) < 0;
                    if (quit) break;
                    continue;
                }
                result = wait.Turn(uint32_t(hires_timer.GetMilliseconds()));
            }
            reply = wait.reply;
            if (quit || result != JoinWait::TIMED_OUT || !MoreSessionsToTry(*net) || HostWaitOver(*net)) break;
            if (!JoinNextSession(game, *net)) break;
        }
        // The reply's decoder already refused levels past the five and points a match would end
        // with at once; an offer of no game type (-1) plays no match either. Any other value
        // the offer names leaves the game type as it is.
        if (result != JoinWait::REPLIED || reply.gameType == NET_GAME_TYPE_NONE) {
            p.gameType = GAMETYPE_NONE;
            return p;
        }
        p.level = reply.level;
        p.pointsToWin = reply.pointsToWin;
        // Every network match is a free-for-all, whatever the offer names.
        p.gameType = GAMETYPE_FFA;
    }
    p.characterModel = std::rand() % 4;
    p.gunModel = std::rand() % 3;
    return p;
}

void LaunchMatch(FrontEnd& fe) {
    if (fe.device && fe.device->textureManager) fe.device->textureManager->ReleaseAll();
    FreeMenuSounds();
    if (GameMusicBank* music = GetGameMusic()) {
        music->PickRandom(MUSIC_GROUP);
        music->Play(MUSIC_GROUP, false, 1.0f);
    }

    std::unique_ptr<GameLocal> game(new (std::nothrow) GameLocal(fe.log));
    if (game) {
        if (fe.log) fe.log->Printf("Initialized game_local");
        game->animationCache = fe.animationCache;
        *game->input = GameInput{fe.keyboard, fe.mouse};
        *game->renderContext = RenderContext{640, 480, fe.device};
        network_failed = 0;

        int32_t playMode = GetPlayMode();
        MatchParameters p = OfflineMatchParameters(playMode, uint32_t(hires_timer.GetMilliseconds()));
        std::unique_ptr<NetLaunch> net;
        if (playMode == PLAYMODE_MULTIPLAYER) {
            net.reset(new (std::nothrow) NetLaunch);
            NetSetup setup = net ? SetUpNetwork(game.get(), *net) : NET_SETUP_FAILED;
            if (!net) network_failed = 1;
            if (setup == NET_SETUP_HOST_FAILED) fe.endProgram = true;
            p = MultiplayerMatchParameters(game.get(), net.get(), setup);
        }
        game->timeLimitMinutes = p.minutes;
        game->pointsToWin = p.pointsToWin;
        // A level the arena position does not give has nothing to load; a program told to
        // end meanwhile loads none.
        if (p.gameType != GAMETYPE_NONE && p.level >= 0 && !platform::QuitSignalled() && InitStartGame(game.get())) {
            if (fe.log) {
                fe.log->Printf("Setting up game");
                fe.log->Printf("Level: %d, PM: %d, Weap: %d", p.level, p.characterModel, p.gunModel);
            }
            if (StartGameWithSettings(game.get(), p.level, p.characterModel, p.gunModel, 0, p.gameType, p.ammunition)) {
                if (fe.log) fe.log->Printf("Starting Game");
                RunMainLoop(game.get());
            }
            if (fe.log) fe.log->Printf("here");
            CloseGameLog(game.get());
        }
        // Told to end (in the match, its load or the wait for a host): the files first, before
        // the session, the level and its textures are taken down.
        if (platform::QuitSignalled()) SaveRecordsAndSettings();
        // The local player and the session go first, then the match object.
        if (net) TearDownNetwork(*net);
        game.reset();
    }

    ReloadResidentTextures(fe);
    FreeGameMusic();
    // The level, its textures and the match music are gone now.
    platform::ReleaseFreedMemory();
    if (MenuSoundBank* sounds = GetMenuSounds(); sounds && !network_failed) {
        sounds->PickRandom(MUSIC_GROUP);
        sounds->Play(MUSIC_GROUP, false, 1.0f);
    }
}
