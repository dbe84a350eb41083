/*
 * Keeps one machine's tables of peers in step with the session and turns network messages into
 * calls on the match's hooks. A pump drains the session's queue through HandleMessage, applies the
 * newest state kept for each peer, broadcasts the local state and then looks for peers silent too
 * long. A peer comes in by two steps, in either order: the session's creation notice reserves an
 * entry, and its first info turns that entry into a player at the end of the live range. JoinWait
 * works apart from those tables: it repeats a join request until the host's offer is read or the
 * time is up.
 */
#include "game/net_game.h"

#include <cstring>

#include "game/net_session.h"
#include "support/byte_order.h"

NetGame::NetGame(NetSession* session, NetMatchHooks* hooks, uint32_t localId, bool isHost)
    : isHost(isHost), session(session), hooks(hooks), localId(localId) {
    // Hits are matched against infos from entry 0 up, so the local id must be there before a hit
    // on or by this machine can be found.
    infos[0].playerId = localId;
    states[0].playerId = localId;
}

void NetGame::Send(uint32_t to, const void* data, size_t size, bool guaranteed) {
    // Sends are not checked: a lost state is replaced by the next one, and the guaranteed
    // ones are the session's to deliver.
    if (session) session->Send(localId, to, guaranteed ? platform::DPSEND_GUARANTEED : 0, data, uint32_t(size));
}

// Id 0 marks the session's own messages, so it never passes for a host. Without a session nobody
// does, and hits and spawn replies are dropped.
bool NetGame::FromHost(uint32_t from) const { return session && from != 0 && session->IsHostPlayer(from); }

// The info makes this machine known to its peers; the request makes them answer with theirs, which
// is what adds them here. The host asks for no spawn point, as only a host answers that request.
void NetGame::StartRound(const PlayerInfo& info, uint32_t now) {
    SendPlayerInfo(info);
    SendInfoRequest();
    if (!isHost) SendSpawnRequest();
    lastBroadcast = now;
}

// The id and host flag come from this object, whatever the caller filled in. The copy kept in
// ownInfo is what later info requests are answered with, so a change of model or name reaches late
// askers only after passing through here.
void NetGame::SendPlayerInfo(const PlayerInfo& info) {
    ownInfo = info;
    ownInfo.playerId = localId;
    ownInfo.isHost = isHost ? 1 : 0;
    infos[0] = ownInfo;
    uint8_t message[PLAYER_INFO_SIZE];
    EncodePlayerInfo(ownInfo, message);
    // A lost info or request would leave that peer out of the match for good.
    Send(0, message, sizeof message, true);
}

void NetGame::SendInfoRequest() {
    uint8_t request[NET_HEADER_SIZE];
    EncodeHeader(request, localId, MSG_INFO_REQUEST);
    Send(0, request, sizeof request, true);
}

void NetGame::SendSpawnRequest() {
    uint8_t request[NET_HEADER_SIZE];
    EncodeHeader(request, localId, MSG_SPAWN_REQUEST);
    Send(0, request, sizeof request, true);
}

bool NetGame::ReceiveNetMessage() {
    if (!session) return false;
    // The size goes in as the buffer's room and comes back as the message's length, so it is set
    // afresh each time; otherwise a short message would shrink the room for the next.
    receiveSize = sizeof receiveBuffer;
    int32_t result = session->Receive(&receiveFrom, &receiveTo, platform::DPRECEIVE_ALL, receiveBuffer, &receiveSize);
    return result == platform::DP_OK;
}

void NetGame::ProcessNetMessages(uint32_t now) {
    int32_t handled = 0;
    // Two limits: 10 messages other than states, and 64 of any kind. With 70 states queued, 64 are
    // taken and 6 stay for the next pump.
    for (int32_t taken = 0; handled < NET_MESSAGES_PER_FRAME && taken < NET_RECEIVES_PER_FRAME_LIMIT; ++taken) {
        if (!ReceiveNetMessage()) break;
        // Session messages (sender 0) have another layout, and a message shorter than the header
        // has no id to read, so both are ruled out before the id is looked at.
        bool isState =
            receiveFrom != 0 && receiveSize >= NET_HEADER_SIZE && NetMessageIdOf(receiveBuffer) == MSG_PLAYER_STATE;
        HandleMessage(receiveFrom, receiveBuffer, receiveSize, now);
        // States only replace each other, so a fast peer's stream does not use up the turn.
        if (!isState) ++handled;
    }
    // Must come before the silence check below, because applying a state is what renews a player's
    // last-heard time.
    ApplyPendingStates(now);
    BroadcastPlayerState(now);
    // Runs downwards because a removal moves the later entries down one; counting up would skip
    // the entry that moved in. The unsigned difference stays right when the clock wraps.
    for (int32_t entry = numPlayers - 1; entry >= 1; --entry)
        if (now - lastHeard[entry] >= NET_SILENCE_LIMIT_MS) RemoveNetPlayer(entry);
}

