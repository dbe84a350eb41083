#include "support/archive_workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr unsigned MAX_WORKERS = 8;  // the caller included

// Where a part taken by a helper stands.
enum PartState : uint8_t {
    PART_OPEN,     // nobody has started on it
    PART_COPYING,  // its helper is copying it out of the member
    PART_COPIED,   // its helper works on its copy; the caller may take it over
    PART_PUTTING,  // its helper is putting the result back
    PART_DONE,     // finished in the member, by whoever
};

struct Run {
    std::shared_ptr<ArchivePartJob> job;
    size_t parts = 0;
    std::atomic<size_t> next{0};
    std::unique_ptr<std::atomic<uint8_t>[]> states;

    uint32_t Offset(size_t part) const { return uint32_t(part) * ARCHIVE_PART_SIZE; }
    uint32_t Size(size_t part) const { return std::min(ARCHIVE_PART_SIZE, job->length - Offset(part)); }
};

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
            stop.store(true);
        }
        wake.notify_all();
        for (std::thread& t : threads) t.join();
    }

    void RunJob(const std::shared_ptr<ArchivePartJob>& job) {
        std::lock_guard<std::mutex> turn(callMutex);
        auto run = std::make_shared<Run>();
        run->job = job;
        run->parts = (size_t(job->length) + ARCHIVE_PART_SIZE - 1) / ARCHIVE_PART_SIZE;
        run->states.reset(new std::atomic<uint8_t>[run->parts]);
        for (size_t i = 0; i < run->parts; ++i) run->states[i].store(PART_OPEN, std::memory_order_relaxed);
        if (!threads.empty() && run->parts > 1) {
            // Not under the helpers' lock: a caller that had to wait for it while a helper is
            // still waking up would be put to sleep, and on a busy machine it may sleep long.
            // A helper that misses this wake-up between its check and its sleep only leaves
            // its parts to the caller.
            Publish(run);
            generation.fetch_add(1, std::memory_order_release);
            wake.notify_all();
        }
        // The caller's own parts, in place.
        for (size_t part; (part = run->next.fetch_add(1, std::memory_order_relaxed)) < run->parts;) {
            job->Work(job->bytes + run->Offset(part), run->Offset(part), run->Size(part));
            run->states[part].store(PART_DONE, std::memory_order_relaxed);
        }
        // The helpers' parts: wait only while a helper copies a part out or puts it back; a
        // part its helper has not started, or is still working on a copy of, the caller takes.
        unsigned spins = 0;
        for (size_t part = 0; part < run->parts; ++part) {
            for (;;) {
                uint8_t state = run->states[part].load(std::memory_order_acquire);
                if (state == PART_DONE) break;
                if ((state == PART_OPEN || state == PART_COPIED) &&
                    run->states[part].compare_exchange_strong(state, PART_DONE, std::memory_order_acq_rel)) {
                    job->Work(job->bytes + run->Offset(part), run->Offset(part), run->Size(part));
                    break;
                }
                // The window is a 16 KiB copy: spin through it, and give the processor up
                // only when the helper has been stopped inside it.
                if (++spins % 4096 == 0) std::this_thread::yield();
            }
        }
        // The run stays current until the next one: a helper that wakes late takes it, finds
        // no part left and lets it go.
    }

private:
    void Serve() {
        std::vector<uint8_t> copy(ARCHIVE_PART_SIZE);
        uint32_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop.load() || generation.load(std::memory_order_acquire) != seen; });
            if (stop.load()) return;
            seen = generation.load(std::memory_order_acquire);
            lock.unlock();
            if (std::shared_ptr<Run> run = Take()) Help(*run, copy.data());
            lock.lock();
        }
    }

    // The current run changes hands under a spin lock held for a pointer copy, never across
    // a sleep.
    void Publish(const std::shared_ptr<Run>& run) {
        std::shared_ptr<Run> previous = run;
        while (slotLock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
        slot.swap(previous);
        slotLock.clear(std::memory_order_release);
    }  // the previous run is let go here, outside the lock

    std::shared_ptr<Run> Take() {
        while (slotLock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
        std::shared_ptr<Run> run = slot;
        slotLock.clear(std::memory_order_release);
        return run;
    }

    static void Help(Run& run, uint8_t* copy) {
        const ArchivePartJob& job = *run.job;
        for (size_t part; (part = run.next.fetch_add(1, std::memory_order_relaxed)) < run.parts;) {
            std::atomic<uint8_t>& state = run.states[part];
            uint32_t offset = run.Offset(part), size = run.Size(part);
            // Once the caller has taken the part over, the member's bytes are not touched
            // here; while they are being copied the caller waits.
            uint8_t expected = PART_OPEN;
            if (!state.compare_exchange_strong(expected, PART_COPYING, std::memory_order_acq_rel)) continue;
            std::memcpy(copy, job.bytes + offset, size);
            state.store(PART_COPIED, std::memory_order_release);
            job.Work(copy, offset, size);
            expected = PART_COPIED;
            if (!state.compare_exchange_strong(expected, PART_PUTTING, std::memory_order_acq_rel)) continue;
            std::memcpy(job.bytes + offset, copy, size);
            state.store(PART_DONE, std::memory_order_release);
        }
    }

    std::mutex callMutex;  // one job at a time
    std::mutex mutex;      // the helpers sleep under it
    std::condition_variable wake;
    std::atomic<uint32_t> generation{0};  // counts the runs
    std::atomic<bool> stop{false};
    std::atomic_flag slotLock = ATOMIC_FLAG_INIT;
    std::shared_ptr<Run> slot;  // the current run, kept until the next
    std::vector<std::thread> threads;
};

}  // namespace

void RunArchiveParts(const std::shared_ptr<ArchivePartJob>& job) {
    if (!job || job->length == 0) return;
    static WorkerPool pool;
    pool.RunJob(job);
}
