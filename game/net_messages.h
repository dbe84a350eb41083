// The network match's messages: fixed little-endian layouts, each written and read field by
// field. Every message begins with the sender's session player id and the message id; a
// message is only read when it has exactly its id's size.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/vector.h"

enum NetMessageId : uint32_t {
    MSG_PLAYER_STATE = 0x1,
    MSG_PLAYER_INFO = 0x16,
    MSG_INFO_REQUEST = 0x32,
    MSG_SPAWN_REQUEST = 0x64,
    MSG_SPAWN_REPLY = 0x128,
    MSG_FIRE = 0x256,
    MSG_HIT = 0x512,
    MSG_JOIN_REPLY = 0x1024,
    MSG_JOIN_REQUEST = 0x2048,
    MSG_SUICIDE = 0x4096,
};

constexpr size_t NET_HEADER_SIZE = 8;
constexpr size_t PLAYER_STATE_SIZE = 164;
constexpr size_t PLAYER_INFO_SIZE = 292;
constexpr size_t SPAWN_REPLY_SIZE = 20;
constexpr size_t HIT_SIZE = 28;
constexpr size_t JOIN_REPLY_SIZE = 24;
constexpr size_t NET_RECEIVE_BUFFER_SIZE = 4096;

// Bounds of what peers may say.
constexpr int32_t NET_MODEL_COUNT = 4;       // the character model folders
constexpr int32_t NET_ANIMATION_COUNT = 24;  // a character's animation table
constexpr int32_t NET_LEVEL_COUNT = 5;       // the arenas
constexpr size_t NET_NAME_MAX = 15;          // what the name tag and the roster show
// The join reply's game type for a match without one (GAMETYPE_NONE, 4, in the game): sent
// as -1, the word 0xFFFFFFFF.
constexpr int32_t NET_GAME_TYPE_NONE = -1;

// The size a message of this id has; 0 for an id that is none of the match's.
size_t NetMessageSize(uint32_t id);
// True when the message is a known id of exactly its size.
bool IsWellFormedNetMessage(const uint8_t* data, size_t size);
uint32_t NetMessageIdOf(const uint8_t* data);

struct PlayerInfo {
    uint32_t playerId = 0;
    uint32_t messageId = MSG_PLAYER_INFO;
    int32_t modelIndex = 0;
    char text1[64] = {};
    char name[64] = {};
    char text2[128] = {};
    int32_t word268 = 0;
    int32_t score = 0;
    int32_t against = 0;
    int32_t word280 = 0;
    int32_t word284 = 120;
    uint8_t isHost = 0;
};

struct PlayerState {
    uint32_t playerId = 0;
    uint32_t messageId = MSG_PLAYER_STATE;
    Vector3 position;
    float rootRotation[16] = {};
    float meshRotation[16] = {};
    uint8_t outOfRound = 0;
    uint8_t frozen = 0;
    uint8_t respawning = 0;
    int32_t wantedAnim = 0;
    float pitch = 0;
    int32_t clip = 0;
};

struct HitMessage {
    uint32_t victim = 0;
    uint32_t shooter = 0;
    Vector3 point;
};

struct JoinReply {
    int32_t level = 0;
    int32_t pointsToWin = 0;
    int32_t gameType = 0;  // 0-3, or NET_GAME_TYPE_NONE
};

// A PlayerInfo as a round start sends it: the fixed texts and words, the name cut to fit.
PlayerInfo MakePlayerInfo(uint32_t playerId, int32_t modelIndex, const char* name, bool isHost);

// Writers fill exactly their message's size.
void EncodeHeader(uint8_t* out, uint32_t sender, uint32_t id);
void EncodePlayerInfo(const PlayerInfo& info, uint8_t out[PLAYER_INFO_SIZE]);
void EncodePlayerState(const PlayerState& state, uint8_t out[PLAYER_STATE_SIZE]);
void EncodeSpawnReply(uint32_t sender, const Vector3& point, uint8_t out[SPAWN_REPLY_SIZE]);
void EncodeHit(uint32_t sender, const HitMessage& hit, uint8_t out[HIT_SIZE]);
void EncodeJoinReply(uint32_t sender, const JoinReply& reply, uint8_t out[JOIN_REPLY_SIZE]);

// Readers take a message of exactly its size and refuse values outside what the match can
// use; texts come out terminated, the name cut to NET_NAME_MAX characters.
bool DecodePlayerInfo(const uint8_t* data, size_t size, PlayerInfo& info);
bool DecodePlayerState(const uint8_t* data, size_t size, PlayerState& state);
bool DecodeSpawnReply(const uint8_t* data, size_t size, Vector3& point);
bool DecodeHit(const uint8_t* data, size_t size, HitMessage& hit);
bool DecodeJoinReply(const uint8_t* data, size_t size, JoinReply& reply);
