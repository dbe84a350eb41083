// The network set-up of a multiplayer launch: connect, look for a session of the game, host
// "Dabber Session" when there is none or join the first one found, create this machine's
// player under the computer's name and list the session's players into the match object.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "game/net_session.h"

class GameLocal;

constexpr int32_t NET_SESSION_TABLE_SIZE = 100;
constexpr int32_t NET_NAMED_SESSIONS = 8;
constexpr const char* NET_SESSION_NAME = "Dabber Session";
// The pause before asking again after an asking that heard of no session left to try.
constexpr uint32_t NET_ASK_AGAIN_PAUSE_MS = 250;

// The launch's own network data; it outlives the match and is torn down after it.
struct NetLaunch {
    std::unique_ptr<NetSession> session;
    SessionRecord table[NET_SESSION_TABLE_SIZE];
    char tableNames[NET_NAMED_SESSIONS][SESSION_NAME_BUFFER_SIZE] = {};
    SessionRecord sessionRecord;
    char sessionName[SESSION_NAME_BUFFER_SIZE] = {};
    SessionPlayer localPlayer;
    char localName[SESSION_NAME_BUFFER_SIZE] = {};
    char playerNames[NET_NAMED_SESSIONS][SESSION_NAME_BUFFER_SIZE] = {};
    bool playerCreated = false;
    // The table's next session to try when the joined one fails.
    int32_t nextSession = 0;
    // Whether a session is joined, and when (`hires_timer` ms) its try and the first try began.
    bool joined = false;
    uint32_t tryStart = 0, joinStart = 0;
};

enum NetSetup {
    NET_SETUP_HOSTING,      // this machine hosts; the match starts at once
    NET_SETUP_JOINED,       // joined: the join wait follows
    NET_SETUP_FAILED,       // no session layer or no enumeration: `network_failed` is set
    NET_SETUP_HOST_FAILED,  // hosting failed: the program ends
    NET_SETUP_NO_SESSION,   // every session found refused the join: no match
};

// The computer's name as the player's: at most 15 characters, "Unknown" under 2.
std::string NetworkPlayerName(const std::string& computerName);

NetSetup SetUpNetwork(GameLocal* game, NetLaunch& launch);
// Leaves the joined session (struck off: it failed) and joins the next one found that takes
// this machine, with the local player created there; when the recorded ones are used up and
// the enumeration heard of more, it asks again, and goes on asking while that hears of
// nothing new, until the whole wait for a host has passed. False when none is left or on a
// quit signal. While another session may be left, a try (its join, its player's creation
// and the wait for the host's answer) has NET_JOIN_REPLY_MS in all.
bool JoinNextSession(GameLocal* game, NetLaunch& launch);
// Whether a session is left to try after the joined one: recorded, or heard of beyond the
// records.
bool MoreSessionsToTry(const NetLaunch& launch);
// The local player under the computer's name, and the session's players listed into the
// match object.
void CreateLocalPlayer(GameLocal* game, NetLaunch& launch);
// Launch step 12: the local player destroyed and the session closed.
void TearDownNetwork(NetLaunch& launch);
