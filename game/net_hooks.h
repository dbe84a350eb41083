// Where a network match reaches into the match: the messages the match sends, the per-frame
// pump, and the placing rules the host's hits and spawn replies use.
#pragma once
#include <cstdint>

#include "engine/vector.h"
#include "game/net_messages.h"
#include "game/net_session.h"

class GameLocal;
struct Player;

// Sends one of the match's messages about `player` to every other machine; false when
// nothing was sent. A hit names its shooter and the victim's respawn point.
bool SendMatchMessage(GameLocal* game, uint32_t message, Player* player, Player* shooter = nullptr,
                      const Vector3* point = nullptr);
// The round start of a network match for the local player: its info and an info request to
// every other machine, and from a client a spawn request (NetGame::StartRound); false when
// the match is not a network one.
bool StartNetRound(GameLocal* game, Player* player);
// Takes and acts on the messages that arrived since the last frame.
void ProcessNetMessages(GameLocal* game);

// The free-for-all spawn point farthest from everybody in the match (the zero vector
// outside free-for-all).
Vector3 ChooseNetSpawnPoint(GameLocal* game);
// Places the player at the point and resets it, with the respawn countdown when asked.
void RespawnAt(Player* player, bool withCountdown, const Vector3& point);
// The root at the point, raised by three quarters of the local player's model height.
void PlacePlayerAt(Player* player, const Vector3& point);
