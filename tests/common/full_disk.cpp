/*
 * Lowers only the soft file-size limit, leaving the hard one, so the destructor may raise it back.
 */
#include "common/full_disk.h"

#include <gtest/gtest.h>

FullDisk::FullDisk(rlim_t bytes) {
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
}

FullDisk::~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
}
