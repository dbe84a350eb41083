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
