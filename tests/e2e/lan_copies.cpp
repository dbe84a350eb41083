/*
 * Builds the stage that the LAN tests run on and gives them helpers to find and place a game
 * window, start or join a session and quote a log. The waiting helpers poll until a condition
 * holds or a time limit passes, and report failure through their return value, so the calling test
 * decides what to assert. PressMultiplayerUntil judges a press by what SessionWithPlayers finds on
 * the network, not by the window's picture.
 */
#include "e2e/lan_copies.h"

#include <vector>

#include "common/loopback_port.h"
#include "frontend/game_state.h"
#include "frontend/play_now_screen.h"
#include "platform/lan_session.h"

using namespace std::chrono_literals;

namespace {
// Each copy speaks from a loopback address of its own, and its plug-in checks every mesh it
// draws from a kept buffer (a report fails the run's empty standard error).
std::vector<std::string> Speaking(std::vector<std::string> lan) {
    lan.push_back("TAVRINEL_LAN_LOCAL=" + LoopbackAddress());
    lan.push_back("TAVRINEL_GL_CHECK_MESHES=1");
    return lan;
}
}  // namespace

// Members are initialised in the order the struct declares them, and later ones use earlier ones:
// port goes into lan, lan is copied into lanA and lanB, and dir must exist before the two copies
// are made in it.
TwoCopies::TwoCopies()
    : server(DISPLAY_WIDTH * 2 + 40, DISPLAY_HEIGHT + 40),
      watch(server),
      session(server, watch),
      port(FreeLoopbackPort()),
      lan{"TAVRINEL_LAN_ADDRESS=127.255.255.255", "TAVRINEL_LAN_PORT=" + std::to_string(port)},
      lanA(Speaking(lan)),
      lanB(Speaking(lan)),
      a(dir.path(), "copyA"),
      b(dir.path(), "copyB") {}

bool SessionWithPlayers(int port, uint32_t players, std::chrono::milliseconds limit) {
    platform::LanSettings settings;
    settings.discoveryAddress = "127.255.255.255";
    settings.discoveryPort = uint16_t(port);
    settings.enumerateMs = 100;
    settings.localAddress = LoopbackAddress();
    platform::LanSession looking(settings);
    const auto end = std::chrono::steady_clock::now() + limit;
    std::vector<platform::LanSessionInfo> found;
    // At least one search runs even with a zero limit. A failed search counts as nothing found yet
    // and is tried again until the time is up.
    do {
        if (looking.EnumSessions(platform::Guid{}, found) == platform::DP_OK)
            for (const platform::LanSessionInfo& session : found)
                if (session.currentPlayers >= players) return true;
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

unsigned long DisplayOf(XWatch& watch, int pid, std::chrono::milliseconds limit) {
    unsigned long found = 0;
    watch.WaitFor(
        [&] {
            // Size alone cannot tell the two copies apart, so the process id decides. If several
            // windows match, the last one listed wins.
            for (const XWindowInfo& w : watch.Windows())
                if (w.mapped && w.width == DISPLAY_WIDTH && w.height == DISPLAY_HEIGHT && watch.WindowPid(w.id) == pid)
                    found = w.id;
            return found != 0;
        },
        limit);
    return found;
}

bool PlaceWindow(GameSession& session, unsigned long window, int x, int y) {
    if (!session.input.XDoTool({"windowmove", "--sync", std::to_string(window), std::to_string(x), std::to_string(y)}))
        return false;
    int left = -1, top = -1;
    return session.watch.WaitFor([&] { return session.watch.Origin(window, &left, &top) && left == x && top == y; },
                                 5s);
}

bool PressMultiplayerUntil(GameSession& session, unsigned long display, int port, uint32_t players, int awayX,
                           int awayY) {
    // At most four presses, each given 10 seconds to show in the session, so about 40 seconds of
    // waiting; input that cannot be sent ends it at once.
    for (int press = 0; press < 4; ++press) {
        if (!session.PressAt(display, PlayModeIconX(PLAYMODE_MULTIPLAYER), PlayModeIconY(PLAYMODE_MULTIPLAYER)) ||
            !session.input.XDoTool({"mousemove", "--sync", std::to_string(awayX), std::to_string(awayY)}))
            return false;
        if (SessionWithPlayers(port, players, 10s)) return true;
    }
    return false;
}

std::string LogTail(const GameCopy& copy, size_t bytes) {
    std::string log = ReadWholeFile(copy.File("dabber.log"));
    // With bytes at 3000, a log of 5000 is cut from 2000; a shorter one is kept whole, since the
    // unsigned subtraction would wrap.
    return "\nits log ends:\n" + log.substr(log.size() > bytes ? log.size() - bytes : 0);
}
