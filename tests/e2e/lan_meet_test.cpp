// Two machines of a Multiplayer match meet: two copies on one X server, both made with the
// content builder's meeting ground in place of every level (whatever level the host draws,
// the first player rises at free-for-all point 0 and the second, the point farthest from it,
// on a low stand straight ahead of it). Each copy draws the other's character, and a pellet
// the host fires into the other player counts on both scoreboards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include <functional>
#include <memory>
#include <vector>

#include "common/run_program.h"
#include "e2e/lan_copies.h"
#include "e2e/match_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A pixel (blue, green, red) of a character's red jersey: a deep red, however dim the
// level's light (nothing of the meeting ground is red).
bool JerseyRed(const uint8_t* p) { return p[2] >= 24 && p[2] >= 3 * p[1] + 4 && p[2] >= 3 * p[0] + 4; }

// What of the jersey shows in the view, outside the scoreboard, the first-person marker at
// the lower right (its hopper is red) and the head-up boxes; and its centre.
struct Red {
    int pixels = 0;
    double x = 0, y = 0;
};
Red RedInView(const Frame& frame) {
    Red red;
    for (int y = 70; y < 420; ++y)
        for (int x = 0; x < DISPLAY_WIDTH; ++x) {
            if (x >= 370 && y >= 250) continue;
            if (JerseyRed(frame.At(x, y))) {
                ++red.pixels;
                red.x += x;
                red.y += y;
            }
        }
    if (red.pixels) red.x /= red.pixels, red.y /= red.pixels;
    return red;
}
// A character at the other's distance shows a few hundred such pixels.
constexpr int CHARACTER_RED = 40;

// Mean difference of two frames over a box.
double MeanDifference(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) sum += std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c]));
    return sum / (3.0 * (x1 - x0) * (y1 - y0));
}

// The scoreboard's two rows' "For" and "Against" numbers, as the white pixels of each (drawn
// at (10, 10) at three quarters of its size; the meeting ground's roof is dark behind them).
using Cell = std::vector<bool>;
struct Board {
    Cell cells[2][2];  // [row][for, against]
};
Board ReadBoard(const Frame& frame) {
    Board board;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            const int x0 = 180 + 30 * column, y0 = 38 + 12 * row;
            for (int y = y0; y < y0 + 12; ++y)
                for (int x = x0; x < x0 + 12; ++x) {
                    const uint8_t* p = frame.At(x, y);
                    board.cells[row][column].push_back(std::min({p[0], p[1], p[2]}) > 140);
                }
        }
    return board;
}
// Whether two numbers are drawn alike (a few edge pixels may round either way).
bool Alike(const Cell& a, const Cell& b) {
    int differ = 0, lit = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        differ += a[i] != b[i];
        lit += a[i] + b[i];
    }
    return lit > 0 && differ <= 3;
}
// The board after one hit, read against the "0" of the board before it: the rows go by
// rating, so the shooter's row leads with 1 for and 0 against, and the victim's row follows
// with 0 for and 1 against.
bool OneHitCounted(const Board& board, const Cell& zero) {
    const Cell& one = board.cells[0][0];
    return !Alike(one, zero) && Alike(board.cells[0][1], zero) && Alike(board.cells[1][0], zero) &&
           Alike(board.cells[1][1], one);
}

// A grab kept to be looked at, as a binary PPM picture in the build's renders/e2e/.
void KeepGrab(const Frame& frame, const std::string& name) {
    fs::create_directories(TAVRINEL_E2E_GRABS_DIR);
    std::ofstream out(fs::path(TAVRINEL_E2E_GRABS_DIR) / (name + ".ppm"), std::ios::binary);
    out << "P6\n" << frame.width << " " << frame.height << "\n255\n";
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* p = frame.At(x, y);
            const char rgb[3] = {char(p[2]), char(p[1]), char(p[0])};
            out.write(rgb, 3);
        }
}

// The same, for a failure's message: the name it was kept under.
std::string KeptGrab(const Frame& frame, const std::string& name) {
    KeepGrab(frame, name);
    return name + ".ppm";
}

// Where the aiming mark's dot is drawn: 40 pixels above the middle of the view.
constexpr int AIM_X = DISPLAY_WIDTH / 2, AIM_Y = DISPLAY_HEIGHT / 2 - 40;

