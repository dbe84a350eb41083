// The record the program's entry fills once: platform, processor class, DirectX level and
// the command line split into arguments.
#pragma once
#include <cstdint>

enum Platform : int32_t {
    PLATFORM_UNKNOWN = 0,
    PLATFORM_WIN32S = 2,
    PLATFORM_WIN32 = 3,
    PLATFORM_WINNT = 4,
};

enum CpuClass : int32_t {
    CPU_386 = 0,
    CPU_486 = 1,
    CPU_PENTIUM = 2,
    CPU_MMX = 3,
    CPU_ALPHA = 4,
    CPU_POWERPC = 5,
    CPU_MIPS = 6,
    CPU_OTHER = 7,
};

using InstanceHandle = void*;

struct SystemInfo {
    SystemInfo();
    ~SystemInfo();
    SystemInfo(const SystemInfo&) = delete;
    SystemInfo& operator=(const SystemInfo&) = delete;

    int32_t argc = 0;
    char** argv = nullptr;
    InstanceHandle hInstance = nullptr;
    int32_t platform = PLATFORM_UNKNOWN;
    int32_t cpuClass = CPU_OTHER;
    int32_t directXVersion = 0;
    const char* platformName = nullptr;
    int32_t osVersion = 0;
};

// Splits the command line at spaces (quotes and tabs mean nothing); argv[0] is the
// program's path. Stores argc in the record; null when memory or the module name is
// missing. The array belongs to the record from then on.
char** BuildArgv(SystemInfo* info, const char* commandLine);
// Joins a process's arguments into the single command line the system splits again.
char* JoinCommandLine(int argc, char** argv);

bool DetectMmx();
int32_t GetDirectXVersion(int32_t platform, int32_t osVersion);
bool SetConsoleCaption(const char* text);
void ShowLibraryVersionCaption();
uint64_t GetTotalPhysicalMemory();
uint64_t GetAvailablePhysicalMemory();
uint64_t GetTotalVirtualMemory();
uint64_t GetAvailableVirtualMemory();
int LibraryRandom();
void StoreModuleHandle(SystemInfo* info);
