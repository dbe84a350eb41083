/*
 * Reads facts about the machine and the running program from the kernel, the C library and CPUID,
 * and sets a few process-wide rules for memory and signals. A query that fails reports no error
 * but gives a default, such as zero or an empty string. The only state kept here is the substitute
 * system version and the console title, neither under a lock.
 */
#include "platform/system.h"

#include <malloc.h>
#include <signal.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "platform/clock.h"

namespace platform {

namespace {
bool os_version_given = false;
OsVersion given_os_version;
}  // namespace

void SetOsVersionForTesting(const OsVersion* version) {
    os_version_given = version != nullptr;
    // Copied, so the caller's version need not outlive the call.
    if (version) given_os_version = *version;
}

OsVersion GetOsVersion() {
    if (os_version_given) return given_os_version;
    OsVersion v;
    utsname u;
    if (uname(&u) != 0) return v;
    // Reading stops at the first text that does not fit, so "6.8.0-45-generic" gives 6, 8, 0. Two
    // numbers are enough; the build then stays 0.
    if (std::sscanf(u.release, "%d.%d.%d", &v.major, &v.minor, &v.build) >= 2) v.known = true;
    return v;
}

CpuArchitecture GetCpuArchitecture() {
#if defined(__x86_64__)
    return CpuArchitecture::X86_64;
#elif defined(__i386__)
    return CpuArchitecture::X86;
#elif defined(__aarch64__)
    return CpuArchitecture::Arm64;
#elif defined(__arm__)
    return CpuArchitecture::Arm;
#elif defined(__mips__)
    return CpuArchitecture::Mips;
#elif defined(__alpha__)
    return CpuArchitecture::Alpha;
#elif defined(__powerpc__) || defined(__powerpc64__)
    return CpuArchitecture::PowerPc;
#else
    return CpuArchitecture::Other;
#endif
}

int GetCpuFamily() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    // Bits 8 to 11 hold the base family; the extended family is not added, so the result never
    // exceeds 15.
    return int((a >> 8) & 0xF);
#else
    return 0;
#endif
}

bool CpuHasMmx() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned a, b, c, d;
    // __get_cpuid checks that leaf 1 exists, which stands in for the fault guard of a
    // processor without CPUID.
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    // Bit 23 of EDX in leaf 1 is the MMX flag.
    return (d >> 23) & 1;
#else
    return false;
#endif
}

void ReleaseFreedMemory() { malloc_trim(0); }

void FailWritesPastTheSizeLimit() { signal(SIGXFSZ, SIG_IGN); }

void MapLargeBlocksApart() {
    // The allocator's own starting size, kept fixed.
    constexpr int LARGE_BLOCK_BYTES = 128 * 1024;
    // Setting the threshold at all is what stops glibc from raising it, so the call matters even
    // with the default value.
    mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK_BYTES);
}

MemoryStatus GetMemoryStatus() {
    MemoryStatus m;
    struct sysinfo si;
    if (sysinfo(&si) != 0) return m;
    // The kernel counts in units of mem_unit bytes. Widening to 64 bits before multiplying keeps
    // totals of 4 GiB and more right on a 32-bit build.
    uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    m.totalPhysical = uint64_t(si.totalram) * unit;
    m.availablePhysical = uint64_t(si.freeram + si.bufferram) * unit;
    m.totalVirtual = uint64_t(si.totalram + si.totalswap) * unit;
    m.availableVirtual = uint64_t(si.freeram + si.bufferram + si.freeswap) * unit;
    return m;
}

uint32_t GetProcessId() { return uint32_t(getpid()); }

std::string GetModulePath() {
    char buffer[PATH_MAX];
    // readlink writes no ending zero, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    buffer[n] = 0;
    return buffer;
}

std::string GetModuleFolder() {
    std::string path = GetModulePath();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "./";
    // Keeps the slash: "/opt/app/run" gives "/opt/app/".
    return path.substr(0, slash + 1);
}

std::string GetComputerName() {
    char buffer[256] = {};
    // A name cut short may come without an ending zero; the last byte of the cleared buffer
    // supplies it.
    if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
    return buffer;
}

namespace {
std::string& ConsoleTitle() {
    static std::string title;
    return title;
}
}  // namespace

void SetConsoleTitle(const char* title) { ConsoleTitle() = title ? title : ""; }
std::string GetConsoleTitle() { return ConsoleTitle(); }

void Sleep(uint32_t milliseconds) {
    timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep stores the time left in ts, so the next turn
    // sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0) {}
    detail::TestClockSleep(milliseconds);
}

}  // namespace platform
