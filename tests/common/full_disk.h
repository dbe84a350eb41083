// A disk that fills up: while the object lives, a write past `bytes` of a file fails with
// EFBIG, as on a full disk (the file-size limit, with SIGXFSZ ignored as every program of the
// game ignores it).
#pragma once
#include <sys/resource.h>

#include <csignal>

class FullDisk {
public:
    explicit FullDisk(rlim_t bytes);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved{};
    void (*previous)(int) = SIG_DFL;
};
