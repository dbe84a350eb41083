#include "game/net_hooks.h"

#include "game/game_local.h"

bool SendMatchMessage(GameLocal* game, uint32_t, Player*) {
    // The session layer has no messages of the match yet.
    (void)game;
    return false;
}

void ProcessNetMessages(GameLocal*) {}
