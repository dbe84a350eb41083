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
    // Whether a session is joined, and when (`hires_timer` ms) the present step of its try
    // (the join and creation, or the wait for the offer) and the first try began: the whole
    // wait for a host goes by the first.
    bool joined = false;
    uint32_t tryStart = 0, joinStart = 0;
    // What the present step has from its start while another session may be left to try.
    uint32_t tryMs = 0;
    // Whether a try ran out unanswered since the last asking (that session is put off).
    bool putOffSinceAsking = false;
};

enum NetSetup {
    NET_SETUP_HOSTING,      // this machine hosts; the match starts at once
    NET_SETUP_JOINED,       // joined: the join wait follows
    NET_SETUP_FAILED,       // no session layer or no enumeration: `network_failed` is set
    NET_SETUP_HOST_FAILED,  // hosting failed: the program ends
    NET_SETUP_NO_SESSION,   // every session found refused the join, or a quit signal came: no match
};

// The computer's name as the player's: at most 15 characters, "Unknown" under 2.
std::string NetworkPlayerName(const std::string& computerName);

// How many times, and for how long at least, a machine asks for sessions before it hosts its
// own when it hears of none (a host may miss a query on a loaded machine or under a flood of
// queries, or have its machine stalled for a few seconds). While it hears of sessions that
// have no free seat it goes on asking, for as long as a join waits for its host
// (NET_JOIN_WAIT_MS), and joins the first that frees one.
constexpr int32_t NET_ASKINGS_BEFORE_HOSTING = 3;
constexpr uint32_t NET_ASKING_BEFORE_HOSTING_MS = 5000;

// A multiplayer launch's network: asks for sessions, hosts "Dabber Session" when it hears of
// none, or joins the first one found that takes it (JoinNextSession).
NetSetup SetUpNetwork(GameLocal* game, NetLaunch& launch);
// Leaves the joined session, whose try ran out unanswered (it is tried again later, for
// longer), and joins the next one found that takes this machine (the next ones, up to
// platform::LAN_JOINS_AT_ONCE, asked side by side: the first to welcome is joined), with the
// local player created there; one whose host refuses the join is struck off, and one not there within its
// try is put off as a try that ran out. When the recorded ones are used up and
// the enumeration heard of more, or a try ran out, it asks again, and goes on asking while
// that hears of nothing new, until the whole wait for a host has passed. False when none is
// left or on a quit signal.
bool JoinNextSession(GameLocal* game, NetLaunch& launch);
// Whether a session is left to try after the joined one: recorded, heard of beyond the
// records, or one whose try ran out, to be tried again.
bool MoreSessionsToTry(const NetLaunch& launch);
// What is left (ms) of the present try (its join, its player's creation and the wait for the
// host's answer): while another session may be left to try, of the try's own time, else of
// the whole wait for a host (NET_JOIN_WAIT_MS from the first try's start).
uint32_t TryLeftMs(const NetLaunch& launch);
// Whether the whole wait for a host, from the first try's start, has passed.
bool HostWaitOver(const NetLaunch& launch);
// The local player under the computer's name, and the session's players listed into the
// match object. A client whose creation the host refuses (a machine's connection slot
// creates a player once a second at most) asks again while its try has time left; false
// when it has no player.
bool CreateLocalPlayer(GameLocal* game, NetLaunch& launch);
// Launch step 12: the local player destroyed and the session closed.
void TearDownNetwork(NetLaunch& launch);