// The paint count in the head-up box at the lower right.
constexpr int AMMO_X0 = 545, AMMO_Y0 = 345, AMMO_X1 = 625, AMMO_Y1 = 372;

// The rows of the other's red jersey in the columns about the aiming mark (-1 when none):
// of the runs of rows with its red (gaps of a few rows bridged), the highest that holds at
// least half as much of it as the fullest, so that the red paint missed pellets leave on the
// stand below, or the little of it on the far wall above, is not taken for the jersey.
void JerseyRows(const Frame& frame, int& top, int& bottom) {
    struct Run {
        int top, bottom, pixels;
    };
    std::vector<Run> runs;
    for (int y = 70; y < 420; ++y) {
        int pixels = 0;
        for (int x = AIM_X - 12; x <= AIM_X + 12; ++x) pixels += JerseyRed(frame.At(x, y));
        if (!pixels) continue;
        if (runs.empty() || y - runs.back().bottom > 4) runs.push_back({y, y, 0});
        runs.back().bottom = y;
        runs.back().pixels += pixels;
    }
    top = bottom = -1;
    int most = 0;
    for (const Run& run : runs) most = std::max(most, run.pixels);
    for (const Run& run : runs)
        if (2 * run.pixels >= most) {
            top = run.top, bottom = run.bottom;
            return;
        }
}

// The columns of the other's red jersey across the aiming mark's row and the rows beside it
// (its dot hides a few pixels), within 30 pixels of the mark (-1 when none).
void JerseySpan(const Frame& frame, int& left, int& right) {
    left = right = -1;
    for (int y = AIM_Y - 3; y <= AIM_Y + 3; ++y)
        for (int x = AIM_X - 30; x <= AIM_X + 30; ++x) {
            if (JerseyRed(frame.At(x, y))) {
                if (left < 0 || x < left) left = x;
                right = std::max(right, x);
            }
        }
}

// The view of one copy in a match, turned with the mouse as a player turns: relative motion
// over its window, whose turn the next frame takes.
class View {
public:
    View(GameSession& session, unsigned long display) : session(session), display(display) {}

