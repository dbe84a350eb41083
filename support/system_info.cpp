#include "support/system_info.h"

#include <cstdlib>
#include <cstring>

#include "platform/library.h"
#include "platform/system.h"
#include "support/app_window.h"

namespace {

// The command-line copy argv points into and the module path; library-owned for the run.
char* command_line_copy = nullptr;
char module_path[260];

// The build number that the DirectX probe reads again on platforms other than NT.
int32_t ReadPlatformBuild() { return platform::GetOsVersion().build; }

int32_t ProbeDirectX() {
    platform::Library ddraw = platform::LoadLibrary("DDRAW.DLL");
    if (!ddraw) return 0;
    int32_t level = 0;
    // Without a DirectDraw of our own the create entry is never found, so the probe stops
    // at its first step; the later steps need the DirectDraw objects themselves.
    if (platform::GetProcAddress(ddraw, "DirectDrawCreate")) level = 0x100;
    platform::FreeLibrary(ddraw);
    return level;
}

}  // namespace

SystemInfo::SystemInfo() {
    // This system runs on a protected-memory kernel; it reports itself in the NT row with
    // the kernel's version.
    platform::OsVersion v = platform::GetOsVersion();
    if (v.known) {
        platform = PLATFORM_WINNT;
        platformName = "WinNT";
        osVersion = int32_t(v.major * 256 + v.minor);
    }

    switch (platform::GetCpuArchitecture()) {
        case platform::CpuArchitecture::X86:
        case platform::CpuArchitecture::X86_64: {
            int family = platform::GetCpuFamily();
            cpuClass = family == 3 ? CPU_386 : family == 4 ? CPU_486 : family == 5 ? CPU_PENTIUM : CPU_OTHER;
            if ((cpuClass == CPU_PENTIUM || cpuClass == CPU_OTHER) && DetectMmx()) cpuClass = CPU_MMX;
            break;
        }
        case platform::CpuArchitecture::Mips: cpuClass = CPU_MIPS; break;
        case platform::CpuArchitecture::Alpha: cpuClass = CPU_ALPHA; break;
        case platform::CpuArchitecture::PowerPc: cpuClass = CPU_POWERPC; break;
        default: cpuClass = CPU_OTHER; break;
    }

    directXVersion = GetDirectXVersion(platform, osVersion);
}

SystemInfo::~SystemInfo() {
    DestroyUtilityWindows();
    std::free(argv);
    argv = nullptr;
    std::free(command_line_copy);
    command_line_copy = nullptr;
}

char** BuildArgv(SystemInfo* info, const char* commandLine) {
    if (!info) return nullptr;
    info->argc = 0;
    int count = 0;
    char* copy = nullptr;
    if (commandLine && *commandLine) {
        size_t len = std::strlen(commandLine);
        copy = static_cast<char*>(std::malloc(len + 1));
        if (!copy) return nullptr;
        std::memcpy(copy, commandLine, len + 1);
        // A step is a run of non-spaces followed by a run of spaces.
        for (const char* p = copy; *p;) {
            const char* q = p;
            while (*q && *q != ' ') ++q;
            while (*q == ' ') ++q;
            if (q == p) break;
            ++count;
            p = q;
        }
    }
    char** argv = static_cast<char**>(std::calloc(size_t(count) + 1, sizeof(char*)));
    if (!argv) {
        std::free(copy);
        return nullptr;
    }
    std::string path = platform::GetModulePath();
    if (path.empty()) {
        std::free(argv);
        std::free(copy);
        return nullptr;
    }
    std::strncpy(module_path, path.c_str(), sizeof module_path - 1);
    module_path[sizeof module_path - 1] = 0;
    argv[0] = module_path;
    std::free(command_line_copy);
    command_line_copy = copy;
    if (count == 0) {
        info->argc = 1;
        return argv;
    }
    char* p = copy;
    for (int i = 1; i <= count; ++i) {
        argv[i] = p;
        while (*p && *p != ' ') ++p;
        while (*p == ' ') ++p;
    }
    for (char* s = copy; *s; ++s)
        if (*s == ' ') *s = 0;
    info->argc = count + 1;
    return argv;
}

char* JoinCommandLine(int argc, char** argv) {
    size_t len = 1;
    for (int i = 1; i < argc; ++i) len += std::strlen(argv[i]) + 1;
    char* line = static_cast<char*>(std::malloc(len));
    if (!line) return nullptr;
    line[0] = 0;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) std::strcat(line, " ");
        std::strcat(line, argv[i]);
    }
    return line;
}

bool DetectMmx() { return platform::CpuHasMmx(); }

int32_t GetDirectXVersion(int32_t platform, int32_t osVersion) {
    if (platform == PLATFORM_WINNT) {
        if (osVersion < 0x400) return 0;
        if ((osVersion >> 8) == 4) {
            platform::Library dinput = platform::LoadLibrary("DINPUT.DLL");
            bool found = dinput && platform::GetProcAddress(dinput, "DirectInputCreateA");
            platform::FreeLibrary(dinput);
            return found ? 0x300 : 0x200;
        }
        return 0x501;
    }
    if ((ReadPlatformBuild() & 0xFFFF) >= 1354) return 0x501;
    return ProbeDirectX();
}

bool SetConsoleCaption(const char* text) {
    if (!text) return false;
    platform::SetConsoleTitle(text);
    return true;
}

void ShowLibraryVersionCaption() {
    RunUtilityMessagePump();
    platform::SetConsoleTitle("Kesto v1.10");
}

uint64_t GetTotalPhysicalMemory() { return platform::GetMemoryStatus().totalPhysical; }
uint64_t GetAvailablePhysicalMemory() { return platform::GetMemoryStatus().availablePhysical; }
uint64_t GetTotalVirtualMemory() { return platform::GetMemoryStatus().totalVirtual; }
uint64_t GetAvailableVirtualMemory() { return platform::GetMemoryStatus().availableVirtual; }

int LibraryRandom() {
    static uint32_t state = 0;
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
}

void StoreModuleHandle(SystemInfo* info) {
    if (!info) return;
    // The program's own handle: what the runtime loader gives for the main program.
    static int module_marker;
    info->hInstance = &module_marker;
}
