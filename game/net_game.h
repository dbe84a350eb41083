// The network match's side of every machine: the peer tables, the per-frame pump and the
// messages a round start, a shot, a hit and a suicide send. Entry 0 of every table is this
// machine; entries below `numPlayers` have a player in the match, entries above it may be
// reserved for a peer whose info has not come yet.
//
// What happens to the players themselves (building a puppet, moving it, firing its gun,
// scoring) is the match's: it reaches it through NetMatchHooks, so the tables stay in step
// with the match's player array whatever order the messages come in.
#pragma once
#include <cstdint>

#include "game/net_messages.h"

class NetSession;

constexpr int32_t NET_MAX_PLAYERS = 8;
constexpr int32_t NET_MESSAGES_PER_FRAME = 10;
constexpr uint32_t NET_SILENCE_LIMIT_MS = 60000;
// A pump never takes more than this many messages, states included.
constexpr int32_t NET_RECEIVES_PER_FRAME_LIMIT = 64;

class NetMatchHooks {
public:
    virtual ~NetMatchHooks() = default;
    // The local player's state for the broadcast (id and message id are filled in after).
    virtual PlayerState LocalState() = 0;
    // The local player's roster slot 0 score and against.
    virtual void LocalScore(int32_t& score, int32_t& against) = 0;
    // A peer's player in array entry `entry` (= the number of players before it).
    virtual void AddPlayer(int32_t entry, const PlayerInfo& info) = 0;
    // Entry `entry` leaves: the later players move down one, the last slot is cleared.
    virtual void RemovePlayer(int32_t entry) = 0;
    virtual void ApplyState(int32_t entry, const PlayerState& state) = 0;
    virtual void Fire(int32_t entry) = 0;
    // The host's decision that entry `entry` is hit out (entry 0: this machine's player).
    virtual void HitOut(int32_t entry, const Vector3& respawnPoint) = 0;
    virtual void CountHit(int32_t entry, bool scored) = 0;
    // The host's answer to this machine's spawn request.
    virtual void SpawnAt(const Vector3& point) = 0;
    // Host: a point for a requester, and the match's offer to a joining machine.
    virtual Vector3 ChooseSpawnPoint() = 0;
    virtual JoinReply MatchSettings() = 0;
};

class NetGame {
public:
    NetGame(NetSession* session, NetMatchHooks* hooks, uint32_t localId, bool isHost);

    // Round start: this machine's info and an info request to all; a client also asks for a
    // spawn point and waits for it.
    void StartRound(const PlayerInfo& ownInfo, uint32_t now);
    // The round start's three messages one by one (a client's suicide asks for a spawn
    // point again).
    void SendPlayerInfo(const PlayerInfo& ownInfo);
    void SendInfoRequest();
    void SendSpawnRequest();
    // Once per frame of a network match.
    void ProcessNetMessages(uint32_t now);
    void BroadcastPlayerState(uint32_t now);
    void SendFire();
    void SendSuicide();
    void SendHit(uint32_t victim, uint32_t shooter, const Vector3& point);

    // One message as the session delivered it: `from` is the sender the session layer
    // vouches for (0: the session's own messages).
    void HandleMessage(uint32_t from, const uint8_t* data, size_t size, uint32_t now);
    void RemoveNetPlayer(int32_t entry);

    PlayerInfo infos[NET_MAX_PLAYERS];
    PlayerState states[NET_MAX_PLAYERS];
    uint32_t lastHeard[NET_MAX_PLAYERS] = {};
    uint8_t infoReceived[NET_MAX_PLAYERS] = {};
    PlayerInfo ownInfo;
    int32_t numPlayers = 1;
    bool isHost = false;
    bool quitMatch = false;
    uint32_t lastBroadcast = 0;  // time of the last state broadcast; nothing reads it

    uint8_t receiveBuffer[NET_RECEIVE_BUFFER_SIZE] = {};
    uint32_t receiveSize = 0;
    uint32_t receiveFrom = 0;
    uint32_t receiveTo = 0;

    virtual ~NetGame() = default;

protected:
    // Whether `from` is the hosting machine's player; the session layer knows.
    virtual bool FromHost(uint32_t from) const;

private:
    bool ReceiveNetMessage();
    void Send(uint32_t to, const void* data, size_t size, bool guaranteed);
    void HandleSystemMessage(const uint8_t* data, size_t size);
    void DropEntry(int32_t entry);
    void AddNetPlayer(int32_t entry, uint32_t now);
    void OnPlayerInfo(uint32_t from, const PlayerInfo& info, uint32_t now);
    void ApplyPendingStates(uint32_t now);

    NetSession* session;
    NetMatchHooks* hooks;
    uint32_t localId;
    // The newest state of each sender taken during one pump (by entry).
    PlayerState pending[NET_MAX_PLAYERS];
    bool hasPending[NET_MAX_PLAYERS] = {};
};

// A client's wait for the host's offer after joining: join requests go out at most every
// NET_JOIN_REQUEST_INTERVAL_MS; the wait gives up after NET_JOIN_WAIT_MS. While another
// session may be left to try, a try has NET_JOIN_STEPS_MS for the join (of the next sessions
// found, asked side by side) and the player's creation (which the host's session answers at once, however busy its
// game), and then for the host's offer the longer of NET_JOIN_REPLY_MS and NET_JOIN_STEPS_TO_REPLY times what the steps
// took, doubled for each time the session was put off before (at most 8 times, so at most 256 times as long;
// game/net_launch.cpp): a host on a LAN answers in a frame or two, so machines that never answer cost a joiner little,
// and a slower host (loading its level, or at a frame or two a second) is heard at a later try.
constexpr uint32_t NET_JOIN_WAIT_MS = 60000;
constexpr uint32_t NET_JOIN_STEPS_MS = 1000;
constexpr uint32_t NET_JOIN_REPLY_MS = 300;
constexpr uint32_t NET_JOIN_STEPS_TO_REPLY = 4;
constexpr uint32_t NET_JOIN_REQUEST_INTERVAL_MS = 250;

class JoinWait {
public:
    enum Result { WAITING, REPLIED, TIMED_OUT };
    // The wait gives up `limit` ms after `start`.
    JoinWait(NetSession* session, uint32_t localId, uint32_t start, uint32_t limit = NET_JOIN_WAIT_MS);
    // One idle turn of the wait (no window messages waiting).
    Result Turn(uint32_t now);
    JoinReply reply;

private:
    NetSession* session;
    uint32_t localId;
    uint32_t start;
    uint32_t limit;
    uint32_t lastRequest = 0;
    bool requested = false;
    uint8_t buffer[NET_RECEIVE_BUFFER_SIZE] = {};
};