    bool Grab(Frame* frame) { return session.Grab(display, frame); }
    // The pointer to the middle of the window, which takes the input focus: a match reads
    // the mouse only while its window has it. Through a point beside the middle on its row,
    // so the window sees a motion, but none up or down: that would pitch the view by the
    // length of the frame that reads it, which on a busy machine can be seconds.
    bool PointAtTheMiddle() {
        int x, y;
        return session.input.ToScreen(session.watch, display, DISPLAY_WIDTH / 2, DISPLAY_HEIGHT / 2, &x, &y) &&
               session.input.XDoTool({"windowfocus", std::to_string(display), "mousemove", "--sync",
                                      std::to_string(x + 3), std::to_string(y), "mousemove", "--sync",
                                      std::to_string(x), std::to_string(y)});
    }
    // A relative motion of dx pixels, then grabs until the view has turned (the walls behind
    // the middle of the view move) or the time is up.
    bool Turn(int dx, Frame* frame) {
        Frame before;
        if (!Grab(&before) || !session.input.XDoTool({"mousemove_relative", "--sync", "--", std::to_string(dx), "0"}))
            return false;
        session.watch.WaitFor([&] { return Grab(frame) && MeanDifference(before, *frame, 0, 80, 360, 250) > 1.0; }, 5s);
        return Grab(frame);
    }
    // The same with the turn keys, held for half as long as the turn asks (the view's middle
    // moves by about 450 pixels a second while one is held), so the turns close in on the
    // middle however long the game's frames are.
    bool TurnByKeys(int dx, Frame* frame) {
        Frame before;
        const double seconds = std::clamp(std::abs(dx) / 900.0, 0.02, 0.3);
        const std::string key = dx > 0 ? "Right" : "Left";
        if (!Grab(&before) || !session.input.XDoTool({"windowfocus", std::to_string(display), "keydown", key, "sleep",
                                                      std::to_string(seconds), "keyup", key}))
            return false;
        session.watch.WaitFor([&] { return Grab(frame) && MeanDifference(before, *frame, 0, 80, 360, 250) > 1.0; }, 5s);
        return Grab(frame);
    }
    // Looks up or down with the mouse until the aiming mark's dot lies on row `row(frame)` of
    // the view (false once that row is not found, or the time is up). A motion up or down
    // pitches the view by its distance times the length of the frame that reads it, as a
    // held look key does, so on a busy machine even a pixel of motion can move the view by
    // many rows: the rows a pixel moved the view by are measured on each motion, the next
    // motion is sized by them, and the dot counts as on the row within half of that step
    // (never less than 4 rows) while it is on the jersey, which a slow frame can widen but
    // never make unreachable. The pointer is over the window already (a move onto it would
    // pitch the view too).
    bool PitchTo(const std::function<int(const Frame&)>& row, Frame* frame, std::chrono::milliseconds limit) {
        if (!Grab(frame)) return false;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const int target = row(*frame);
            if (target < 0) return false;
            const int off = target - AIM_Y;
            const double tolerance = std::max(4.0, rowsPerPixel / 2);
            // However wide the tolerance, the dot must be on the jersey, a little inside it.
            int top, bottom;
            JerseyRows(*frame, top, bottom);
            const int inside = std::min(2, (bottom - top) / 4);
            if (std::abs(off) <= tolerance && AIM_Y >= top + inside && AIM_Y <= bottom - inside) return true;
            // Motion up looks up, which moves the row down toward the dot. The step changes
            // from frame to frame, so a motion asks for a little more than half the way: the
            // row closes in from one side. The game reads at most 45 pixels of it a frame.
            const int dy = std::clamp(int(std::lround(0.6 * off / rowsPerPixel)), -45, 45);
            const int motion = dy != 0 ? dy : off < 0 ? -1 : 1;
            Frame before = *frame;
            if (!session.input.XDoTool({"mousemove_relative", "--sync", "--", "0", std::to_string(motion)}))
                return false;
            session.watch.WaitFor(
                [&] {
                    return Grab(frame) &&
                           (row(*frame) != target || MeanDifference(before, *frame, 0, 80, 360, 250) > 1.0);
                },
                5s);
            if (!Grab(frame)) return false;
            const int moved = row(*frame) - target;
            // A motion the game took moves the row its way; the view may not have moved yet
            // on the grab, or other motion shows, which says nothing of the step.
            if (moved != 0 && (moved > 0) == (motion < 0))
                rowsPerPixel = std::clamp(double(std::abs(moved)) / std::abs(motion), 0.1, 200.0);
        }
        return false;
    }
    // Fires: the trigger key is held until the head-up box's paint count changes (a key
    // pressed and let go between two of the game's frames is never seen down), or a few
    // seconds have passed; false when no shot showed.
    bool Fire() {
        Frame before, now;
        if (!Grab(&before) || !session.input.XDoTool({"windowfocus", std::to_string(display), "keydown", "space"}))
            return false;
        const bool fired = session.watch.WaitFor(
            [&] { return Grab(&now) && MeanDifference(before, now, AMMO_X0, AMMO_Y0, AMMO_X1, AMMO_Y1) > 0.5; }, 5s);
        return session.input.XDoTool({"keyup", "space"}) && fired;
    }
    // Holds a turn key for the time given; false when the view did not turn.
    bool HoldTurn(const std::string& key, double seconds) {
        Frame before, after;
        return Grab(&before) &&
               session.input.XDoTool({"windowfocus", std::to_string(display), "keydown", key, "sleep",
                                      std::to_string(seconds), "keyup", key}) &&
               session.watch.WaitFor(
                   [&] { return Grab(&after) && MeanDifference(before, after, 0, 80, 360, 250) > 1.0; }, 5s);
    }
    // Turns by a pixel's worth at a time with the mouse until the aiming mark's dot lies in the
    // middle of the jersey's span across its row, within `within` pixels (false once the
    // jersey is not found there, or the time is up). A mouse turn does not depend on how long
    // the game's frames are, as a tapped turn key does.
    bool CentreOnTheJersey(Frame* frame, int within, std::chrono::milliseconds limit) {
        if (!PointAtTheMiddle() || !Grab(frame)) return false;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int left, right;
            JerseySpan(*frame, left, right);
            if (left < 0) return false;
            const int off = (left + right + 1) / 2 - AIM_X;
            if (std::abs(off) <= within) return true;
            if (!Turn(std::clamp(off, -20, 20), frame)) return false;
        }
        return false;
    }
    // Turns right until the other's character shows, then toward it until it stands in the
    // middle of the view (where the aiming mark is) on two grabs in a row; with the mouse,
    // or with the turn keys when `keys`.
    bool FaceTheOther(Frame* frame, std::chrono::milliseconds limit, bool keys = false) {
        turned = 0;
        if ((!keys && !PointAtTheMiddle()) || !Grab(frame)) return false;
        int centred = 0;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const Red red = RedInView(*frame);
            int dx = 60;
            if (red.pixels >= CHARACTER_RED) {
                const double off = red.x - DISPLAY_WIDTH / 2;
                if (std::abs(off) <= 8 && ++centred == 2) return true;
                if (std::abs(off) > 8) centred = 0;
                // A pixel of motion turns the view by about a pixel in its middle.
                dx = std::clamp(int(std::lround(off)), -90, 90);
            }
            if (dx == 0 && !Grab(frame)) return false;
            if (dx != 0 && !(keys ? TurnByKeys(dx, frame) : Turn(dx, frame))) return false;
            ++turned;
        }
        return false;
    }
    // What the last FaceTheOther did, for a failure's message.
    std::string Turned(const Frame& frame) const {
        const Red red = RedInView(frame);
        return std::to_string(turned) + " turns, then " + std::to_string(red.pixels) + " red pixels about x " +
               std::to_string(int(red.x));
    }

    GameSession& session;
    unsigned long display;
    int turned = 0;
    // The rows the view's middle moved by for a pixel of motion up or down, as last measured.
    double rowsPerPixel = 2.0;
};

