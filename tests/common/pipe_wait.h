// Work that a pipe may hold for ever (an open of a pipe nobody has the other end of), run
// with a time limit, so that the fault fails a test instead of hanging the suite.
#pragma once
#include <chrono>
#include <functional>
#include <string>

// Runs `work` on a thread of its own and waits up to `limit` for it. When the time is up,
// whatever waits in an open of the pipe at `pipe` is let go (its other ends are opened and
// closed again; a write into it then fails, SIGPIPE being ignored while this runs) and the
// work is waited for. Whether it ended within the limit.
bool EndsWithoutWaitingOnPipe(const std::string& pipe, const std::function<void()>& work,
                              std::chrono::milliseconds limit = std::chrono::seconds(20));
