// Where a network match reaches into the match. The session and the network game (the
// peer tables and the per-frame pump) exist; joining them to the match's players is the
// launch's work, so until then these calls send nothing and take nothing.
#pragma once
#include <cstdint>

#include "game/net_messages.h"
#include "game/net_session.h"

class GameLocal;
struct Player;

// Sends one of the match's messages about `player` to every other machine; false when
// nothing was sent.
bool SendMatchMessage(GameLocal* game, uint32_t message, Player* player);
// Takes and acts on the messages that arrived since the last frame.
void ProcessNetMessages(GameLocal* game);
