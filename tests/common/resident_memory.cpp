/*
 * Scans the process's status file for the VmRSS line and turns its kilobytes into bytes, so 2048
 * gives 2097152.
 */
#include "common/resident_memory.h"

#include <cstdlib>
#include <fstream>
#include <string>

size_t ResidentBytesOf(pid_t pid) {
    std::ifstream status(pid == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return size_t(std::atol(line.c_str() + 6)) * 1024;
    return 0;
}
