// The match's messages byte for byte, and what a reader refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/net_messages.h"
#include "support/byte_order.h"

namespace {

// Goes through the little-endian integer reader and then copies the bits, so the expected values
// hold on any host byte order and `p` need not be aligned for a float.
float FloatAt(const uint8_t* p) {
    uint32_t bits = ReadLE32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

TEST(NetMessages, PlayerInfoLayout) {
    PlayerInfo info = MakePlayerInfo(0x11223344, 2, "DESKTOP", true);
    info.score = 7;
    info.against = 3;
    uint8_t bytes[PLAYER_INFO_SIZE];
    // A non-zero fill shows up whatever the encoder leaves unwritten: the zero words at 268 and
    // 280 and the padding at 289 to 291 pass only if they were really stored.
    std::memset(bytes, 0xCC, sizeof bytes);
    EncodePlayerInfo(info, bytes);
    EXPECT_EQ(ReadLE32(bytes), 0x11223344u);
    EXPECT_EQ(ReadLE32(bytes + 4), 0x16u);
    EXPECT_EQ(ReadLE32(bytes + 8), 2u);
    EXPECT_STREQ(reinterpret_cast<char*>(bytes + 12), "Network Player");
    // The text fields lie end to end: 12 + 64 = 76, 76 + 64 = 140, and 140 + 128 = 268, where the
    // numbers start again.
    EXPECT_STREQ(reinterpret_cast<char*>(bytes + 76), "DESKTOP");
    EXPECT_STREQ(reinterpret_cast<char*>(bytes + 140), "Network Player");
    EXPECT_EQ(ReadLE32(bytes + 268), 0u);
    EXPECT_EQ(ReadLE32(bytes + 272), 7u);
    EXPECT_EQ(ReadLE32(bytes + 276), 3u);
    EXPECT_EQ(ReadLE32(bytes + 280), 0u);
    EXPECT_EQ(ReadLE32(bytes + 284), 120u);
    EXPECT_EQ(bytes[288], 1);
    EXPECT_EQ(bytes[289] | bytes[290] | bytes[291], 0);
    PlayerInfo back;
    ASSERT_TRUE(DecodePlayerInfo(bytes, sizeof bytes, back));
    EXPECT_EQ(back.modelIndex, 2);
    EXPECT_STREQ(back.name, "DESKTOP");
    EXPECT_EQ(back.score, 7);
    EXPECT_EQ(back.isHost, 1);
}

TEST(NetMessages, PlayerStateLayout) {
    PlayerState state;
    state.playerId = 9;
    state.position = {1.5f, -2, 3};
    // The comma makes both assignments the loop's body. Each element differs and the mesh values
    // are the root's negated, so a swapped matrix or a shifted index can't pass unnoticed.
    for (int i = 0; i < 16; ++i) state.rootRotation[i] = float(i), state.meshRotation[i] = float(-i);
    state.outOfRound = 1;
    state.frozen = 0;
    state.respawning = 1;
    state.wantedAnim = 23;
    state.pitch = 0.25f;
    state.clip = 17;
    uint8_t bytes[PLAYER_STATE_SIZE];
    EncodePlayerState(state, bytes);
    EXPECT_EQ(ReadLE32(bytes + 4), 0x1u);
    EXPECT_EQ(FloatAt(bytes + 8), 1.5f);
    EXPECT_EQ(FloatAt(bytes + 20 + 4 * 5), 5.0f);
    // The second matrix starts at 20 + 16 * 4 = 84, and its last element at 84 + 60 = 144 ends
    // where the flag bytes begin.
    EXPECT_EQ(FloatAt(bytes + 84 + 4 * 15), -15.0f);
    EXPECT_EQ(bytes[148], 1);
    EXPECT_EQ(bytes[149], 0);
    EXPECT_EQ(bytes[150], 1);
    // Three flag bytes fill 148 to 150, and the next integer starts at 152, leaving byte 151 as
    // padding.
    EXPECT_EQ(ReadLE32(bytes + 152), 23u);
    EXPECT_EQ(FloatAt(bytes + 156), 0.25f);
    EXPECT_EQ(ReadLE32(bytes + 160), 17u);
    PlayerState back;
    ASSERT_TRUE(DecodePlayerState(bytes, sizeof bytes, back));
    EXPECT_EQ(back.meshRotation[15], -15.0f);
    EXPECT_EQ(back.clip, 17);
}

TEST(NetMessages, HitSpawnAndJoinReplyLayouts) {
    uint8_t hit[HIT_SIZE];
    EncodeHit(1, HitMessage{5, 6, {7, 8, 9}}, hit);
    EXPECT_EQ(ReadLE32(hit + 4), 0x512u);
    EXPECT_EQ(ReadLE32(hit + 8), 5u);
    EXPECT_EQ(ReadLE32(hit + 12), 6u);
    // The vector starts at 16, so its third component sits at 24 and ends the 28-byte message.
    EXPECT_EQ(FloatAt(hit + 24), 9.0f);
    uint8_t spawn[SPAWN_REPLY_SIZE];
    EncodeSpawnReply(1, {4, 5, 6}, spawn);
    EXPECT_EQ(ReadLE32(spawn + 4), 0x128u);
    EXPECT_EQ(FloatAt(spawn + 12), 5.0f);
    uint8_t join[JOIN_REPLY_SIZE];
    EncodeJoinReply(1, JoinReply{3, 12, NET_GAME_TYPE_NONE}, join);
    EXPECT_EQ(ReadLE32(join + 4), 0x1024u);
    EXPECT_EQ(ReadLE32(join + 8), 3u);
    EXPECT_EQ(ReadLE32(join + 12), 12u);
    EXPECT_EQ(ReadLE32(join + 16), 0xFFFFFFFFu);  // game type code 4 travels as -1
    EXPECT_EQ(ReadLE32(join + 20), 0u);
    JoinReply back;
    ASSERT_TRUE(DecodeJoinReply(join, sizeof join, back));
    // Decoding hands on the wire's -1 as it is, so this value doesn't come back as the code that
    // was encoded.
    EXPECT_EQ(back.gameType, -1);
}

TEST(NetMessages, EveryIdHasExactlyItsSize) {
    struct Case {
        uint32_t id;
        size_t size;
    } cases[] = {{MSG_PLAYER_STATE, 164}, {MSG_PLAYER_INFO, 292}, {MSG_INFO_REQUEST, 8}, {MSG_SPAWN_REQUEST, 8},
                 {MSG_SPAWN_REPLY, 20},   {MSG_FIRE, 8},          {MSG_HIT, 28},         {MSG_JOIN_REPLY, 24},
                 {MSG_JOIN_REQUEST, 8},   {MSG_SUICIDE, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // One byte more than the size keeps the too-long check inside the vector. The bodies stay
        // zero, so being well formed is a matter of id and length only: a join reply with zero
        // points passes here, though its decoder refuses it.
        std::vector<uint8_t> m(c.size + 1, 0);
        WriteLE32(m.data() + 4, c.id);
        EXPECT_TRUE(IsWellFormedNetMessage(m.data(), c.size));
        EXPECT_FALSE(IsWellFormedNetMessage(m.data(), c.size - 1));
        EXPECT_FALSE(IsWellFormedNetMessage(m.data(), c.size + 1));
    }
    uint8_t unknown[8] = {1, 0, 0, 0, 0x99, 0, 0, 0};
    EXPECT_FALSE(IsWellFormedNetMessage(unknown, 8));
    // Four bytes end before the id at offset 4, so the length has to be checked before the id is
    // read.
    EXPECT_FALSE(IsWellFormedNetMessage(unknown, 4));
    // A message of one id is never read as another.
    uint8_t info[PLAYER_INFO_SIZE];
    EncodePlayerInfo(MakePlayerInfo(1, 0, "x", false), info);
    PlayerState state;
    // The length given is the right one for a state and lies within the larger buffer, which
    // leaves the id as the ground for refusal.
    EXPECT_FALSE(DecodePlayerState(info, PLAYER_STATE_SIZE, state));
}

TEST(NetMessages, ValuesTheMatchCannotUseAreRefused) {
    uint8_t info[PLAYER_INFO_SIZE];
    PlayerInfo out;
    // The refused values stand on either side of the usable range: 3 is accepted below, 4 is not.
    for (int32_t model : {-1, 4, 1000}) {
        EncodePlayerInfo(MakePlayerInfo(1, model, "x", false), info);
        EXPECT_FALSE(DecodePlayerInfo(info, sizeof info, out)) << model;
    }
    EncodePlayerInfo(MakePlayerInfo(1, 3, "x", false), info);
    EXPECT_TRUE(DecodePlayerInfo(info, sizeof info, out));

    uint8_t state[PLAYER_STATE_SIZE];
    PlayerState s, back;
    // 24 is the first animation past the range; the layout test above decodes 23.
    for (int32_t anim : {-1, 24, 0x7FFFFFFF}) {
        s.wantedAnim = anim;
        EncodePlayerState(s, state);
        EXPECT_FALSE(DecodePlayerState(state, sizeof state, back)) << anim;
    }

    // Levels 0 to 4 pass, and 1 is the fewest points accepted.
    struct JoinCase {
        JoinReply reply;
        bool accepted;
    } joins[] = {
        {{0, 12, 3}, true}, {{4, 1, 0}, true},   {{5, 12, 3}, false}, {{-1, 12, 3}, false},
        {{2, 0, 3}, false}, {{2, -5, 3}, false}, {{2, 12, 9}, true}};  // an unknown game type is the launch's to ignore
    for (const JoinCase& c : joins) {
        uint8_t join[JOIN_REPLY_SIZE];
        EncodeJoinReply(1, c.reply, join);
        JoinReply r;
        EXPECT_EQ(DecodeJoinReply(join, sizeof join, r), c.accepted) << c.reply.level << " " << c.reply.pointsToWin;
    }
}

TEST(NetMessages, NamesComeOutTerminatedAndCutToWhatTheTagShows) {
    uint8_t info[PLAYER_INFO_SIZE];
    EncodePlayerInfo(MakePlayerInfo(1, 0, "x", false), info);
    // Every text field filled to its last byte, without a terminator.
    std::memset(info + 12, 'A', 64);
    // Neighbouring fields get different letters, and with no terminators between them a reader
    // that overran one field would carry on into the next.
    std::memset(info + 76, 'B', 64);
    std::memset(info + 140, 'C', 128);
    PlayerInfo out;
    ASSERT_TRUE(DecodePlayerInfo(info, sizeof info, out));
    EXPECT_EQ(std::strlen(out.name), NET_NAME_MAX);
    // The last byte of each text field is given up for the terminator: 64 leaves 63 characters,
    // 128 leaves 127. The name is cut shorter still, to NET_NAME_MAX.
    EXPECT_EQ(std::strlen(out.text1), 63u);
    EXPECT_EQ(std::strlen(out.text2), 127u);
    EXPECT_EQ(std::string(MakePlayerInfo(1, 0, "ABCDEFGHIJKLMNOPQRST", false).name), "ABCDEFGHIJKLMNO");
}

}  // namespace
