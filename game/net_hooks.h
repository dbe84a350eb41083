// Where a network match reaches into the match. Matches are offline until the network
// session is joined to them: the session's records and the match's message ids come from
// the network session and its messages, and these calls are what the launch fills in.
#pragma once
#include <cstdint>

#include "game/net_messages.h"
#include "game/net_session.h"

class GameLocal;
struct Player;

// Sends one of the match's messages about `player` to every other machine; false when
// nothing was sent (no session yet).
bool SendMatchMessage(GameLocal* game, uint32_t message, Player* player);
// Takes and acts on the messages that arrived since the last frame.
void ProcessNetMessages(GameLocal* game);
