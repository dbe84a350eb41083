// A unit of the content build: one function that makes one or more files of the manifest.
// Jobs share nothing but the sink, so they run on any thread in any order and the result is
// the same bytes.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace content {

class ContentSink {
public:
    // Keeps the bytes of one file of the manifest; a second file of the same path is an error.
    void Put(const std::string& path, std::string bytes);
    void Fail(const std::string& message);

    std::map<std::string, std::string> TakeFiles();
    std::vector<std::string> Errors() const;

private:
    mutable std::mutex lock;
    std::map<std::string, std::string> files;
    std::vector<std::string> errors;
};

struct ContentJob {
    std::string name;
    std::vector<std::string> outputs;  // the manifest paths it makes
    int cost = 1;                      // rough relative run time; long jobs start first
    std::function<void(ContentSink&)> run;
};

// Every module adds its jobs here.
void AddSoundJobs(std::vector<ContentJob>& jobs);
void AddMusicJobs(std::vector<ContentJob>& jobs);
void AddVoiceJobs(std::vector<ContentJob>& jobs);
void AddFontJobs(std::vector<ContentJob>& jobs);
void AddPictureJobs(std::vector<ContentJob>& jobs);
void AddTextureJobs(std::vector<ContentJob>& jobs);
void AddModelJobs(std::vector<ContentJob>& jobs);
// With `meetingGround`, every level is the meeting ground test fixture instead of its arena.
void AddLevelJobs(std::vector<ContentJob>& jobs, bool meetingGround);
void AddLauncherJobs(std::vector<ContentJob>& jobs);

// What the builder is asked to make differently from the shipped content.
struct ContentOptions {
    bool meetingGround = false;  // --meeting-ground
};
std::vector<ContentJob> AllContentJobs(const ContentOptions& options = {});

// Runs the jobs on `threads` threads (at least one), longest first.
void RunContentJobs(std::vector<ContentJob>& jobs, ContentSink& sink, unsigned threads);

}  // namespace content
