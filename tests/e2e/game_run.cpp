/*
 * Sets up a copy of the runtime folder, runs the game in it as a child process, and plays it
 * through X input and window grabs. GameProcess polls the child and keeps its exit code once
 * collected, which Wait and Quit then return. GameSession sends input through `input` and waits
 * through `watch`, pacing presses by the frames the game draws. The two functions at the end judge
 * grabbed frames by their colours.
 */
#include "e2e/game_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <thread>

#include "common/run_program.h"
#include "frontend/main_menu_screen.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// What a run leaves behind; never copied, so each copy starts as a fresh install.
bool LeftByARun(const fs::path& file) { return file.extension() == ".rec" || file.filename() == "dabber.log"; }

}  // namespace

GameCopy::GameCopy(const fs::path& parent, const std::string& name) : folder(parent / name) {
    fs::create_directories(folder);
    const fs::path run(TAVRINEL_RUN_DIR);
    for (const fs::directory_entry& e : fs::directory_iterator(run)) {
        if (LeftByARun(e.path())) continue;
        // Only top-level entries are filtered; a subfolder is copied whole.
        fs::copy(e.path(), folder / e.path().filename(), fs::copy_options::recursive);
    }
}

GameProcess::GameProcess(const GameCopy& copy, const XServer& server, const std::vector<std::string>& extraEnv) {
    const std::string program = copy.File("game"), out = capture.File("out"), err = capture.File("err");
    const std::string folder = copy.Folder().string();
    std::vector<std::string> env = {"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "LIBGL_ALWAYS_SOFTWARE=1",
                                    "SDL_AUDIODRIVER=dummy", "LP_NUM_THREADS=2"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    pid_t child = SpawnProgram(program, {}, folder, env, out, err);
    pid = child;
}

GameProcess::~GameProcess() {
    // Also false when the start failed, which keeps kill from getting a pid of -1: that would
    // signal every process the user may signal.
    if (!Running()) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool GameProcess::Running() {
    // An exitCode of -3 means not collected yet. Once waitpid has collected the child its pid may
    // be reused, so it is not waited for again.
    if (pid <= 0 || exitCode != -3) return false;
    int status;
    if (waitpid(pid, &status, WNOHANG) != pid) return true;
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

int GameProcess::Wait(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (Running()) {
        // A limit of 0 still collects a game that has already ended; one still running is killed
        // and reaped here, and later calls keep returning -2.
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            exitCode = -2;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exitCode;
}

namespace {

// The state letter of /proc/<pid>/stat ('T' when stopped); 0 when it cannot be read.
char ProcessState(int pid) {
    const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    // The program's name stands in parentheses and may itself hold spaces or a ')', so the last
    // ')' is sought. In "12 (game) S" it is at 8 and the state at 10.
    const size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() ? stat[name + 2] : 0;
}

}  // namespace

bool GameProcess::Stop() {
    if (!Running() || kill(pid, SIGSTOP) != 0) return false;
    const auto end = std::chrono::steady_clock::now() + 10s;
    // kill returns once the signal is sent, which can be before the process has stopped.
    while (ProcessState(pid) != 'T') {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool GameProcess::Continue() { return pid > 0 && kill(pid, SIGCONT) == 0; }

unsigned long GameSession::WaitForSplash(std::chrono::milliseconds limit) {
    unsigned long window = 0;
    watch.WaitFor([&] { return (window = watch.FindMapped(GAME_WINDOW_CLASS, SPLASH_WIDTH, SPLASH_HEIGHT)) != 0; },
                  limit);
    return window;
}

unsigned long GameSession::WaitForDisplay(std::chrono::milliseconds limit) {
    unsigned long window = 0;
    watch.WaitFor([&] { return (window = watch.FindMapped(GAME_WINDOW_CLASS, DISPLAY_WIDTH, DISPLAY_HEIGHT)) != 0; },
                  limit);
    return window;
}

bool GameSession::Surrender(const std::vector<GameProcess*>& games, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool running = false;
        // Running comes first so that it is called for each game, collecting those that have
        // ended; the other order would skip it after the first one still running.
        for (GameProcess* game : games) running = game->Running() || running;
        if (!running) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        for (const XWindowInfo& w : watch.Windows())
            if (w.mapped && w.resClass == GAME_WINDOW_CLASS && w.width == DISPLAY_WIDTH && w.height == DISPLAY_HEIGHT &&
                input.MoveTo(watch, w.id, 585, 40))
                // Held for a few frames: the screens read the button once a frame.
                input.XDoTool({"mousedown", "1", "sleep", "0.2", "mouseup", "1"});
        // Waiting through the watch keeps its view of the windows current.
        watch.WaitFor([] { return false; }, std::chrono::milliseconds(700));
    }
}

bool GameSession::Hold(unsigned long display, const std::vector<std::string>& down,
                       const std::vector<std::string>& up) {
    // A window that draws nothing meanwhile (still loading, or a window of another program)
    // gets its release after a fifth of a second or the bound, as a player's press.
    constexpr auto LIMIT = 20s;
    // Taken before the press, so the fifth of a second includes the time the frames took: after
    // 150 ms about 50 ms are slept, after 400 ms none.
    const auto start = std::chrono::steady_clock::now();
    if (!input.XDoTool(down)) return false;
    watch.WaitForFrames(display, PRESS_FRAMES, LIMIT);
    std::this_thread::sleep_until(start + 200ms);
    if (!input.XDoTool(up)) return false;
    // Without frames drawn with the button or key up, a following press could look like one long
    // hold. The result is not checked: true means the input was sent, not that frames came.
    watch.WaitForFrames(display, PRESS_FRAMES, LIMIT);
    return true;
}

bool GameSession::PressAt(unsigned long display, int gameX, int gameY) {
    return input.MoveTo(watch, display, gameX, gameY) && Hold(display, {"mousedown", "1"}, {"mouseup", "1"});
}

bool GameSession::HoldKey(unsigned long display, const std::string& key) {
    // The focus is set before the key goes down, as X sends keys to the focused window.
    return Hold(display, {"windowfocus", std::to_string(display), "keydown", key}, {"keyup", key});
}

bool GameSession::PressHotSpot(unsigned long display, const HitRect& hit) {
    if (hit.right < hit.left || hit.bottom < hit.top || hit.left < 0 || hit.top < 0) return false;
    // Fractions are dropped: edges 10 and 21 give 15.
    return PressAt(display, int((hit.left + hit.right) / 2), int((hit.top + hit.bottom) / 2));
}

int GameSession::Quit(GameProcess& game, unsigned long display, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    HoldKey(display, "Escape");
    while (game.Running()) {
        // Gives -2 after killing the game, or its own code if it ended just before.
        if (std::chrono::steady_clock::now() > end) return game.Wait(0ms);
        PressAt(display, SURRENDER_ICON_X, SURRENDER_ICON_Y);
        watch.WaitFor([&] { return !game.Running(); }, 300ms);
    }
    return game.Wait(0ms);
}

unsigned long GameSession::TopDisplay() {
    // Listed from the bottom up, hence the walk from the back.
    std::vector<unsigned long> stack = watch.MappedStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        for (const XWindowInfo& w : watch.Windows())
            if (w.id == *it && w.width == DISPLAY_WIDTH && w.height == DISPLAY_HEIGHT) return w.id;
    return 0;
}

bool GameSession::WaitForSteadyFrame(unsigned long window, std::chrono::milliseconds limit, Frame* frame) {
    auto end = std::chrono::steady_clock::now() + limit;
    Frame last;
    bool have = false;
    for (;;) {
        if (!Grab(window, frame)) return false;
        // An unpainted window is steady too, so a frame of one colour does not count. `have` keeps
        // the first grab from being compared with an empty one.
        if (have && frame->bgr == last.bgr && DrawnShare(*frame) > 0) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        last = *frame;
        have = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

double DrawnShare(const Frame& frame, int tolerance) {
    const size_t pixels = size_t(frame.width) * size_t(frame.height);
    // An empty frame would leave no colour to pick below and divide by zero.
    if (pixels == 0) return 0;
    // The colour most pixels have (in steps of 8 per channel) is what nothing was drawn on.
    std::map<uint32_t, size_t> counts;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = frame.bgr.data() + i * 3;
        // Five bits per channel make the key: blue 10, green 20, red 30 become 1, 2, 3, so 1 << 10
        // | 2 << 5 | 3 = 1091.
        ++counts[uint32_t(p[0] >> 3) << 10 | uint32_t(p[1] >> 3) << 5 | uint32_t(p[2] >> 3)];
    }
    uint32_t ground =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    // Each channel goes back to the middle of its step: 1, 2, 3 give 12, 20, 28, within the
    // default tolerance of the original 10, 20, 30.
    const int gb = int(ground >> 10 & 31) * 8 + 4, gg = int(ground >> 5 & 31) * 8 + 4, gr = int(ground & 31) * 8 + 4;
    size_t drawn = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = frame.bgr.data() + i * 3;
        // One channel beyond the tolerance is enough; a difference equal to it is still ground.
        if (std::abs(p[0] - gb) > tolerance || std::abs(p[1] - gg) > tolerance || std::abs(p[2] - gr) > tolerance)
            ++drawn;
    }
    return double(drawn) / double(pixels);
}

bool SomethingDrawnAt(const Frame& frame, int x, int y, int radius) {
    // A box reaching over an edge counts as nothing drawn, which also keeps At inside the frame: x
    // = 2 with radius 4 would start at -2.
    if (x - radius < 0 || y - radius < 0 || x + radius >= frame.width || y + radius >= frame.height) return false;
    // The box's top left pixel is the reference, so a picture that fills the whole box with one
    // colour gives false.
    const uint8_t* first = frame.At(x - radius, y - radius);
    for (int yy = y - radius; yy <= y + radius; ++yy)
        for (int xx = x - radius; xx <= x + radius; ++xx) {
            const uint8_t* p = frame.At(xx, yy);
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(p[c]) - int(first[c])) > 24) return true;
        }
    return false;
}