void NetGame::BroadcastPlayerState(uint32_t now) {
    PlayerState state = hooks ? hooks->LocalState() : PlayerState();
    state.playerId = localId;
    state.messageId = MSG_PLAYER_STATE;
    states[0] = state;
    uint8_t message[PLAYER_STATE_SIZE];
    EncodePlayerState(state, message);
    Send(0, message, sizeof message, false);
    lastBroadcast = now;
}

// Not guaranteed: a lost one costs a peer only that Fire call, as hits travel in a message of
// their own.
void NetGame::SendFire() {
    uint8_t message[NET_HEADER_SIZE];
    EncodeHeader(message, localId, MSG_FIRE);
    Send(0, message, sizeof message, false);
}

// Only the peers count it from this message. HandleMessage ignores messages from the local id, so
// this machine's own score is left to the caller.
void NetGame::SendSuicide() {
    uint8_t message[NET_HEADER_SIZE];
    EncodeHeader(message, localId, MSG_SUICIDE);
    // It changes the scores on every machine, as a hit does.
    Send(0, message, sizeof message, true);
}

// Receivers take a hit only from the host's player, so one sent by a client changes nothing.
void NetGame::SendHit(uint32_t victim, uint32_t shooter, const Vector3& point) {
    uint8_t message[HIT_SIZE];
    EncodeHit(localId, HitMessage{victim, shooter, point}, message);
    Send(0, message, sizeof message, true);
}

void NetGame::HandleMessage(uint32_t from, const uint8_t* data, size_t size, uint32_t now) {
    // Session messages must branch off before the check below, which is for the peers' message
    // format.
    if (from == 0) {
        HandleSystemMessage(data, size);
        return;
    }
    // A short message would be read with the bytes of an earlier one; an unknown id or a
    // wrong size is dropped whole.
    if (from == localId || !IsWellFormedNetMessage(data, size)) return;
    switch (NetMessageIdOf(data)) {
        case MSG_PLAYER_STATE: {
            PlayerState state;
            if (!DecodePlayerState(data, size, state)) return;
            // Searches reserved entries too, so a state that arrives before its sender's info is
            // kept. Several states in one pump overwrite each other and only the last is applied.
            for (int32_t entry = 1; entry < NET_MAX_PLAYERS; ++entry)
                if (states[entry].playerId == from) {
                    pending[entry] = state;
                    hasPending[entry] = true;
                }
            return;
        }
        case MSG_PLAYER_INFO: {
            PlayerInfo info;
            if (DecodePlayerInfo(data, size, info)) OnPlayerInfo(from, info, now);
            return;
        }
        case MSG_INFO_REQUEST: {
            int32_t score = 0, against = 0;
            // The score is fetched at the moment of answering, since the one in ownInfo dates from
            // the last info sent or answered. The reply goes to the asker alone.
            if (hooks) hooks->LocalScore(score, against);
            ownInfo.score = score;
            ownInfo.against = against;
            uint8_t message[PLAYER_INFO_SIZE];
            EncodePlayerInfo(ownInfo, message);
            Send(from, message, sizeof message, true);
            return;
        }
        case MSG_SPAWN_REQUEST: {
            if (!isHost) return;
            uint8_t message[SPAWN_REPLY_SIZE];
            EncodeSpawnReply(localId, hooks ? hooks->ChooseSpawnPoint() : Vector3(), message);
            Send(from, message, sizeof message, true);
            return;
        }
        case MSG_SPAWN_REPLY: {
            Vector3 point;
            // Only the host places players.
            if (!FromHost(from) || !DecodeSpawnReply(data, size, point)) return;
            if (hooks) hooks->SpawnAt(point);
            return;
        }
        case MSG_FIRE:
            for (int32_t entry = 1; entry < numPlayers; ++entry)
                if (infos[entry].playerId == from && hooks) hooks->Fire(entry);
            return;
        case MSG_HIT: {
            HitMessage hit;
            if (!FromHost(from) || !DecodeHit(data, size, hit)) return;
            // Victim and shooter are looked up separately, as either may be unknown here. With the
            // victim in entry 2 and this machine shooting, the calls are HitOut(2), CountHit(2,
            // false) and CountHit(0, true). A shooter id of 0 scores for nobody.
            for (int32_t entry = 0; entry < numPlayers; ++entry)
                if (infos[entry].playerId == hit.victim && hit.victim != 0 && hooks) {
                    hooks->HitOut(entry, hit.point);
                    hooks->CountHit(entry, false);
                }
            for (int32_t entry = 0; entry < numPlayers; ++entry)
                if (infos[entry].playerId == hit.shooter && hit.shooter != 0 && hooks) hooks->CountHit(entry, true);
            return;
        }
        case MSG_JOIN_REQUEST: {
            // The request goes out to everybody, so the clients stay silent and the joiner gets
            // one offer.
            if (!isHost) return;
            JoinReply reply = hooks ? hooks->MatchSettings() : JoinReply();
            uint8_t message[JOIN_REPLY_SIZE];
            EncodeJoinReply(localId, reply, message);
            Send(from, message, sizeof message, true);
            return;
        }
        case MSG_SUICIDE:
            for (int32_t entry = 1; entry < numPlayers; ++entry)
                if (infos[entry].playerId == from && hooks) hooks->CountHit(entry, false);
            return;
        default: return;  // the join reply among them: not during a match
    }
}

