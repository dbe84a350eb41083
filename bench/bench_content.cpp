// Making the whole runtime folder's content: on every core, against the same build on one
// core as the baseline. The goal is the whole folder within a minute on eight cores.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Runs the content builder into a fresh folder; false when it does not succeed.
bool BuildContent(unsigned threads) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tavrinel-bench-content-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::vector<std::string> args = {TAVRINEL_CONTENT_TOOL, folder.string(), "--threads", std::to_string(threads)};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    std::filesystem::remove_all(folder);
    return rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ContentAllCores(benchmark::State& state) {
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (auto _ : state)
        if (!BuildContent(threads)) state.SkipWithError("the content builder failed");
    state.counters["threads"] = threads;
}

void BM_ContentOneCoreBaseline(benchmark::State& state) {
    for (auto _ : state)
        if (!BuildContent(1)) state.SkipWithError("the content builder failed");
}

}  // namespace

BENCHMARK(BM_ContentOneCoreBaseline)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ContentAllCores)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
