#include "game/net_launch.h"

#include <cstdio>
#include <cstring>

#include "frontend/game_state.h"
#include "engine/timer.h"
#include "game/game_local.h"
#include "game/net_game.h"
#include "platform/messages.h"
#include "platform/system.h"

std::string NetworkPlayerName(const std::string& computerName) {
    std::string name = computerName.substr(0, 15);
    name = name.substr(0, name.find('\0'));
    return name.size() < 2 ? "Unknown" : name;
}

NetSetup SetUpNetwork(GameLocal* game, NetLaunch& launch) {
    game->isNetworkGame = 1;
    for (int32_t i = 0; i < NET_SESSION_TABLE_SIZE; ++i) launch.table[i] = SessionRecord();
    for (int32_t i = 0; i < NET_NAMED_SESSIONS; ++i) {
        launch.table[i].name = launch.tableNames[i];
        game->sessionPlayers[i] = SessionPlayer();
        game->sessionPlayers[i].name = launch.playerNames[i];
    }
    launch.session = std::make_unique<NetSession>();
    NetSession& session = *launch.session;
    if (!session.Connect(nullptr) ||
        !session.EnumSessions(launch.table, NET_SESSION_TABLE_SIZE, DABBER_APPLICATION_GUID)) {
        network_failed = 1;
        return NET_SETUP_FAILED;
    }
    if (session.SessionCount() == 0) {
        std::snprintf(launch.sessionName, sizeof launch.sessionName, "%s", NET_SESSION_NAME);
        launch.sessionRecord = SessionRecord();
        launch.sessionRecord.name = launch.sessionName;
        launch.sessionRecord.instance = DABBER_APPLICATION_GUID;
        launch.sessionRecord.application = DABBER_APPLICATION_GUID;
        launch.sessionRecord.maxPlayers = 8;
        launch.sessionRecord.currentPlayers = 1;
        game->isHost = 1;
        if (!session.HostSession(launch.sessionRecord)) return NET_SETUP_HOST_FAILED;
    } else {
        game->isHost = 0;
        launch.nextSession = 0;
        launch.joinStart = uint32_t(hires_timer.GetMilliseconds());
        return JoinNextSession(game, launch) ? NET_SETUP_JOINED : NET_SETUP_NO_SESSION;
    }
    CreateLocalPlayer(game, launch);
    return NET_SETUP_HOSTING;
}

namespace {

// Whether the whole wait for a host, from the first try, has passed.
bool HostWaitOver(const NetLaunch& launch) {
    return uint32_t(hires_timer.GetMilliseconds()) - launch.joinStart >= NET_JOIN_WAIT_MS;
}

}  // namespace

bool JoinNextSession(GameLocal* game, NetLaunch& launch) {
    NetSession& session = *launch.session;
    if (launch.joined) session.Strike(launch.sessionRecord.instance);
    launch.joined = false;
    TearDownNetwork(launch);
    // The sessions in the order found: a join that fails tries the next one, and with none
    // left no match is played (the wait for a reply would only run out). Once the client asks
    // again, an asking that hears of nothing new (a host can miss one on a loaded machine or
    // under a flood of queries) is asked again after a pause; asking ends when the whole wait
    // for a host has passed, or at once on a quit signal.
    bool askedAgain = false;
    for (;;) {
        while (launch.nextSession < session.SessionCount()) {
            const SessionRecord& record = launch.table[launch.nextSession++];
            launch.sessionRecord = record;
            std::memcpy(launch.sessionName, record.name, sizeof launch.sessionName);
            launch.sessionRecord.name = launch.sessionName;
            const bool more = MoreSessionsToTry(launch);
            launch.tryStart = uint32_t(hires_timer.GetMilliseconds());
            session.SetReplyWait(more ? NET_JOIN_REPLY_MS : 0);
            if (session.JoinSession(launch.sessionRecord)) {
                if (more) {
                    uint32_t spent = uint32_t(hires_timer.GetMilliseconds()) - launch.tryStart;
                    session.SetReplyWait(spent < NET_JOIN_REPLY_MS ? NET_JOIN_REPLY_MS - spent : 1);
                }
                launch.joined = true;
                CreateLocalPlayer(game, launch);
                session.SetReplyWait(0);
                return true;
            }
            session.Strike(launch.sessionRecord.instance);
        }
        const bool heardNothing = askedAgain && session.SessionCount() == 0;
        if (!session.MoreFound() && !heardNothing) break;
        if (HostWaitOver(launch) || platform::QuitSignalled()) break;
        if (heardNothing) {
            platform::Sleep(NET_ASK_AGAIN_PAUSE_MS);
            if (HostWaitOver(launch) || platform::QuitSignalled()) break;
        }
        askedAgain = true;
        launch.nextSession = 0;
        if (!session.EnumSessions(launch.table, NET_SESSION_TABLE_SIZE, DABBER_APPLICATION_GUID)) break;
    }
    session.SetReplyWait(0);
    return false;
}

bool MoreSessionsToTry(const NetLaunch& launch) {
    return launch.session && (launch.nextSession < launch.session->SessionCount() || launch.session->MoreFound());
}

void CreateLocalPlayer(GameLocal* game, NetLaunch& launch) {
    NetSession& session = *launch.session;
    std::string name = NetworkPlayerName(platform::GetComputerName());
    std::snprintf(launch.localName, sizeof launch.localName, "%s", name.c_str());
    launch.localPlayer = SessionPlayer();
    launch.localPlayer.name = launch.localName;
    launch.playerCreated = session.CreatePlayer(launch.localPlayer);
    session.EnumPlayers(game->sessionPlayers, MAX_PLAYERS, 0);
    game->netSession = launch.session.get();
    game->session = launch.sessionRecord;
    game->localSessionPlayer = launch.localPlayer;
}

void TearDownNetwork(NetLaunch& launch) {
    if (!launch.session) return;
    if (launch.playerCreated) launch.session->DestroyPlayer(launch.localPlayer);
    launch.playerCreated = false;
    launch.session->Close();
}
