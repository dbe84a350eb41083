// The content builder: makes every file the game and the launcher read and writes them into
// the runtime folder. Usage: content <folder> [--only <text>]... [--threads <n>] [--list]
// [--meeting-ground]. With --only, just the jobs whose name or outputs contain one of the
// texts run (for tests); with --meeting-ground every level is the small test arena where two
// players rise face to face (for the end-to-end runs of two machines).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/content/content_job.h"
#include "tools/content/run_folder.h"
#include "tools/lib/content_manifest.h"

using namespace content;

namespace {

bool Selected(const ContentJob& job, const std::vector<std::string>& only) {
    if (only.empty()) return true;
    for (const std::string& text : only) {
        if (job.name.find(text) != std::string::npos) return true;
        for (const std::string& out : job.outputs)
            if (out.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    std::vector<std::string> only;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    bool list = false;
    ContentOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--only" && i + 1 < argc) {
            only.push_back(argv[++i]);
        } else if (arg == "--threads" && i + 1 < argc) {
            threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else if (arg == "--meeting-ground") {
            options.meetingGround = true;
        } else if (arg == "--list") {
            list = true;
        } else if (folder.empty()) {
            folder = arg;
        } else {
            std::fprintf(stderr, "content: unexpected argument %s\n", arg.c_str());
            return 2;
        }
    }
    std::vector<ContentJob> jobs = AllContentJobs(options);

    // Every manifest file is made by exactly one job, and no job makes anything else.
    std::set<std::string> claimed;
    int problems = 0;
    for (const ContentJob& job : jobs)
        for (const std::string& out : job.outputs) {
            if (!FindContentFile(out)) {
                std::fprintf(stderr, "content: job %s makes %s, which is not in the manifest\n", job.name.c_str(),
                             out.c_str());
                ++problems;
            }
            if (!claimed.insert(out).second) {
                std::fprintf(stderr, "content: %s is made by two jobs\n", out.c_str());
                ++problems;
            }
        }
    int unmade = 0;
    for (const ContentFile& f : Manifest())
        if (!claimed.count(f.path) && ++unmade <= 5) std::fprintf(stderr, "content: no job makes %s\n", f.path.c_str());
    if (unmade > 5) std::fprintf(stderr, "content: ... %d files in all are made by no job\n", unmade);
    // A partial run (--only) may leave files unmade; a full build may not.
    if (only.empty()) problems += unmade;
    if (list) {
        for (const ContentJob& job : jobs)
            for (const std::string& out : job.outputs) std::printf("%s\t%s\n", job.name.c_str(), out.c_str());
        return problems ? 1 : 0;
    }
    if (folder.empty()) {
        std::fprintf(stderr,
                     "usage: content <folder> [--only <text>]... [--threads <n>] [--list] [--meeting-ground]\n");
        return 2;
    }
    if (problems) return 1;

    std::vector<ContentJob> selected;
    for (ContentJob& job : jobs)
        if (Selected(job, only)) selected.push_back(std::move(job));

    auto start = std::chrono::steady_clock::now();
    ContentSink sink;
    RunContentJobs(selected, sink, threads);
    std::vector<std::string> errors = sink.Errors();
    std::map<std::string, std::string> files = sink.TakeFiles();
    for (const ContentJob& job : selected)
        for (const std::string& out : job.outputs)
            if (!files.count(out)) errors.push_back("job " + job.name + " did not make " + out);
    if (errors.empty()) {
        std::vector<std::string> writeErrors = WriteRunFolder(folder, files, threads);
        errors.insert(errors.end(), writeErrors.begin(), writeErrors.end());
    }
    for (const std::string& e : errors) std::fprintf(stderr, "content: %s\n", e.c_str());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("content: %zu files in %.1f s\n", files.size(), seconds);
    return errors.empty() ? 0 : 1;
}
