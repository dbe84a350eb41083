// A private X server for the tests that show windows, and SDL's video on it.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/screen_capture.h"

// A private X server of one screen of `width` x `height`; stopped with the test.
class XServer {
public:
    explicit XServer(int width = 320, int height = 240) {
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        for (int n = 70 + getpid() % 200; n < 400 && pid < 0; ++n) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            char name[16];
            std::snprintf(name, sizeof(name), ":%d", n);
            display = name;
            pid = fork();
            if (pid == 0) {
                execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            // Ready once it answers, which can be a little after its socket appears; a
            // loaded machine can take seconds to bring the server up.
            uint8_t probe[3];
            for (int i = 0; i < 3000; ++i) {
                if (platform::CaptureRootArea(display.c_str(), 0, 0, 1, 1, probe, 3) != platform::CAPTURE_NO_DISPLAY)
                    return;
                int status;
                if (waitpid(pid, &status, WNOHANG) == pid) {
                    pid = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            pid = -1;
        }
    }
    ~XServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool Running() const { return pid > 0; }

    std::string display;
    pid_t pid = -1;
};

// Windows shown on a private X server: SDL's video set up again with its X11
// driver for the test, and put back to the headless driver after it.
class OnXServer {
public:
    explicit OnXServer(const XServer& server) {
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        setenv("DISPLAY", server.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    ~OnXServer() {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        unsetenv("DISPLAY");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
};
