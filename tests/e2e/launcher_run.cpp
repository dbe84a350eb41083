/*
 * Runs the launcher as a child process tracked by `pid`: Start sets it, Wait clears it once the
 * child is reaped, and the destructor kills and reaps a child that is still held.
 */
#include "e2e/launcher_run.h"

#include <signal.h>
#include <sys/wait.h>

#include "common/run_program.h"

LauncherOnScreen::~LauncherOnScreen() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait ends without the launcher's help and leaves
    // no zombie.
    waitpid(pid, nullptr, 0);
}

bool LauncherOnScreen::Start(const std::string& page) {
    if (!server.Running()) return false;
    WriteWholeFile(dir.File("launcher.ini"), page);
    pid = SpawnProgram(std::string(TAVRINEL_RUN_DIR) + "/launcher", {}, dir.path().string(),
                       {"DISPLAY=" + server.Display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                        "TAVRINEL_REGISTRY=" + dir.File("registry.reg")},
                       dir.File("out"), dir.File("err"));
    return pid > 0;
}

unsigned long LauncherOnScreen::WaitForWindow(std::chrono::milliseconds limit) {
    unsigned long window = 0;
    watch.WaitFor(
        [&] {
            return (window = watch.FindMapped(LAUNCHER_WINDOW_CLASS, LAUNCHER_PAGE_WIDTH, LAUNCHER_PAGE_HEIGHT)) != 0;
        },
        limit);
    return window;
}

int LauncherOnScreen::Wait(std::chrono::milliseconds limit) {
    int status = 0;
    if (pid <= 0) return -2;
    // WNOHANG makes each poll return at once, so a launcher that keeps running cannot hold the
    // test past the limit.
    if (!watch.WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit)) return -2;
    // Once reaped, the number may go to another process, which the destructor would otherwise
    // kill; a second Wait gives -2.
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
