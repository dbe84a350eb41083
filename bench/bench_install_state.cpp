// The launcher reads its installation state before every window message: six values of one
// registry key, each through its own open. With a registry file of about a megabyte (the
// installation's key among some thousands of others), the six reads when the file is
// unchanged, against the baseline of the same reads after each change of the file (its time
// set anew, so its values are parsed again). The ratio is printed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/registry.h"

namespace {

std::string registry_path;

void MakeRegistry() {
    std::string text = "REGEDIT4\n\n";
    for (int i = 0; text.size() < platform::REGISTRY_FILE_MAX_BYTES - 4096; ++i)
        text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other" + std::to_string(i) +
                "]\n\"installed\"=dword:00000001\n\"location\"=\"/opt/other/program/folder\"\n\n";
    text +=
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavrinel]\n\"installed\"=dword:00000001\n\"location\"=\"/opt/t\"\n"
        "\"executable\"=\"/opt/t/game\"\n\"parameters\"=\"\"\n\"uninstall\"=\"/opt/t/uninstall\"\n"
        "\"uninstall_parameters\"=\"\"\n";
    std::ofstream(registry_path, std::ios::binary) << text;
}

// The six reads of the installation state; the number of values found.
int ReadInstallState() {
    int found = 0;
    for (const char* name :
         {"installed", "location", "executable", "parameters", "uninstall", "uninstall_parameters"}) {
        platform::RegistryKey key = platform::OpenRegistryKey("SOFTWARE\\Tavrinel");
        if (!key) continue;
        uint8_t data[256];
        uint32_t type = 0, size = sizeof data;
        found += platform::QueryRegistryValue(key, name, &type, data, &size) == platform::REGISTRY_OK;
        platform::CloseRegistryKey(key);
    }
    return found;
}

void BM_ChangedEachTime(benchmark::State& state) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
    for (auto _ : state) {
        ++times[1].tv_sec;
        utimensat(AT_FDCWD, registry_path.c_str(), times, 0);
        if (ReadInstallState() != 6) state.SkipWithError("the installation's values were not found");
    }
}

void BM_Unchanged(benchmark::State& state) {
    for (auto _ : state)
        if (ReadInstallState() != 6) state.SkipWithError("the installation's values were not found");
}

}  // namespace

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-install-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    registry_path = pattern + "/registry.reg";
    setenv("TAVRINEL_REGISTRY", registry_path.c_str(), 1);
    MakeRegistry();
    std::printf("registry: %.2f MB\n", double(std::filesystem::file_size(registry_path)) / 1e6);

    benchmark::RegisterBenchmark("BM_ChangedEachTime", BM_ChangedEachTime)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Unchanged", BM_Unchanged)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.times.count("BM_ChangedEachTime") && reporter.times.count("BM_Unchanged") &&
        reporter.times["BM_ChangedEachTime"] > 0)
        std::printf("unchanged / changed each time: %.3fx (goal: well below 1.00x)\n",
                    reporter.times["BM_Unchanged"] / reporter.times["BM_ChangedEachTime"]);
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return 0;
}
