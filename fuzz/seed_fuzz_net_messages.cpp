// Seeds of fuzz_net_messages: a round start as a host's and a client's pumps see it
// (creations, infos, states, requests, a hit, a spawn and a join reply), whole and cut short.
#include <filesystem>
#include <fstream>
#include <vector>

#include "game/net_messages.h"
#include "support/byte_order.h"

namespace {

// One record of the run: the sender, the size as 16 bits with the low byte first, then the
// message. A size of 300 goes out as 0x2C 0x01; one above 65535 would lose its upper bits.
void Add(std::vector<uint8_t>& run, uint8_t from, const uint8_t* message, size_t size) {
    run.push_back(from);
    run.push_back(uint8_t(size));
    run.push_back(uint8_t(size >> 8));
    run.insert(run.end(), message, message + size);
}

// A system message is four little-endian words: the type, 1, the player's id and a last word left
// 0. It is recorded as coming from 0, which no peer here uses.
void System(std::vector<uint8_t>& run, uint32_t type, uint32_t id) {
    uint8_t m[16] = {};
    WriteLE32(m, type);
    WriteLE32(m + 4, 1);
    WriteLE32(m + 8, id);
    Add(run, 0, m, sizeof m);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> run;
    for (uint8_t peer : {1, 2, 3}) System(run, 3, peer);
    // The peers speak in another order than they were created in, and only peer 1 has the last
    // argument of its info true.
    for (uint8_t peer : {3, 1, 2}) {
        uint8_t info[PLAYER_INFO_SIZE];
        EncodePlayerInfo(MakePlayerInfo(peer, peer % 4, "PEER", peer == 1), info);
        Add(run, peer, info, sizeof info);
        // One buffer serves three messages that are a header alone; Add copies the bytes, so it
        // can be encoded again after each.
        uint8_t request[NET_HEADER_SIZE];
        EncodeHeader(request, peer, MSG_INFO_REQUEST);
        Add(run, peer, request, sizeof request);
        EncodeHeader(request, peer, MSG_SPAWN_REQUEST);
        Add(run, peer, request, sizeof request);
        EncodeHeader(request, peer, MSG_FIRE);
        Add(run, peer, request, sizeof request);
    }
    // Three states in a row from player 2, whose wanted animation goes 0, 5, 10 while the other
    // fields keep their defaults.
    for (int i = 0; i < 3; ++i) {
        PlayerState state;
        state.playerId = 2;
        state.wantedAnim = i * 5;
        uint8_t bytes[PLAYER_STATE_SIZE];
        EncodePlayerState(state, bytes);
        Add(run, 2, bytes, sizeof bytes);
    }
    uint8_t hit[HIT_SIZE];
    EncodeHit(1, HitMessage{2, 3, {1, 2, 3}}, hit);
    Add(run, 1, hit, sizeof hit);
    uint8_t spawn[SPAWN_REPLY_SIZE];
    EncodeSpawnReply(1, {4, 5, 6}, spawn);
    Add(run, 1, spawn, sizeof spawn);
    uint8_t join[JOIN_REPLY_SIZE];
    EncodeJoinReply(1, JoinReply{2, 12, 3}, join);
    Add(run, 1, join, sizeof join);
    uint8_t suicide[NET_HEADER_SIZE];
    EncodeHeader(suicide, 3, MSG_SUICIDE);
    Add(run, 3, suicide, sizeof suicide);
    System(run, 5, 3);
    System(run, 5, 1);
    std::ofstream(dir / "round.bin", std::ios::binary).write(reinterpret_cast<const char*>(run.data()), run.size());
    // The cut falls at half the byte count, wherever that lands, so the last record may name more
    // bytes than follow.
    std::ofstream(dir / "cut.bin", std::ios::binary).write(reinterpret_cast<const char*>(run.data()), run.size() / 2);
    return 0;
}
