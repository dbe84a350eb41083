#include "game/net_launch.h"

#include <algorithm>
#include <chrono>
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

namespace {

uint32_t Now() { return uint32_t(hires_timer.GetMilliseconds()); }

// A real pause, cut short by a quit signal.
void Pause(uint32_t ms) {
    for (uint32_t paused = 0; paused < ms && !platform::QuitSignalled(); paused += 10) platform::Sleep(10);
}

}  // namespace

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
    if (!session.Connect(nullptr)) {
        network_failed = 1;
        return NET_SETUP_FAILED;
    }
    // Asked a few times over a few seconds before this machine hosts (a host's machine may
    // be stalled for a moment), and for as long as a join waits while it hears of sessions
    // without a free seat: one may free a seat. A real wait, as the askings are.
    const auto firstAsked = std::chrono::steady_clock::now();
    for (int32_t asking = 1;; ++asking) {
        if (!session.EnumSessions(launch.table, NET_SESSION_TABLE_SIZE, DABBER_APPLICATION_GUID)) {
            network_failed = 1;
            return NET_SETUP_FAILED;
        }
        if (session.SessionCount() > 0 || platform::QuitSignalled()) break;
        const auto asked = uint32_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - firstAsked)
                .count());
        const bool seatAwaited = session.FullSessionsHeard() > 0 && asked < NET_JOIN_WAIT_MS;
        if (asking >= NET_ASKINGS_BEFORE_HOSTING && asked >= NET_ASKING_BEFORE_HOSTING_MS && !seatAwaited) break;
        if (seatAwaited) Pause(NET_ASK_AGAIN_PAUSE_MS);
    }
    // Told to end meanwhile: no session is hosted nor joined (the way out writes the files).
    if (platform::QuitSignalled()) return NET_SETUP_NO_SESSION;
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

// The joined session's try ran out unanswered: it is tried again after the others, for
// twice as long.
void PutOff(NetLaunch& launch) {
    launch.session->PutOff(launch.sessionRecord);
    launch.putOffSinceAsking = true;
}

}  // namespace

bool HostWaitOver(const NetLaunch& launch) { return Now() - launch.joinStart >= NET_JOIN_WAIT_MS; }

uint32_t TryLeftMs(const NetLaunch& launch) {
    const uint32_t now = Now();
    const uint32_t waited = now - launch.joinStart, spent = now - launch.tryStart;
    const uint32_t left = waited < NET_JOIN_WAIT_MS ? NET_JOIN_WAIT_MS - waited : 0;
    if (!MoreSessionsToTry(launch)) return left;
    return std::min(left, spent < launch.tryMs ? launch.tryMs - spent : 0);
}

