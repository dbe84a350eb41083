/*
 * Turns the match's messages into bytes and back. Each writer puts the sender at offset 0 and the
 * message id at 4, then its own fields at fixed offsets; each reader first has Expect compare size
 * and id, so that the offsets read after it lie inside the message. Readers check the values they
 * bound before they touch the caller's struct, so a refused message leaves it as it was. Nothing
 * is kept between calls.
 */
#include "game/net_messages.h"

#include <cstring>

#include "support/byte_order.h"

namespace {

// The float's bits travel through an integer, so WriteLE32 alone settles the byte order and the
// value arrives without rounding; memcpy does this without breaking the aliasing rules.
void PutFloat(uint8_t* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    WriteLE32(p, bits);
}
float GetFloat(const uint8_t* p) {
    uint32_t bits = ReadLE32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
void PutVector(uint8_t* p, const Vector3& v) {
    PutFloat(p, v.x);
    PutFloat(p + 4, v.y);
    PutFloat(p + 8, v.z);
}
Vector3 GetVector(const uint8_t* p) { return {GetFloat(p), GetFloat(p + 4), GetFloat(p + 8)}; }

// Copies a text field of `width` bytes, always terminated, at most `keep` characters.
void GetText(char* out, const uint8_t* p, size_t width, size_t keep) {
    // The scan ends at the first zero byte, at `width` or at `keep`, so a field sent without a
    // terminator is not read past its end.
    size_t n = 0;
    while (n < width && n < keep && p[n]) ++n;
    std::memcpy(out, p, n);
    // Fills `out` to the full `width`, so it must have that many bytes. With `keep` below `width`
    // at least one zero remains: a name of 64 bytes with 15 kept has zeros from byte 15 on.
    std::memset(out + n, 0, width - n);
}
void PutText(uint8_t* p, const char* text, size_t width) {
    // One byte is held back for the terminator: a field of 64 carries at most 63 characters. The
    // field is cleared before the copy, so that no old bytes of the caller's buffer are sent
    // behind a short text.
    size_t n = strnlen(text, width - 1);
    std::memset(p, 0, width);
    std::memcpy(p, text, n);
}

// The tests run in this order because the id may only be read once the pointer and the size are
// known to be good.
bool Expect(const uint8_t* data, size_t size, uint32_t id) {
    return data && size == NetMessageSize(id) && ReadLE32(data + 4) == id;
}

}  // namespace

// Both Expect and IsWellFormedNetMessage go by this table, so a new message id needs its case here
// or it is refused everywhere.
size_t NetMessageSize(uint32_t id) {
    switch (id) {
        case MSG_PLAYER_STATE: return PLAYER_STATE_SIZE;
        case MSG_PLAYER_INFO: return PLAYER_INFO_SIZE;
        case MSG_SPAWN_REPLY: return SPAWN_REPLY_SIZE;
        case MSG_HIT: return HIT_SIZE;
        case MSG_JOIN_REPLY: return JOIN_REPLY_SIZE;
        case MSG_INFO_REQUEST:
        case MSG_SPAWN_REQUEST:
        case MSG_FIRE:
        case MSG_JOIN_REQUEST:
        case MSG_SUICIDE: return NET_HEADER_SIZE;
        default: return 0;
    }
}

bool IsWellFormedNetMessage(const uint8_t* data, size_t size) {
    if (!data || size < NET_HEADER_SIZE) return false;
    // The id lies in bytes 4 to 7, hence the header test before it. A MSG_HIT of 28 bytes passes;
    // one of 27 or 29 does not.
    size_t wanted = NetMessageSize(ReadLE32(data + 4));
    return wanted != 0 && size == wanted;
}

// Checks nothing itself: the caller must already know that `data` holds a whole header.
uint32_t NetMessageIdOf(const uint8_t* data) { return ReadLE32(data + 4); }

PlayerInfo MakePlayerInfo(uint32_t playerId, int32_t modelIndex, const char* name, bool isHost) {
    PlayerInfo info;
    info.playerId = playerId;
    info.modelIndex = modelIndex;
    std::strcpy(info.text1, "Network Player");
    std::strcpy(info.text2, "Network Player");
    // A null name gives an empty one. The struct starts zeroed and at most 15 of the name's 64
    // bytes are written, so it stays terminated without a further step.
    size_t n = name ? strnlen(name, NET_NAME_MAX) : 0;
    std::memcpy(info.name, name, n);
    info.isHost = isHost ? 1 : 0;
    return info;
}

void EncodeHeader(uint8_t* out, uint32_t sender, uint32_t id) {
    WriteLE32(out, sender);
    WriteLE32(out + 4, id);
}

// The offsets follow from the widths: 12 + 64 = 76, 76 + 64 = 140, 140 + 128 = 268, then five
// words up to 288 and the host flag with three bytes of padding, 292 in all.
void EncodePlayerInfo(const PlayerInfo& info, uint8_t out[PLAYER_INFO_SIZE]) {
    EncodeHeader(out, info.playerId, MSG_PLAYER_INFO);
    WriteLE32(out + 8, uint32_t(info.modelIndex));
    PutText(out + 12, info.text1, 64);
    PutText(out + 76, info.name, 64);
    PutText(out + 140, info.text2, 128);
    WriteLE32(out + 268, uint32_t(info.word268));
    WriteLE32(out + 272, uint32_t(info.score));
    WriteLE32(out + 276, uint32_t(info.against));
    WriteLE32(out + 280, uint32_t(info.word280));
    WriteLE32(out + 284, uint32_t(info.word284));
    out[288] = info.isHost;
    out[289] = out[290] = out[291] = 0;
}

bool DecodePlayerInfo(const uint8_t* data, size_t size, PlayerInfo& info) {
    if (!Expect(data, size, MSG_PLAYER_INFO)) return false;
    int32_t model = int32_t(ReadLE32(data + 8));
    // The model is later used as a table index. Read as signed, a word of 0xFFFFFFFF becomes -1
    // and fails the lower bound.
    if (model < 0 || model >= NET_MODEL_COUNT) return false;
    info.playerId = ReadLE32(data);
    info.messageId = MSG_PLAYER_INFO;
    info.modelIndex = model;
    GetText(info.text1, data + 12, 64, 63);
    GetText(info.name, data + 76, 64, NET_NAME_MAX);
    GetText(info.text2, data + 140, 128, 127);
    info.word268 = int32_t(ReadLE32(data + 268));
    info.score = int32_t(ReadLE32(data + 272));
    info.against = int32_t(ReadLE32(data + 276));
    info.word280 = int32_t(ReadLE32(data + 280));
    info.word284 = int32_t(ReadLE32(data + 284));
    info.isHost = data[288] ? 1 : 0;
    return true;
}

// Position takes 8 to 19, the two matrices of 64 bytes each start at 20 and 84, the flags and one
// zero byte fill 148 to 151, and three words bring the size to 164.
void EncodePlayerState(const PlayerState& state, uint8_t out[PLAYER_STATE_SIZE]) {
    EncodeHeader(out, state.playerId, MSG_PLAYER_STATE);
    PutVector(out + 8, state.position);
    for (int i = 0; i < 16; ++i) PutFloat(out + 20 + 4 * i, state.rootRotation[i]);
    for (int i = 0; i < 16; ++i) PutFloat(out + 84 + 4 * i, state.meshRotation[i]);
    out[148] = state.outOfRound;
    out[149] = state.frozen;
    out[150] = state.respawning;
    out[151] = 0;
    WriteLE32(out + 152, uint32_t(state.wantedAnim));
    PutFloat(out + 156, state.pitch);
    WriteLE32(out + 160, uint32_t(state.clip));
}

bool DecodePlayerState(const uint8_t* data, size_t size, PlayerState& state) {
    if (!Expect(data, size, MSG_PLAYER_STATE)) return false;
    int32_t anim = int32_t(ReadLE32(data + 152));
    if (anim < 0 || anim >= NET_ANIMATION_COUNT) return false;
    state.playerId = ReadLE32(data);
    state.messageId = MSG_PLAYER_STATE;
    state.position = GetVector(data + 8);
    for (int i = 0; i < 16; ++i) state.rootRotation[i] = GetFloat(data + 20 + 4 * i);
    for (int i = 0; i < 16; ++i) state.meshRotation[i] = GetFloat(data + 84 + 4 * i);
    state.outOfRound = data[148];
    state.frozen = data[149];
    state.respawning = data[150];
    state.wantedAnim = anim;
    state.pitch = GetFloat(data + 156);
    state.clip = int32_t(ReadLE32(data + 160));
    return true;
}

void EncodeSpawnReply(uint32_t sender, const Vector3& point, uint8_t out[SPAWN_REPLY_SIZE]) {
    EncodeHeader(out, sender, MSG_SPAWN_REPLY);
    PutVector(out + 8, point);
}

bool DecodeSpawnReply(const uint8_t* data, size_t size, Vector3& point) {
    if (!Expect(data, size, MSG_SPAWN_REPLY)) return false;
    point = GetVector(data + 8);
    return true;
}

void EncodeHit(uint32_t sender, const HitMessage& hit, uint8_t out[HIT_SIZE]) {
    EncodeHeader(out, sender, MSG_HIT);
    WriteLE32(out + 8, hit.victim);
    WriteLE32(out + 12, hit.shooter);
    PutVector(out + 16, hit.point);
}

bool DecodeHit(const uint8_t* data, size_t size, HitMessage& hit) {
    if (!Expect(data, size, MSG_HIT)) return false;
    hit.victim = ReadLE32(data + 8);
    hit.shooter = ReadLE32(data + 12);
    hit.point = GetVector(data + 16);
    return true;
}

void EncodeJoinReply(uint32_t sender, const JoinReply& reply, uint8_t out[JOIN_REPLY_SIZE]) {
    EncodeHeader(out, sender, MSG_JOIN_REPLY);
    WriteLE32(out + 8, uint32_t(reply.level));
    WriteLE32(out + 12, uint32_t(reply.pointsToWin));
    WriteLE32(out + 16, uint32_t(reply.gameType));
    // This last word only fills the message up to its 24 bytes; DecodeJoinReply does not read it.
    WriteLE32(out + 20, 0);
}

bool DecodeJoinReply(const uint8_t* data, size_t size, JoinReply& reply) {
    if (!Expect(data, size, MSG_JOIN_REPLY)) return false;
    // Decoded into a local first, so that the caller's reply changes only when the whole offer is
    // accepted.
    JoinReply r;
    r.level = int32_t(ReadLE32(data + 8));
    r.pointsToWin = int32_t(ReadLE32(data + 12));
    r.gameType = int32_t(ReadLE32(data + 16));
    // A level past the arenas, or a match that would end in its first frame, is no offer.
    if (r.level < 0 || r.level >= NET_LEVEL_COUNT || r.pointsToWin <= 0) return false;
    // Other game types are the launch's to read (it leaves its own in place).
    reply = r;
    return true;
}
