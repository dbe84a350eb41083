/*
 * Starts a program as a child process with its output going to files in a temporary directory,
 * which the test polls while the child runs. pid ties the methods together: it is positive until
 * Wait has collected the child, then -1, and the destructor kills and collects a child that is
 * left.
 */
#include "hostile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <thread>

#include "common/loopback_port.h"
#include "common/run_program.h"

namespace hostile {

using Ms = std::chrono::milliseconds;

int Since(Clock::time_point start) { return int(std::chrono::duration_cast<Ms>(Clock::now() - start).count()); }

uint16_t FreeDiscoveryPort() { return FreeLoopbackPort(); }

Running::Running(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::string& workingDir)
    : pid(SpawnProgram(program, args, workingDir.empty() ? dir.path().string() : workingDir, env, dir.File("out"),
                       dir.File("err"))) {
    // dir is declared before pid and so exists when the spawn uses it for the output files.
    EXPECT_GT(pid, 0);
}

Running::~Running() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        Wait(5000);
    }
}

std::string Running::Out() const { return ReadWholeFile(dir.File("out")); }

std::string Running::Line(const std::string& prefix, int ms) {
    auto start = Clock::now();
    do {
        std::istringstream lines(Out());
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind(prefix, 0) == 0) return line;
        std::this_thread::sleep_for(Ms(10));
    } while (Since(start) < ms);
    // The failure is recorded without stopping the test, with all output so far to explain it.
    ADD_FAILURE() << "no line " << prefix << " in: " << Out() << ReadWholeFile(dir.File("err"));
    return "";
}

long Running::Number(const std::string& prefix, int ms) {
    std::string line = Line(prefix, ms);
    return line.empty() ? -1 : std::atol(line.c_str() + prefix.size());
}

bool Running::Wait(int ms) {
    auto start = Clock::now();
    while (pid > 0) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        // An error other than an interruption also counts as gone. Clearing pid keeps a later kill
        // from hitting a process that has been given the same number.
        if (done == pid || (done < 0 && errno != EINTR)) {
            pid = -1;
            return true;
        }
        if (Since(start) >= ms) return false;
        std::this_thread::sleep_for(Ms(5));
    }
    return true;
}

Running Hostile(const std::vector<std::string>& args, int addresses) {
    std::string local = "TAVRINEL_LAN_LOCAL=" + LoopbackAddress(addresses);
    return Running(TAVRINEL_LAN_HOSTILE, args, {addresses > 1 ? local + "+" : local});
}

void Running::Kill() {
    if (pid > 0) kill(pid, SIGKILL);
}

}  // namespace hostile
