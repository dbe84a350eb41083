#include "support/archive_workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr unsigned MAX_WORKERS = 8;  // the caller included

struct PartJob {
    void (*work)(void*, size_t) = nullptr;
    void* context = nullptr;
    size_t parts = 0;
    std::atomic<size_t> next{0};
};

void RunParts(PartJob& job) {
    for (;;) {
        size_t part = job.next.fetch_add(1, std::memory_order_relaxed);
        if (part >= job.parts) return;
        job.work(job.context, part);
    }
}

class WorkerPool {
public:
    WorkerPool() {
        unsigned wanted = std::min(std::max(std::thread::hardware_concurrency(), 1u), MAX_WORKERS) - 1;
        try {
            for (unsigned i = 0; i < wanted; ++i) threads.emplace_back([this] { Serve(); });
        } catch (const std::system_error&) {
            // Fewer helpers than wanted; the caller does what they would have done.
        }
    }

    ~WorkerPool() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& t : threads) t.join();
    }

    void Run(size_t parts, void (*work)(void*, size_t), void* context) {
        std::lock_guard<std::mutex> turn(callMutex);
        PartJob job;
        job.work = work;
        job.context = context;
        job.parts = parts;
        if (!threads.empty() && parts > 1) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                current = &job;
                ++generation;
            }
            // Only as many helpers as there are parts besides the caller's first one: every
            // wake-up is a switch into the kernel, and a crowd would only queue on the lock.
            size_t helpers = std::min(parts - 1, threads.size());
            if (helpers == threads.size())
                wake.notify_all();
            else
                for (size_t i = 0; i < helpers; ++i) wake.notify_one();
        }
        RunParts(job);
        // A helper takes the job and counts itself busy under the lock; once the job is
        // withdrawn and no helper is busy, nothing refers to it any more.
        std::unique_lock<std::mutex> lock(mutex);
        current = nullptr;
        idle.wait(lock, [this] { return busy == 0; });
    }

    unsigned Count() const { return unsigned(threads.size()) + 1; }

private:
    void Serve() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || generation != seen; });
            if (stop) return;
            seen = generation;
            PartJob* job = current;
            if (!job) continue;
            ++busy;
            lock.unlock();
            RunParts(*job);
            lock.lock();
            if (--busy == 0) idle.notify_all();
        }
    }

    std::mutex callMutex;  // one job at a time
    std::mutex mutex;      // guards everything below
    std::condition_variable wake, idle;
    PartJob* current = nullptr;
    uint64_t generation = 0;
    int busy = 0;
    bool stop = false;
    std::vector<std::thread> threads;
};

WorkerPool& Pool() {
    static WorkerPool pool;
    return pool;
}

}  // namespace

void RunArchiveParts(size_t parts, void (*work)(void* context, size_t part), void* context) {
    if (parts == 0 || !work) return;
    if (parts == 1) {
        work(context, 0);
        return;
    }
    Pool().Run(parts, work, context);
}

unsigned ArchiveWorkerCount() { return Pool().Count(); }
