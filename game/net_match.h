// The network game joined to the match: the pump's peer tables stay in step with the
// match's player array and roster, a peer's player is a puppet moved by its states, its
// shots are replayed here and the host's hits and spawn points place the players.
#pragma once
#include <cstdint>

#include "game/net_game.h"

class GameLocal;

class NetMatch : public NetMatchHooks {
public:
    explicit NetMatch(GameLocal* game);

    PlayerState LocalState() override;
    void LocalScore(int32_t& score, int32_t& against) override;
    void AddPlayer(int32_t entry, const PlayerInfo& info) override;
    void RemovePlayer(int32_t entry) override;
    void ApplyState(int32_t entry, const PlayerState& state) override;
    void Fire(int32_t entry) override;
    void HitOut(int32_t entry, const Vector3& respawnPoint) override;
    void CountHit(int32_t entry, bool scored) override;
    void SpawnAt(const Vector3& point) override;
    Vector3 ChooseSpawnPoint() override;
    JoinReply MatchSettings() override;

    GameLocal* game;
    NetGame net;
};

// The match's network game, made on first use; null outside a network match or without a
// session.
NetMatch* NetMatchOf(GameLocal* game);
