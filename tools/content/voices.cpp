// The spoken notes of the arena and weapon information screens.
#include "tools/content/content_job.h"
#include "tools/content/speech.h"
#include "tools/lib/content_manifest.h"
#include "tools/lib/wav_file.h"

namespace content {

namespace {

// Amplitude keeps its default of 120.
SpeechVoice Narrator() {
    SpeechVoice v;
    v.voice = "en-gb+m3";
    v.wordsPerMinute = 145;
    v.pitch = 42;
    return v;
}

void AddLine(std::vector<ContentJob>& jobs, const std::string& path, const std::string& text) {
    jobs.push_back({"voice " + path, {path}, 3, [path, text](ContentSink& sink) {
                        Samples s = Speak(text, Narrator());
                        // Short fades bring both ends to zero, which avoids clicks.
                        FadeEdges(s, 0.005f, 0.03f);
                        sink.Put(path, EncodeWav(s, SAMPLE_RATE));
                    }});
}

}  // namespace

void AddVoiceJobs(std::vector<ContentJob>& jobs) {
    // The full stop separates the arena's name from its note.
    for (const ArenaSpec& a : Arenas()) AddLine(jobs, a.voiceFile, std::string(a.name) + ". " + a.note);
    for (const WeaponVoice& w : WeaponVoices()) AddLine(jobs, w.file, w.text);
}

}  // namespace content
