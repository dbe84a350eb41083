/*
 * Turns a line of text into float samples by running espeak-ng as a child process and reading the
 * WAV it prints through a pipe. Speak drives the path: the bytes are checked and decoded,
 * resampled to SAMPLE_RATE, trimmed of silence and scaled to a fixed peak. If the engine cannot
 * start, exits with an error or prints something unusable, the text goes to SpeechStandIn instead.
 * No state is kept between calls.
 */
#include "tools/content/speech.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

extern char** environ;

namespace content {

namespace {

// Runs espeak-ng writing a WAV to its standard output; empty on any failure.
std::string RunSpeechEngine(const std::string& text, const SpeechVoice& voice) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> args = {"espeak-ng",
                                     "-v",
                                     voice.voice,
                                     "-s",
                                     std::to_string(voice.wordsPerMinute),
                                     "-p",
                                     std::to_string(voice.pitch),
                                     "-a",
                                     std::to_string(voice.amplitude),
                                     "--stdout",
                                     "--",
                                     text};
    // These pointers refer to the strings in args, so args must stay unchanged until the spawn has
    // returned. The "--" before the text keeps a line that starts with a dash from being read as
    // an option.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "espeak-ng", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must close before the read loop, or read would never
    // report end of file.
    close(pipeFds[1]);
    std::string out;
    if (rc == 0) {
        char buffer[65536];
        for (;;) {
            ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0) {
                out.append(buffer, static_cast<size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
    }
    close(pipeFds[0]);
    if (rc != 0) return {};
    int status = 0;
    // Waiting comes after the pipe is drained: a child blocked on a full pipe could not exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return out;
}

// The engine writes a streaming header (its sizes unset); the samples follow the "data" tag.
bool ParseEngineWav(const std::string& wav, Samples& out, int& rate) {
    size_t data = wav.find("data");
    // The 44-byte minimum also covers the fixed header offsets read below; data + 8 skips the tag
    // and its four-byte size.
    if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || data == std::string::npos || data + 8 > wav.size())
        return false;
    auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<uint8_t>(wav[at]) | (static_cast<uint8_t>(wav[at + 1]) << 8));
    };
    // Accepts one channel of 16-bit samples and nothing else.
    if (u16(22) != 1 || u16(34) != 16) return false;
    rate = static_cast<int>(u16(24) | (u16(26) << 16));
    out.clear();
    // Little-endian pairs become -1 to just under 1: bytes 00 40 are 16384, giving 0.5. An odd
    // last byte is dropped.
    for (size_t i = data + 8; i + 1 < wav.size(); i += 2) out.push_back(static_cast<int16_t>(u16(i)) / 32768.0f);
    return !out.empty();
}

// Linear interpolation between neighbouring samples. From 16000 Hz, output 1 reads position 0.726,
// so it mixes 27% of sample 0 with 73% of sample 1; past the end the last sample repeats.
Samples Resample(const Samples& in, int fromRate) {
    if (fromRate == SAMPLE_RATE) return in;
    size_t n = static_cast<size_t>(static_cast<double>(in.size()) * SAMPLE_RATE / fromRate);
    Samples out(n);
    for (size_t i = 0; i < n; ++i) {
        double src = static_cast<double>(i) * fromRate / SAMPLE_RATE;
        size_t k = static_cast<size_t>(src);
        float t = static_cast<float>(src - k);
        float a = in[std::min(k, in.size() - 1)], b = in[std::min(k + 1, in.size() - 1)];
        out[i] = a + (b - a) * t;
    }
    return out;
}

// Trims leading and trailing near-silence, keeping a short margin.
void Trim(Samples& s) {
    size_t first = 0, last = s.size();
    while (first < s.size() && std::fabs(s[first]) < 0.01f) ++first;
    while (last > first && std::fabs(s[last - 1]) < 0.01f) --last;
    // The margin is 661 samples, cut short at the buffer's ends. An entirely quiet buffer keeps
    // just its last 661 samples.
    size_t margin = static_cast<size_t>(SampleCount(0.03f));
    first = first > margin ? first - margin : 0;
    last = std::min(s.size(), last + margin);
    s = Samples(s.begin() + static_cast<long>(first), s.begin() + static_cast<long>(last));
}

}  // namespace

Samples SpeechStandIn(const std::string& text, int pitch) {
    Samples out;
    // Pitch 42 gives 306 Hz, and every second word drops to 0.9 of that, 275.4 Hz.
    float base = 180.0f + 3.0f * pitch;
    int word = 0;
    bool inWord = false;
    for (size_t i = 0; i <= text.size(); ++i) {
        bool letter = i < text.size() && std::isalnum(static_cast<unsigned char>(text[i]));
        if (letter && !inWord) {
            float f = base * (word % 2 ? 0.9f : 1.0f);
            Samples tone(SampleCount(0.18f));
            for (size_t k = 0; k < tone.size(); ++k) {
                float t = static_cast<float>(k) / SAMPLE_RATE;
                // The 0.14 s hold and 0.04 s release fill the 0.18 s tone, so it fades out by its
                // end.
                tone[k] = 0.5f * std::sin(2 * PI * f * t) * Adsr(t, 0.14f, 0.01f, 0.05f, 0.6f, 0.04f);
            }
            MixInto(out, tone, static_cast<int>(out.size()));
            MixInto(out, Silence(0.07f), static_cast<int>(out.size()));
            ++word;
        }
        inWord = letter;
    }
    // Text without letters or digits still yields a non-empty buffer.
    if (out.empty()) out = Silence(0.2f);
    return out;
}

Samples Speak(const std::string& text, const SpeechVoice& voice, bool* spoken) {
    Samples samples;
    int rate = 0;
    std::string wav = RunSpeechEngine(text, voice);
    bool ok = !wav.empty() && ParseEngineWav(wav, samples, rate);
    if (spoken) *spoken = ok;
    if (!ok) return SpeechStandIn(text, voice.pitch);
    // Resampling comes first because Trim measures its margin at SAMPLE_RATE; scaling comes last,
    // so the silence threshold applies to the engine's own level.
    samples = Resample(samples, rate);
    Trim(samples);
    Normalize(samples, 0.85f);
    return samples;
}

}  // namespace content
