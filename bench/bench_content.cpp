// Making the whole runtime folder's content: on every core, against the same build on one
// core as the baseline. The goal is the whole folder within a minute on eight cores.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <thread>

#include "common/run_program.h"
#include "common/temp_dir.h"

namespace {

// Runs the content builder into a fresh folder; false when it does not succeed.
bool BuildContent(unsigned threads) {
    TempDir folder;
    ProgramResult r = RunProgram(TAVRINEL_CONTENT_TOOL, {folder.path().string(), "--threads", std::to_string(threads)},
                                 folder.path().string());
    return r.exitCode == 0;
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