// The host goes into a match on the meeting ground alone, the other copy joins it; between
// presses the pointer waits below both windows, between them.
class LanMeet : public LanStage {
protected:
    void Meet() {
        // Both copies' levels are the meeting ground, made by the content builder.
        for (const GameCopy* copy : {&a, &b}) {
            ProgramResult made =
                RunProgram(TAVRINEL_CONTENT_TOOL, {copy->Folder().string(), "--meeting-ground", "--threads", "2"},
                           dir.path().string());
            ASSERT_EQ(made.exitCode, 0) << made.err;
        }
        host = std::make_unique<GameProcess>(a, server, lanA);
        hostDisplay = DisplayOf(watch, host->Pid(), 30s);
        ASSERT_NE(hostDisplay, 0u) << host->Err();
        ASSERT_TRUE(PlaceWindow(session, hostDisplay, 0, 0));
        GoToMainMenu(session, hostDisplay);
        OpenPlayNow(session, hostDisplay);
        ASSERT_TRUE(PressMultiplayerUntil(session, hostDisplay, port, 1, awayX, awayY))
            << "the first copy opened no session\n"
            << host->Err() << LogTail(a, 2000);
        ASSERT_TRUE(WaitForMatchClock(session, hostDisplay, 60s)) << "the first copy did not host a match\n"
                                                                  << host->Err();
        Frame alone;
        ASSERT_TRUE(session.Grab(hostDisplay, &alone));
        KeepGrab(alone, "meet_host_alone");
        EXPECT_LT(RedInView(alone).pixels, 5) << "nothing red stands in the meeting ground";

        client = std::make_unique<GameProcess>(b, server, lanB);
        clientDisplay = DisplayOf(watch, client->Pid(), 30s);
        ASSERT_NE(clientDisplay, 0u) << client->Err();
        ASSERT_TRUE(PlaceWindow(session, clientDisplay, DISPLAY_WIDTH + 40, 0));
        GoToMainMenu(session, clientDisplay);
        OpenPlayNow(session, clientDisplay);
        ASSERT_TRUE(PressMultiplayerUntil(session, clientDisplay, port, 2, awayX, awayY))
            << "the second copy did not join\n"
            << client->Err() << LogTail(b, 2000);
        ASSERT_TRUE(WaitForMatchClock(session, clientDisplay, 60s)) << "the second copy did not reach the match\n"
                                                                    << client->Err();
    }

