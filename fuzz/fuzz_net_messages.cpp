// The network match's message handling over arbitrary bytes: the input is a run of messages
// (a sender byte, a 16-bit length, the message), handed to a client's and a host's pump as
// the session would deliver them. Whatever comes, every entry the match is asked about is
// one of its eight and every player it is given has a usable model and a terminated name.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "game/net_game.h"

namespace {

constexpr uint32_t HOST_ID = 1;

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Match : NetMatchHooks {
    NetGame* game = nullptr;
    PlayerState LocalState() override { return {}; }
    void LocalScore(int32_t& s, int32_t& a) override { s = a = 0; }
    void AddPlayer(int32_t entry, const PlayerInfo& info) override {
        Check(entry >= 1 && entry < NET_MAX_PLAYERS && entry == game->numPlayers);
        Check(info.modelIndex >= 0 && info.modelIndex < NET_MODEL_COUNT);
        Check(std::strlen(info.name) <= NET_NAME_MAX && info.playerId != 0);
    }
    void RemovePlayer(int32_t entry) override { Check(entry >= 1 && entry < game->numPlayers); }
    void ApplyState(int32_t entry, const PlayerState& s) override {
        Check(entry >= 1 && entry < game->numPlayers);
        Check(s.wantedAnim >= 0 && s.wantedAnim < NET_ANIMATION_COUNT);
    }
    void Fire(int32_t entry) override { Check(entry >= 1 && entry < game->numPlayers); }
    void HitOut(int32_t entry, const Vector3&) override { Check(entry >= 0 && entry < game->numPlayers); }
    void CountHit(int32_t entry, bool) override { Check(entry >= 0 && entry < game->numPlayers); }
    void SpawnAt(const Vector3&) override {}
    Vector3 ChooseSpawnPoint() override { return {}; }
    JoinReply MatchSettings() override { return {}; }
};

// Without a session: sender 1 plays the host.
struct Game : NetGame {
    using NetGame::NetGame;
    bool FromHost(uint32_t from) const override { return from == HOST_ID; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool host : {false, true}) {
        Match match;
        Game game(nullptr, &match, host ? HOST_ID : 50, host);
        match.game = &game;
        size_t at = 0;
        uint32_t now = 1000;
        while (size - at >= 3) {
            uint32_t from = data[at] % 10;  // 0 the session itself, 1 the host, 2-9 peers
            size_t length = data[at + 1] | size_t(data[at + 2]) << 8;
            at += 3;
            length = length > size - at ? size - at : length;
            game.HandleMessage(from, data + at, length, now);
            at += length;
            now += 700;
            // Some messages come within one frame, some across frames.
            if (length && (data[at - 1] & 1)) game.ProcessNetMessages(now);
            Check(game.numPlayers >= 1 && game.numPlayers <= NET_MAX_PLAYERS);
        }
        game.ProcessNetMessages(now + NET_SILENCE_LIMIT_MS);
    }
    return 0;
}
