// The launcher program as a player starts it: in a folder of its own with the page the test
// writes, on a private X server, its window found by the watch.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>

#include "common/temp_dir.h"
#include "e2e/x_session.h"

// The launcher's window on the screen: its class and the page's size.
constexpr const char* LAUNCHER_WINDOW_CLASS = "launcher";
constexpr int LAUNCHER_PAGE_WIDTH = 640, LAUNCHER_PAGE_HEIGHT = 480;

class LauncherOnScreen {
public:
    LauncherOnScreen() : watch(server), input(server) {}
    // A run still going is killed.
    ~LauncherOnScreen();
    LauncherOnScreen(const LauncherOnScreen&) = delete;
    LauncherOnScreen& operator=(const LauncherOnScreen&) = delete;

    // Writes `page` as launcher.ini and starts the launcher there, its registry file in the
    // folder; false when it did not start.
    bool Start(const std::string& page);
    // Its mapped 640 x 480 window (0 when none came within the time).
    unsigned long WaitForWindow(std::chrono::milliseconds limit);
    // Its exit code once it ends within the time (-1 for a signal, -2 when still running).
    int Wait(std::chrono::milliseconds limit);
    std::string Err() const { return ReadWholeFile(dir.File("err")); }

    XServer server;
    XWatch watch;
    XDriver input;
    TempDir dir;
    pid_t pid = -1;
};
