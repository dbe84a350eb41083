// Two copies of the game on one X server and the loopback network, as the LAN runs drive
// them: each copy's window found and placed side by side, the Multiplayer icon pressed until
// the session holds the players expected, and a copy's log for a failure's message.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "e2e/game_run.h"

// The stage of a LAN run: one X server wide enough for two game windows side by side,
// watched and driven, a free loopback port for the copies' sessions (0 if none was found)
// and the environment that points them at it (with each copy's own loopback address: a
// host tells machines apart by their addresses), and two copies of the runtime folder.
struct TwoCopies {
    TwoCopies();
    XServer server;
    XWatch watch;
    GameSession session;
    int port;
    std::vector<std::string> lan;
    std::vector<std::string> lanA, lanB;
    TempDir dir;
    GameCopy a, b;
};

// A LAN run's test on its own stage, which stops before its body when the stage has no X
// server or no port.
class LanStage : public ::testing::Test, protected TwoCopies {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
        ASSERT_GT(port, 0);
    }
};

// Whether a session on the run's port answers with at least `players` players within the
// time, as a third machine looking for sessions sees it.
bool SessionWithPlayers(int port, uint32_t players, std::chrono::milliseconds limit);

// The 640 x 480 window of one process, once mapped (0 if none came in time).
unsigned long DisplayOf(XWatch& watch, int pid, std::chrono::milliseconds limit);

// The window moved to (x, y) of the screen: the game opens its window centred, and side by
// side each window's input and grabs are its own.
bool PlaceWindow(GameSession& session, unsigned long window, int x, int y);

// Presses the window's Multiplayer icon until the session on the port has `players` players:
// a press made while the Play Now screen's icons are still flying in is lost on a busy
// machine, and one made once the launch has begun changes nothing. After each press the
// pointer leaves the window for the point `away` of the screen: a window in a match keeps the
// pointer in its middle (mouse look) while it is over it, and would take the other's press.
bool PressMultiplayerUntil(GameSession& session, unsigned long display, int port, uint32_t players, int awayX,
                           int awayY);

// The end of a copy's own log (its last `bytes`), for a failure's message.
std::string LogTail(const GameCopy& copy, size_t bytes = 3000);