    // Both leave the match and quit.
    void Part() {
        EXPECT_TRUE(LeaveMatch(session, hostDisplay, 30s)) << host->Err();
        EXPECT_TRUE(LeaveMatch(session, clientDisplay, 30s)) << client->Err();
        for (auto [game, display] : {std::pair{client.get(), clientDisplay}, std::pair{host.get(), hostDisplay}}) {
            EXPECT_EQ(session.Quit(*game, display, 60s), 0) << game->Err();
            EXPECT_EQ(game->Err(), "");
        }
    }

    const int awayX = DISPLAY_WIDTH + 20, awayY = DISPLAY_HEIGHT + 20;
    std::unique_ptr<GameProcess> host, client;
    unsigned long hostDisplay = 0, clientDisplay = 0;
};

TEST_F(LanMeet, EachMachineDrawsTheOtherAndAHitCountsOnBothScoreboards) {
    ASSERT_NO_FATAL_FAILURE(Meet());
    View hostView(session, hostDisplay), clientView(session, clientDisplay);

    // The second player rises on the stand ahead of the first, facing the same way: it sees
    // nothing of the host until it turns round.
    Frame hostSees, clientSees, away;
    ASSERT_TRUE(clientView.Grab(&away));
    KeepGrab(away, "meet_client_facing_away");
    EXPECT_LT(RedInView(away).pixels, 5) << "the joined player faces away from the host";
    // Each turns to face the other: the joined copy with the mouse, then the host with the
    // turn keys (a window in a match holds the pointer in its middle while it is over it, so
    // the pointer stays with the joined copy).
    const bool clientFaces = clientView.FaceTheOther(&clientSees, 180s);
    KeepGrab(clientSees, "meet_client_sees_the_host");
    ASSERT_TRUE(clientFaces) << "the joined copy does not draw the host: " << clientView.Turned(clientSees);
    const bool hostFaces = hostView.FaceTheOther(&hostSees, 180s, true);
    KeepGrab(hostSees, "meet_host_sees_the_other");
    ASSERT_TRUE(hostFaces) << "the host cannot face the other player: " << hostView.Turned(hostSees);
    const Red hostRed = RedInView(hostSees), clientRed = RedInView(clientSees);
    EXPECT_GE(hostRed.pixels, CHARACTER_RED);
    EXPECT_GE(clientRed.pixels, CHARACTER_RED);
    // Before any hit both rows read 0 for and 0 against.
    const Board hostBefore = ReadBoard(hostSees), clientBefore = ReadBoard(clientSees);
    const Cell zero = hostBefore.cells[0][0];
    for (const Board* board : {&hostBefore, &clientBefore})
        for (const auto& row : board->cells)
            for (const Cell& cell : row) ASSERT_TRUE(Alike(cell, zero)) << "a score before any hit is not 0";

    // The host fires at the other until the hit counts on its scoreboard, then it shows on the
    // other's too.
    Frame hostAfter, clientAfter;
    ASSERT_TRUE(watch.WaitFor(
        [&] {
            if (!session.HoldKey(hostDisplay, "space") || !hostView.Grab(&hostAfter)) return false;
            return OneHitCounted(ReadBoard(hostAfter), zero);
        },
        60s))
        << "no hit counted on the host's scoreboard\n"
        << host->Err();
    EXPECT_TRUE(watch.WaitFor(
        [&] { return clientView.Grab(&clientAfter) && OneHitCounted(ReadBoard(clientAfter), zero); }, 30s))
        << "the hit does not count on the other's scoreboard\n"
        << client->Err();
    KeepGrab(hostAfter, "meet_host_after_the_hit");
    KeepGrab(clientAfter, "meet_client_after_the_hit");
    Part();
}

