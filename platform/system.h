// System information and small services.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

struct OsVersion {
    bool known = false;
    int major = 0;
    int minor = 0;
    int build = 0;
};
OsVersion GetOsVersion();
// Tests give the kernel version here instead of the machine's (null returns to it), so
// what depends on it does not depend on the machine the tests run on.
void SetOsVersionForTesting(const OsVersion* version);

enum class CpuArchitecture { X86, X86_64, Arm, Arm64, Mips, Alpha, PowerPc, Other };
CpuArchitecture GetCpuArchitecture();
// The x86 family number from CPUID (3, 4, 5, 6, 15 ...), 0 when unknown.
int GetCpuFamily();
bool CpuHasMmx();

struct MemoryStatus {
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint64_t totalVirtual = 0;
    uint64_t availableVirtual = 0;
};
MemoryStatus GetMemoryStatus();
// Hands the allocator's freed memory back to the system. A match frees a whole level's
// textures and buffers at its end; without this the allocator keeps most of it resident, so
// match after match the program's resident size creeps upwards.
void ReleaseFreedMemory();
// Gives every large block (a level's textures and buffers) pages of its own that go back to
// the system as soon as it is freed. Left to itself the allocator raises that size after the
// first such block is freed, and later levels then come out of the shared heap, where the
// small blocks made among them during a match hold the pages of a freed level resident.
// Called once at start-up.
void MapLargeBlocksApart();

// From now on a write past the file-size limit (RLIMIT_FSIZE) fails with EFBIG, as on a full
// disk, where the writers keep the previous file, instead of ending the program with
// SIGXFSZ. Every program calls it first thing; programs it starts begin with the default.
void FailWritesPastTheSizeLimit();

uint32_t GetProcessId();
// Full path of the running program; empty when it cannot be read.
std::string GetModulePath();
// Folder of the running program, with a trailing '/'.
std::string GetModuleFolder();
std::string GetComputerName();

// The console title is kept for whoever asks; nothing shows it.
void SetConsoleTitle(const char* title);
std::string GetConsoleTitle();

void Sleep(uint32_t milliseconds);

}  // namespace platform
