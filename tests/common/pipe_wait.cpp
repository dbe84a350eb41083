#include "common/pipe_wait.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <thread>

bool EndsWithoutWaitingOnPipe(const std::string& pipe, const std::function<void()>& work,
                              std::chrono::milliseconds limit) {
    auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    std::thread worker([&] {
        work();
        ended.set_value();
    });
    const bool inTime = done.wait_for(limit) == std::future_status::ready;
    if (!inTime) {
        // A writer held in the open is let go by a reader, a reader by a writer.
        for (int mode : {O_RDONLY, O_WRONLY}) {
            int end = ::open(pipe.c_str(), mode | O_NONBLOCK);
            if (end >= 0) ::close(end);
        }
    }
    worker.join();
    std::signal(SIGPIPE, previous);
    return inTime;
}