void NetGame::HandleSystemMessage(const uint8_t* data, size_t size) {
    // The type is read at byte 0 and the player id at byte 8, so 12 bytes are the least that can
    // be read.
    if (size < 12) return;
    uint32_t type = ReadLE32(data);
    uint32_t id = ReadLE32(data + 8);
    if (id == 0) return;
    if (type == platform::DPSYS_CREATEPLAYERORGROUP) {
        // Reserves an entry without raising numPlayers; the peer counts as a player only once its
        // info arrives. A repeated notice, or one that comes after the info, finds the id and
        // changes nothing.
        if (numPlayers >= NET_MAX_PLAYERS) return;
        for (int32_t entry = 1; entry < NET_MAX_PLAYERS; ++entry)
            if (states[entry].playerId == id || infos[entry].playerId == id) return;  // known already
        for (int32_t entry = numPlayers; entry < NET_MAX_PLAYERS; ++entry)
            if (states[entry].playerId == 0) {
                states[entry].playerId = id;
                states[entry].messageId = MSG_PLAYER_STATE;
                infos[entry].playerId = id;
                infos[entry].messageId = MSG_PLAYER_INFO;
                return;
            }
    } else if (type == platform::DPSYS_DESTROYPLAYERORGROUP) {
        int32_t found = -1;
        // Reserved entries are searched as well, so a peer that leaves before sending its info
        // gives its entry back.
        for (int32_t entry = 1; entry < NET_MAX_PLAYERS; ++entry)
            if (infos[entry].playerId == id) found = entry;
        if (found < 0) return;
        if (infos[found].isHost) quitMatch = true;
        DropEntry(found);
    }
}

// A silent host ends the match on a client, but a client keeps other silent peers until the
// session reports them gone. Only the host drops them for silence.
void NetGame::RemoveNetPlayer(int32_t entry) {
    if (entry < 1 || entry >= NET_MAX_PLAYERS) return;
    if (infos[entry].isHost) quitMatch = true;
    if (!isHost) return;
    DropEntry(entry);
}

// Takes an entry out of every table at once, so ids, last-heard times and infos stay with
// their players when the later ones move down.
void NetGame::DropEntry(int32_t entry) {
    bool hasPlayer = entry < numPlayers;
    // The hook runs before the tables shift, while the index still means the same player here and
    // in the match's array.
    if (hasPlayer && hooks) hooks->RemovePlayer(entry);
    // Dropping entry 2 of 4 players moves 3 to 2 and any reserved entries down too, leaving 3
    // players. For the last entry the loop does nothing and only the clearing below applies.
    for (int32_t i = entry; i + 1 < NET_MAX_PLAYERS; ++i) {
        infos[i] = infos[i + 1];
        states[i] = states[i + 1];
        lastHeard[i] = lastHeard[i + 1];
        infoReceived[i] = infoReceived[i + 1];
        pending[i] = pending[i + 1];
        hasPending[i] = hasPending[i + 1];
    }
    int32_t last = NET_MAX_PLAYERS - 1;
    infos[last] = PlayerInfo();
    states[last] = PlayerState();
    lastHeard[last] = 0;
    infoReceived[last] = 0;
    hasPending[last] = false;
    // A reserved entry was never counted, so dropping one leaves the count alone.
    if (hasPlayer) --numPlayers;
}

