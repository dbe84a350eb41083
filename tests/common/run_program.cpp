/*
 * Starts programs without a shell and, for the two run calls, waits for the end and gathers exit
 * code, peak memory and output. Both calls lead to Run, which starts the child through
 * SpawnProgram with its output going to two files in a temporary folder. Run reads those files
 * only after its wait loop has ended. A limit of zero means waiting without end.
 */
#include "common/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "common/temp_dir.h"

extern char** environ;

pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir,
                   const std::vector<std::string>& env, const std::string& outPath, const std::string& errPath) {
    // Everything the new program gets is made here, before it exists: a process with
    // threads may not allocate between fork and exec (another thread can hold the
    // allocator's lock at the fork, in the child for ever), so the child only opens,
    // changes folder and execs, as posix_spawn does it.
    // This process's environment with the extra entries; a later entry of a name replaces
    // an earlier one, as putenv would.
    std::vector<std::string> environment;
    auto put = [&environment](const std::string& entry) {
        const size_t equals = entry.find('=');
        // The name keeps its equals sign so that only whole names match: "PATH=" does not match
        // "PATHS=/x". An entry without one gets it added for the search, so "A" replaces "A=1".
        const std::string name = equals == std::string::npos ? entry + "=" : entry.substr(0, equals + 1);
        for (std::string& e : environment)
            if (e.compare(0, name.size(), name) == 0) {
                e = entry;
                return;
            }
        environment.push_back(entry);
    };
    for (char** e = environ; *e; ++e) put(*e);
    for (const std::string& entry : env) put(entry);
    // These arrays point into the strings of environment, program and args, so environment must be
    // complete before they are filled: a later push_back could move its strings.
    std::vector<char*> envp, argv;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    // The actions run in this order in the child, so relative output paths are taken from the
    // caller's folder, but a relative program path from workingDir.
    bool ready =
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) == 0 &&
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) == 0 &&
        (workingDir.empty() || posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str()) == 0);
    pid_t pid = -1;
    // A failed spawn leaves pid unspecified, hence the reset to -1.
    if (ready && posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

namespace {

ProgramResult Run(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir,
                  const std::vector<std::string>& env, std::chrono::milliseconds limit) {
    ProgramResult result;
    // The folder goes when Run returns, so the output must be read into result before that.
    TempDir capture;
    const std::string outPath = capture.File("out"), errPath = capture.File("err");
    pid_t pid = SpawnProgram(program, args, workingDir, env, outPath, errPath);
    if (pid <= 0) {
        result.exitCode = 127;
        return result;
    }
    int status = 0;
    struct rusage usage {};
    bool killed = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Without a limit this blocks until the child ends; with one it returns 0 at once while
        // the child still runs.
        pid_t got = wait4(pid, &status, limit.count() > 0 ? WNOHANG : 0, &usage);
        if (got == pid) break;
        if (got < 0 && errno != EINTR) break;
        if (got == 0) {
            // After the kill the loop goes on, as the child must still be reaped. The deadline is
            // checked about every 20 ms, so a limit of 50 ms takes effect at roughly 60.
            if (!killed && std::chrono::steady_clock::now() >= deadline) {
                kill(pid, SIGKILL);
                killed = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    // Comes after the exit status so that -2 wins over it; death by another signal keeps the
    // default -1.
    if (killed) result.exitCode = -2;
    result.peakKiB = usage.ru_maxrss;
    result.out = ReadWholeFile(outPath);
    result.err = ReadWholeFile(errPath);
    return result;
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir, const std::vector<std::string>& env) {
    return Run(program, args, workingDir, env, std::chrono::milliseconds(0));
}

ProgramResult RunProgramFor(std::chrono::milliseconds limit, const std::string& program,
                            const std::vector<std::string>& args, const std::string& workingDir,
                            const std::vector<std::string>& env) {
    return Run(program, args, workingDir, env, limit);
}