TEST_F(LanMeet, AHitAtTheChestAndAtTheHipsCountsFromEachSideOnBothScoreboards) {
    ASSERT_NO_FATAL_FAILURE(Meet());
    View hostView(session, hostDisplay), clientView(session, clientDisplay);
    Frame hostFrame, clientFrame;
    ASSERT_TRUE(hostView.Grab(&hostFrame));
    const Cell zero = ReadBoard(hostFrame).cells[0][0];

    // The other player rises facing away from the host; then it turns with its turn key held
    // for a second (about a quarter turn), three times: the host sees its back, a side, its
    // front and the other side.
    struct Side {
        const char* name;
        double seconds;
    };
    const Side sides[] = {{"back", 0}, {"left side", 1.0}, {"front", 1.0}, {"right side", 1.0}};
    // The aiming mark's dot on the jersey: a third of the way down it (the chest) or just above
    // its lower edge (the hips; below it, in the middle, lies the gap between the legs).
    struct Height {
        const char* name;
        double down;
    };
    const Height heights[] = {{"chest", 0.35}, {"hips", 0.85}};
    for (const Side& side : sides)
        for (const Height& height : heights) {
            SCOPED_TRACE(std::string(height.name) + " from the " + side.name);
            // After a hit the other is hidden while it counts down, then rises where it can be seen.
            ASSERT_TRUE(watch.WaitFor(
                [&] { return hostView.Grab(&hostFrame) && RedInView(hostFrame).pixels >= CHARACTER_RED; }, 30s))
                << "the other player does not come back into the host's view";
            if (side.seconds > 0 && &height == &heights[0]) {
                ASSERT_TRUE(clientView.HoldTurn("Left", side.seconds)) << "the other player does not turn";
            }
            auto row = [&](const Frame& frame) {
                int top, bottom;
                JerseyRows(frame, top, bottom);
                return top < 0 ? -1 : int(std::lround(top + height.down * (bottom - top)));
            };
            std::string grab = std::string("meet_host_aims_") + height.name + "_" + side.name;
            std::replace(grab.begin(), grab.end(), ' ', '_');
            ASSERT_TRUE(hostView.Grab(&hostFrame));
            const Board before = ReadBoard(hostFrame);
            int fired = 0;
            const char* stuck = "";
            // Aimed afresh before each pellet (the other rises again after a hit, may still be
            // respawning, and a late frame may leave a turn short), one pellet at a time, until
            // the hit counts.
            ASSERT_TRUE(watch.WaitFor(
                [&] {
                    // Faced, pitched and centred on the jersey's middle at the aiming mark's row
                    // with the mouse, whose turn a slow frame does not change as it does a
                    // held key's (from the side the jersey is a few pixels across).
                    stuck = "facing";
                    if (!hostView.FaceTheOther(&hostFrame, 60s)) return false;
                    stuck = "pitching";
                    if (!hostView.PitchTo(row, &hostFrame, 20s)) return false;
                    stuck = "centring";
                    if (!hostView.CentreOnTheJersey(&hostFrame, 2, 20s)) return false;
                    stuck = "pitching after centring";
                    if (!hostView.PitchTo(row, &hostFrame, 20s)) return false;
                    stuck = "firing";
                    KeepGrab(hostFrame, grab);
                    ++fired;
                    if (!hostView.Fire()) return false;
                    // The pellet's flight and the hit's count take a few frames.
                    return watch.WaitFor(
                        [&] {
                            return hostView.Grab(&hostFrame) &&
                                   !Alike(ReadBoard(hostFrame).cells[0][0], before.cells[0][0]);
                        },
                        3s);
                },
                120s))
                << "no hit counted on the host's scoreboard after " << fired << " aimed shots (the last try ended in "
                << stuck << ": " << hostView.Turned(hostFrame) << "; its last view kept as "
                << KeptGrab(hostFrame, grab + "_failed") << ")\n"
                << host->Err();
            const Board hostBoard = ReadBoard(hostFrame);
            EXPECT_TRUE(watch.WaitFor(
                [&] {
                    if (!clientView.Grab(&clientFrame)) return false;
                    const Board board = ReadBoard(clientFrame);
                    return Alike(board.cells[0][0], hostBoard.cells[0][0]) &&
                           Alike(board.cells[1][1], hostBoard.cells[1][1]);
                },
                30s))
                << "the hit does not count on the other's scoreboard\n"
                << client->Err();
            EXPECT_TRUE(Alike(hostBoard.cells[0][1], zero) && Alike(hostBoard.cells[1][0], zero))
                << "only the host scores, only the other is hit";
        }
    KeepGrab(hostFrame, "meet_host_after_the_hits");
    Part();
}

}  // namespace