void NetGame::OnPlayerInfo(uint32_t from, const PlayerInfo& message, uint32_t now) {
    int32_t entry = -1;
    // Finds the sender's entry by id, or else takes the first free one, since an info may overtake
    // the creation notice. With no entry left the info is ignored.
    for (int32_t i = 1; i < NET_MAX_PLAYERS && entry < 0; ++i)
        if (infos[i].playerId == from) entry = i;
    for (int32_t i = numPlayers; i < NET_MAX_PLAYERS && entry < 0; ++i)
        if (infos[i].playerId == 0) {
            entry = i;
            infos[i].playerId = from;
            infos[i].messageId = MSG_PLAYER_INFO;
        }
    if (entry < 0) return;
    PlayerInfo& info = infos[entry];
    info.modelIndex = message.modelIndex;
    std::memcpy(info.text1, message.text1, sizeof info.text1);
    std::memcpy(info.name, message.name, sizeof info.name);
    std::memcpy(info.text2, message.text2, sizeof info.text2);
    info.word268 = message.word268;
    info.score = message.score;
    info.against = message.against;
    info.word280 = message.word280;
    info.word284 = message.word284;
    // Whether a peer hosts is the session's knowledge: a client claiming it could end the
    // match for everyone by leaving.
    info.isHost = message.isHost && FromHost(from) ? 1 : 0;
    // A later info from a known player only refreshes the fields above; adding it again would put
    // the same peer in the match twice.
    if (infoReceived[entry]) return;
    AddNetPlayer(entry, now);
}

void NetGame::AddNetPlayer(int32_t entry, uint32_t now) {
    if (numPlayers >= NET_MAX_PLAYERS || entry < numPlayers) return;
    // Infos may come in another order than the creations: the new player takes the first
    // free array entry, so no empty entry is left below numPlayers.
    int32_t k = numPlayers;
    // With 3 players, A reserved in entry 3 and B in 4, B's info coming first swaps the two: B
    // becomes player 3 and A waits in 4. Every table is swapped, so a pending state follows its
    // sender.
    if (entry != k) {
        std::swap(infos[entry], infos[k]);
        std::swap(states[entry], states[k]);
        std::swap(lastHeard[entry], lastHeard[k]);
        std::swap(infoReceived[entry], infoReceived[k]);
        std::swap(pending[entry], pending[k]);
        std::swap(hasPending[entry], hasPending[k]);
    }
    uint32_t id = infos[k].playerId;
    infos[k].messageId = MSG_PLAYER_INFO;
    states[k].playerId = id;
    states[k].messageId = MSG_PLAYER_STATE;
    infoReceived[k] = 1;
    // Silence is counted from joining. Left at 0, the entry would look silent as soon as the clock
    // had passed the limit.
    lastHeard[k] = now;
    if (hooks) hooks->AddPlayer(k, infos[k]);
    ++numPlayers;
}

void NetGame::ApplyPendingStates(uint32_t now) {
    for (int32_t entry = 1; entry < NET_MAX_PLAYERS; ++entry) {
        if (!hasPending[entry]) continue;
        hasPending[entry] = false;
        PlayerState& state = states[entry];
        // The table's id is put back after the copy, so an id inside the message cannot re-label
        // the entry.
        uint32_t id = state.playerId;
        state = pending[entry];
        state.playerId = id;
        state.messageId = MSG_PLAYER_STATE;
        lastHeard[entry] = now;
        // A reserved entry has no player to move yet, so its state is only stored.
        if (entry < numPlayers && hooks) hooks->ApplyState(entry, state);
    }
}

JoinWait::JoinWait(NetSession* session, uint32_t localId, uint32_t start, uint32_t limit)
    : session(session), localId(localId), start(start), limit(limit) {}

// Takes at most one message a turn and discards whatever is not the host's offer. The time limit
// is checked first, so an offer still queued when it passes is not read.
JoinWait::Result JoinWait::Turn(uint32_t now) {
    if (now - start >= limit) return TIMED_OUT;
    if (!session) return WAITING;
    // A host that is gone never answers.
    if (session->play && !session->InSession()) return TIMED_OUT;
    uint32_t from = 0, to = 0, size = sizeof buffer;
    if (session->Receive(&from, &to, platform::DPRECEIVE_ALL, buffer, &size) == platform::DP_OK) {
        // Only the host's offer counts, read whole and within the arenas.
        if (from != 0 && session->IsHostPlayer(from) && size >= NET_HEADER_SIZE &&
            NetMessageIdOf(buffer) == MSG_JOIN_REPLY && DecodeJoinReply(buffer, size, reply))
            return REPLIED;
    }
    // Every machine takes each request from its queue and the host answers each: ask a few
    // times a second, not on every idle turn.
    if (requested && now - lastRequest < NET_JOIN_REQUEST_INTERVAL_MS) return WAITING;
    uint8_t request[NET_HEADER_SIZE];
    EncodeHeader(request, localId, MSG_JOIN_REQUEST);
    // Not guaranteed, as the next request makes up for a lost one: after asking at 1000, a turn at
    // 1200 waits and one at 1250 asks again.
    session->Send(localId, 0, 0, request, sizeof request);
    // Lets the first request go out at once even when the clock is still below the interval, since
    // lastRequest starts at 0.
    requested = true;
    lastRequest = now;
    return WAITING;
}
