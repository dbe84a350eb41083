// What a client takes from its host.
#include "platform/lan_session_state.h"
#include "platform/lan_wire.h"

namespace platform {

using namespace lan;

void LanSession::State::OnAskedFrame(ENetPeer* peer, const uint8_t* data, size_t size, bool reliable) {
    auto it = asking.find(peer);
    if (it == asking.end() || server || size == 0) return;
    if (data[0] == FRAME_REFUSE) {
        askedResults[it->second.place] = DPERR_CANTCREATEPLAYER;
        Drop(peer);
        return;
    }
    if (data[0] != FRAME_WELCOME) return;
    server = peer;
    connected = true;
    session = it->second.info;
    askedResults[it->second.place] = DP_OK;
    asking.erase(it);
    std::vector<ENetPeer*> others;
    for (auto& [other, asked] : asking) {
        askedResults[asked.place] = DPERR_GENERIC;
        others.push_back(other);
    }
    for (ENetPeer* other : others) Drop(other);
    asking.clear();
    OnClientFrame(data, size, reliable);
}

void LanSession::State::OnClientFrame(const uint8_t* data, size_t size, bool reliable) {
    // Beyond the budget of everything a host relays, its frames are not heard.
    if (size == 0 || !fromHost.Take(Now(), size, reliable)) return;
    switch (data[0]) {
        case FRAME_WELCOME: {
            if (welcomed || size < 5) return;
            uint32_t count = Get32(data + 1);
            size_t at = 5;
            // Players the host announced before its welcome count against the seats too.
            for (uint32_t i = 0; i < count && players.size() < LAN_MAX_PLAYERS_LIMIT; ++i) {
                if (size - at < 9) break;
                Player player;
                player.id = Get32(data + at);
                player.flags = Get32(data + at + 4);
                player.onHost = data[at + 8] != 0;
                at += 9;
                if (!GetName(data, size, at, player.name) || player.id == 0) break;
                AddPlayer(player, false);
            }
            welcomed = true;
            changed.notify_all();
            return;
        }
        case FRAME_REFUSE:
            refused = true;
            changed.notify_all();
            return;
        case FRAME_CREATE_REPLY:
            // Only a creation this machine waits for is answered.
            if (size != 9 || !awaited.count(Get32(data + 1))) return;
            ticketReplies[Get32(data + 1)] = Get32(data + 5);
            changed.notify_all();
            return;
        case FRAME_PLAYER_ADDED: {
            if (size < 11) return;
            Player player;
            player.id = Get32(data + 1);
            player.flags = Get32(data + 5);
            player.onHost = data[9] != 0;
            size_t at = 10;
            if (player.id == 0 || !GetName(data, size, at, player.name) || players.count(player.id)) return;
            // The session never holds more players than it has seats (this machine's own
            // still being created among them), nor hears of more creations than a host makes:
            // a player's destruction comes only after its creation, so that bounds both.
            if (players.size() + creating >= LAN_MAX_PLAYERS_LIMIT || !hostCreations.Take(Now())) return;
            AddPlayer(player, true);
            return;
        }
        case FRAME_PLAYER_REMOVED:
            if (size != 5) return;
            RemovePlayer(Get32(data + 1));
            return;
        case FRAME_DATA: {
            if (size < DATA_HEADER || size - DATA_HEADER > LAN_MESSAGE_MAX) return;
            uint32_t from = Get32(data + 1), to = Get32(data + 5);
            if (from == 0 || !players.count(from)) return;
            if (accepts && !accepts(data + DATA_HEADER, size - DATA_HEADER)) return;
            DeliverLocal(from, to, data + DATA_HEADER, size - DATA_HEADER, reliable);
            return;
        }
        default: return;
    }
}

}  // namespace platform
