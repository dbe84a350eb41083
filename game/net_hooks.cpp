/*
 * Connects the match's code to its NetGame. Each entry point finds the network side through
 * NetMatchOf and does nothing without one, so callers need not ask first whether the match is a
 * network one. The round start and the pump both take their time from PoolClock.
 */
#include "game/net_hooks.h"

#include "game/game_local.h"
#include "game/match_clock.h"
#include "game/match_frame.h"
#include "game/net_match.h"
#include "game/player.h"

namespace {
PlayerInfo LocalPlayerInfo(const GameLocal* game, const Player* player) {
    return MakePlayerInfo(game->localSessionPlayer.id, player->model, game->localSessionPlayer.name, game->isHost != 0);
}
}  // namespace

bool StartNetRound(GameLocal* game, Player* player) {
    NetMatch* match = NetMatchOf(game);
    if (!match || !player) return false;
    match->net.StartRound(LocalPlayerInfo(game, player), PoolClock());
    return true;
}

bool SendMatchMessage(GameLocal* game, uint32_t message, Player* player, Player* shooter, const Vector3* point) {
    NetMatch* match = NetMatchOf(game);
    if (!match) return false;
    NetGame& net = match->net;
    // Only an info and a hit read the players; for the other messages `player` may be null.
    switch (message) {
        case MSG_PLAYER_INFO:
            if (!player) return false;
            net.SendPlayerInfo(LocalPlayerInfo(game, player));
            return true;
        case MSG_INFO_REQUEST: net.SendInfoRequest(); return true;
        case MSG_SPAWN_REQUEST: net.SendSpawnRequest(); return true;
        case MSG_FIRE: net.SendFire(); return true;
        case MSG_SUICIDE: net.SendSuicide(); return true;
        case MSG_HIT:
            if (!player || !shooter) return false;
            // Without a given point, the victim's respawn point is chosen here at sending.
            net.SendHit(player->netId, shooter->netId, point ? *point : ChooseNetSpawnPoint(game));
            return true;
        default: return false;
    }
}

void ProcessNetMessages(GameLocal* game) {
    NetMatch* match = NetMatchOf(game);
    if (!match) return;
    // The pump may find the host gone, so its flag is read afterwards.
    match->net.ProcessNetMessages(PoolClock());
    // The host is gone: the match ends.
    if (match->net.quitMatch) quit_match = 1;
}
