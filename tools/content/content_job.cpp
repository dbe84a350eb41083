/*
 * Collects the content jobs into one list and runs them on several threads, which meet only in a
 * mutex-guarded sink. A job that throws leaves a message there while the others go on.
 * RunContentJobs returns normally even then, so callers learn of failures from Errors.
 */
#include "tools/content/content_job.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace content {

void ContentSink::Put(const std::string& path, std::string bytes) {
    std::lock_guard<std::mutex> guard(lock);
    // On a duplicate path the first file's bytes stay.
    if (!files.emplace(path, std::move(bytes)).second) errors.push_back("made twice: " + path);
}

void ContentSink::Fail(const std::string& message) {
    std::lock_guard<std::mutex> guard(lock);
    errors.push_back(message);
}

std::map<std::string, std::string> ContentSink::TakeFiles() {
    std::lock_guard<std::mutex> guard(lock);
    // Moves the map out, so take the files once, after the jobs have finished.
    return std::move(files);
}

std::vector<std::string> ContentSink::Errors() const {
    std::lock_guard<std::mutex> guard(lock);
    return errors;
}

std::vector<ContentJob> AllContentJobs(const ContentOptions& options) {
    std::vector<ContentJob> jobs;
    AddSoundJobs(jobs);
    AddMusicJobs(jobs);
    AddVoiceJobs(jobs);
    AddFontJobs(jobs);
    AddPictureJobs(jobs);
    AddTextureJobs(jobs);
    AddModelJobs(jobs);
    AddLevelJobs(jobs, options.meetingGround);
    AddLauncherJobs(jobs);
    return jobs;
}

void RunContentJobs(std::vector<ContentJob>& jobs, ContentSink& sink, unsigned threads) {
    std::stable_sort(jobs.begin(), jobs.end(),
                     [](const ContentJob& a, const ContentJob& b) { return a.cost > b.cost; });
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // The atomic increment hands each index to one worker; long jobs come first after the
        // sort.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            try {
                jobs[i].run(sink);
            } catch (const std::exception& e) {
                sink.Fail(jobs[i].name + ": " + e.what());
            }
        }
    };
    // The calling thread works too: 8 threads for 3 jobs become 3, two of them spawned. No jobs
    // still gives 1.
    threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(jobs.size())));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
}

}  // namespace content
