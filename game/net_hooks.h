// Where a network match reaches into the match. Matches are offline until the network
// session is joined to them: these records and calls are what it fills in.
#pragma once
#include <cstdint>

class GameLocal;
class NetSession;
struct Player;

constexpr int32_t SESSION_NAME_SIZE = 64;

struct SessionRecord {
    uint32_t id = 0;
    char name[SESSION_NAME_SIZE] = {};
};

struct SessionPlayer {
    uint32_t id = 0;
    const char* name = nullptr;  // the launch's buffer
};

// Network message ids the match sends.
enum NetMessageId : uint32_t {
    MSG_FIRE = 0x10,
    MSG_HIT = 0x12,
    MSG_PLAYER_INFO = 0x16,
    MSG_SUICIDE = 0x20,
    MSG_INFO_REQUEST = 0x32,
    MSG_SPAWN_REQUEST = 0x64,
};

// Sends one of the match's messages about `player` to every other machine; false when
// nothing was sent (no session yet).
bool SendMatchMessage(GameLocal* game, uint32_t message, Player* player);
// Takes and acts on the messages that arrived since the last frame.
void ProcessNetMessages(GameLocal* game);
