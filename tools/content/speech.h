// Spoken lines from espeak-ng when it is installed (run with an argument vector, never through
// a shell), with a synthesized stand-in when it is not. The same text and voice always give
// the same samples.
#pragma once
#include <string>

#include "tools/content/synth.h"

namespace content {

struct SpeechVoice {
    std::string voice = "en-us";  // espeak-ng voice name, with an optional "+variant"
    int wordsPerMinute = 150;
    int pitch = 50;  // 0-99
    int amplitude = 120;
};

// Samples at SAMPLE_RATE, normalised. `spoken` tells whether speech or the stand-in was used.
Samples Speak(const std::string& text, const SpeechVoice& voice, bool* spoken = nullptr);

// The stand-in: one soft tone per word, so a line keeps its rhythm without a speech engine.
Samples SpeechStandIn(const std::string& text, int pitch);

}  // namespace content
