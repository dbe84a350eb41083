#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>

extern char** environ;

namespace platform {

namespace {

ProgramStarter starter_override = nullptr;

std::vector<pid_t>& Children() {
    static std::vector<pid_t> children;
    return children;
}

int32_t SpawnProgram(const std::vector<std::string>& argv, const std::string& folder) {
    if (argv.empty() || argv[0].empty()) return 0;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return 0;
    if (!folder.empty() && posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    // The started program begins with the file-size signal's default action, whatever this
    // one does with it.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    // A handled signal returns to its default across exec by itself, but an ignored one stays
    // ignored, so the default has to be asked for.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args;
    // The pointers borrow the strings in argv, which outlive the spawn call; the list must end
    // with a null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    bool search = argv[0].find('/') == std::string::npos;
    int result = search ? posix_spawnp(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ)
                        : posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) return 0;
    Children().push_back(pid);
    return int32_t(pid);
}

// The regular-file test matters because a directory with search permission also passes access with
// X_OK.
bool IsExecutableFile(const std::filesystem::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

// Quotes toggle grouping without ending the argument, so "a b"c gives the single argument a bc.
// inArgument is kept apart from current so that an empty pair of quotes still yields an argument.
// A quote left open takes the rest of the text into the last argument.
std::vector<std::string> SplitArguments(std::string_view parameters) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false, quoted = false;
    for (size_t i = 0; i < parameters.size(); ++i) {
        char c = parameters[i];
        if (c == '\\' && i + 1 < parameters.size() && parameters[i + 1] == '"') {
            current.push_back('"');
            inArgument = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t' || c == '\n' || c == '\r') && !quoted) {
            if (inArgument) args.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    if (inArgument) args.push_back(current);
    return args;
}

int32_t StartProgram(const std::vector<std::string>& argv, const std::string& folder) {
    ReapChildren();
    if (starter_override) return starter_override(argv, folder);
    return SpawnProgram(argv, folder);
}

int32_t ReapChildren() {
    auto& children = Children();
    std::erase_if(children, [](pid_t pid) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, so its id is dropped too;
        // otherwise it would be counted as running for good.
        return done == pid || (done < 0 && errno == ECHILD);
    });
    return int32_t(children.size());
}

int32_t WaitForChild(int32_t child, uint32_t timeoutMs) {
    auto& children = Children();
    auto it = std::find(children.begin(), children.end(), pid_t(child));
    if (it == children.end()) return -1;
    // Polls every 2 ms and counts the pauses rather than reading a clock, so the wait can run
    // somewhat over. With timeoutMs = 5 it looks at 0, 2, 4 and 6 and then gives up; with 0 it
    // looks once. A child that outlasts the wait stays listed and can be waited for again.
    for (uint32_t waited = 0;; waited += 2) {
        int status = 0;
        pid_t done = waitpid(pid_t(child), &status, WNOHANG);
        if (done == pid_t(child)) {
            children.erase(std::find(children.begin(), children.end(), pid_t(child)));
            // A child ended by a signal has no exit code and gives -1, the same as a timeout or an
            // unknown id.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (done < 0 || waited >= timeoutMs) return -1;
        timespec pause{0, 2 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

bool ShellOpen(const char* file, const char* parameters, const char* folder) {
    if (!file || !*file) return false;
    std::error_code error;
    // Made absolute before anything starts, so the folder given to the child cannot change which
    // file is run.
    std::filesystem::path path = std::filesystem::absolute(file, error);
    if (error) return false;
    if (IsExecutableFile(path)) {
        std::vector<std::string> argv{path.string()};
        for (std::string& a : SplitArguments(parameters ? parameters : "")) argv.push_back(std::move(a));
        return StartProgram(argv, folder ? folder : "") != 0;
    }
    // Documents and addresses go to the desktop's opener; a name that is neither fails as
    // the shell's open of a missing file does.
    std::string name = file;
    bool address = name.find("://") != std::string::npos;
    if (!address && !std::filesystem::exists(path, error)) return false;
    // An address is passed as it was given, since the absolute path made from it would be
    // meaningless. True means that the opener started, not that it could open the document.
    return StartProgram({"xdg-open", address ? name : path.string()}, "") != 0;
}

void SetProgramStarter(ProgramStarter starter) { starter_override = starter; }

}  // namespace platform