bool JoinNextSession(GameLocal* game, NetLaunch& launch) {
    NetSession& session = *launch.session;
    if (launch.joined) PutOff(launch);
    launch.joined = false;
    TearDownNetwork(launch);
    // The sessions in the order found: a try that fails gives way to the next one, and with
    // none left no match is played (the wait for a reply would only run out). Once the
    // recorded ones are used up, the client asks again while the enumeration heard of more
    // or a try ran out (that session comes after the others then, tried for longer); an asking that
    // hears of nothing (a host can miss one on a loaded machine or under a flood of queries)
    // is asked again after a pause. Trying and asking end when the whole wait for a host has
    // passed, or at once on a quit signal.
    bool askedAgain = false, onlyPutOff = false;
    for (;;) {
        if (HostWaitOver(launch) || platform::QuitSignalled()) break;
        if (launch.nextSession < session.SessionCount()) {
            // The next sessions found, asked side by side: the first to welcome is joined
            // and takes the first of their places; the others keep theirs for the next try.
            const int32_t first = launch.nextSession;
            const int32_t count =
                std::min<int32_t>(session.SessionCount() - first, int32_t(platform::LAN_JOINS_AT_ONCE));
            launch.nextSession = first + count;
            const bool more = count > 1 || MoreSessionsToTry(launch);
            // The join and the player's creation (the host's session answers them at once,
            // however busy its game), then the wait for the host's offer.
            launch.tryStart = Now();
            launch.tryMs = NET_JOIN_STEPS_MS;
            const uint32_t waited = Now() - launch.joinStart;
            const uint32_t left = waited < NET_JOIN_WAIT_MS ? NET_JOIN_WAIT_MS - waited : 0;
            session.SetReplyWait(more ? std::max<uint32_t>(std::min(left, launch.tryMs), 1) : 0);
            int32_t joined = -1;
            std::vector<int32_t> results;
            const bool welcomed = session.JoinFirst(launch.table + first, count, joined, results);
            // Refused by its host: struck off. Not there within the try (a host whose machine
            // is stalled misses a connection as it misses an asking, and a session whose
            // address never answered is asked last next time): as a try that ran out, tried
            // again after the others while the wait has time.
            for (int32_t i = 0; i < count; ++i) {
                if (results[size_t(i)] == platform::DPERR_CANTCREATEPLAYER) session.Strike(launch.table[first + i]);
                if (results[size_t(i)] == platform::DPERR_NOCONNECTION) {
                    launch.session->PutOff(launch.table[first + i]);
                    launch.putOffSinceAsking = true;
                }
            }
            if (!welcomed || joined < 0) continue;
            std::swap(launch.table[first], launch.table[first + joined]);
            launch.nextSession = first + 1;
            const SessionRecord& record = launch.table[first];
            launch.sessionRecord = record;
            std::memcpy(launch.sessionName, record.name, sizeof launch.sessionName);
            launch.sessionRecord.name = launch.sessionName;
            if (more) session.SetReplyWait(std::max<uint32_t>(TryLeftMs(launch), 1));
            launch.joined = true;
            const bool created = CreateLocalPlayer(game, launch);
            session.SetReplyWait(0);
            // The offer's wait: a host whose session answers the steps slowly (a loaded
            // machine or network) answers its offer slowly too.
            const uint32_t steps = Now() - launch.tryStart;
            launch.tryStart += steps;
            launch.tryMs = std::max(NET_JOIN_REPLY_MS, NET_JOIN_STEPS_TO_REPLY * steps)
                           << std::min<uint32_t>(session.TimesPutOff(record), 8);
            if (created) return true;
            // No player within the try: as a try that ran out.
            PutOff(launch);
            launch.joined = false;
            TearDownNetwork(launch);
            continue;
        }
        const bool heardNothing = askedAgain && session.SessionCount() == 0;
        if (!session.MoreFound() && !launch.putOffSinceAsking && !heardNothing) break;
        if (heardNothing) Pause(NET_ASK_AGAIN_PAUSE_MS);
        askedAgain = true;
        launch.putOffSinceAsking = false;
        launch.nextSession = 0;
        if (!session.EnumSessions(launch.table, NET_SESSION_TABLE_SIZE, DABBER_APPLICATION_GUID)) break;
        // An asking that hears of no session but the ones put off is asked again once before
        // they are tried again: the one that answers may be among those it missed.
        bool putOffOnly = session.SessionCount() > 0;
        for (int32_t i = 0; i < session.SessionCount(); ++i)
            putOffOnly = putOffOnly && session.TimesPutOff(launch.table[i]) > 0;
        if (putOffOnly && !onlyPutOff) {
            launch.nextSession = session.SessionCount();
            launch.putOffSinceAsking = true;
        }
        onlyPutOff = putOffOnly && !onlyPutOff;
    }
    session.SetReplyWait(0);
    return false;
}

bool MoreSessionsToTry(const NetLaunch& launch) {
    return launch.session && (launch.nextSession < launch.session->SessionCount() || launch.session->MoreFound() ||
                              launch.putOffSinceAsking);
}

bool CreateLocalPlayer(GameLocal* game, NetLaunch& launch) {
    NetSession& session = *launch.session;
    std::string name = NetworkPlayerName(platform::GetComputerName());
    std::snprintf(launch.localName, sizeof launch.localName, "%s", name.c_str());
    launch.localPlayer = SessionPlayer();
    launch.localPlayer.name = launch.localName;
    launch.playerCreated = session.CreatePlayer(launch.localPlayer);
    // A creation the host refused is asked for again once the slot may create, while the try
    // has that long left.
    while (!launch.playerCreated && !game->isHost && session.lastResult == platform::DPERR_CANTCREATEPLAYER &&
           session.InSession() && TryLeftMs(launch) > platform::LAN_PEER_CREATE_INTERVAL_MS) {
        Pause(platform::LAN_PEER_CREATE_INTERVAL_MS);
        if (platform::QuitSignalled()) break;
        launch.playerCreated = session.CreatePlayer(launch.localPlayer);
    }
    session.EnumPlayers(game->sessionPlayers, MAX_PLAYERS, 0);
    game->netSession = launch.session.get();
    game->session = launch.sessionRecord;
    game->localSessionPlayer = launch.localPlayer;
    return launch.playerCreated;
}

void TearDownNetwork(NetLaunch& launch) {
    if (!launch.session) return;
    if (launch.playerCreated) launch.session->DestroyPlayer(launch.localPlayer);
    launch.playerCreated = false;
    launch.session->Close();
}
