/*
 * Implements the random generator, filters, envelopes, waveforms and buffer helpers that sounds
 * are built from. The generator and filters carry state from call to call, so the order of calls
 * shapes their output; the rest depend on their arguments alone. Times are in seconds and become
 * sample positions through SAMPLE_RATE.
 */
#include "tools/content/synth.h"

#include <algorithm>
#include <cmath>

namespace content {

uint64_t Random::Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The top 24 bits fit a float exactly, so the result can be 0 but never reaches 1.
float Random::Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ULL << 24); }

uint64_t SeedOf(std::string_view text) {
    uint64_t h = 1469598103934665603ULL;
    for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
    return h;
}

int SampleCount(float seconds) { return static_cast<int>(seconds * SAMPLE_RATE); }
Samples Silence(float seconds) { return Samples(SampleCount(seconds), 0.0f); }

void OnePole::SetCutoff(float cutoffHz) {
    // The clamp keeps the cutoff below half the sample rate. At 1000 Hz x is about 0.752, so each
    // step moves y about 24.8% of the way to the input.
    float x = std::exp(-2.0f * PI * std::clamp(cutoffHz, 1.0f, SAMPLE_RATE * 0.49f) / SAMPLE_RATE);
    a = 1.0f - x;
}
float OnePole::LowPass(float x) {
    y += a * (x - y);
    return y;
}

void BandPass::Set(float centreHz, float q) {
    // The centre is held to a fifth of the sample rate, 4410 Hz, which keeps f at or below about
    // 1.18; damp is at most 2.
    f = 2.0f * std::sin(PI * std::clamp(centreHz, 10.0f, SAMPLE_RATE * 0.2f) / SAMPLE_RATE);
    damp = 1.0f / std::max(q, 0.5f);
}
float BandPass::Process(float x) {
    // Uses low and band from the previous sample; band is then updated before low reads it, and
    // that order is part of the filter.
    float high = x - low - damp * band;
    band += f * high;
    low += f * band;
    return band;
}

float Envelope(float t, float attack, float decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / std::max(decay, 1e-4f));
}

float Adsr(float t, float hold, float attack, float decay, float sustain, float release) {
    if (t < 0) return 0;
    float level;
    if (t < attack)
        level = t / attack;
    else if (t < attack + decay)
        level = 1.0f - (1.0f - sustain) * (t - attack) / decay;
    else
        level = sustain;
    if (t > hold) {
        float r = (t - hold) / std::max(release, 1e-4f);
        if (r >= 1) return 0;
        // Release starts from the level reached at hold, even midway through attack or decay, so
        // there is no jump. With hold 0.14, release 0.04 and sustain 0.6, t = 0.16 gives 0.3.
        float atHold = hold < attack
                           ? hold / attack
                           : (hold < attack + decay ? 1.0f - (1.0f - sustain) * (hold - attack) / decay : sustain);
        level = atHold * (1 - r);
    }
    return level;
}

float Saw(float phase) { return 2.0f * (phase - std::floor(phase)) - 1.0f; }
float Square(float phase, float duty) { return (phase - std::floor(phase)) < duty ? 1.0f : -1.0f; }
float Triangle(float phase) {
    float p = phase - std::floor(phase);
    return p < 0.5f ? 4 * p - 1 : 3 - 4 * p;
}

void MixInto(Samples& into, const Samples& what, int offset, float gain) {
    // A negative offset drops the whole mix; otherwise the target grows with zeros to fit and
    // never shrinks.
    if (offset < 0) return;
    if (into.size() < what.size() + offset) into.resize(what.size() + offset, 0.0f);
    for (size_t i = 0; i < what.size(); ++i) into[i + offset] += what[i] * gain;
}

void Normalize(Samples& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    // Silence has no peak to scale by and stays as it is.
    if (m <= 0) return;
    float g = peak / m;
    for (float& v : s) v *= g;
}

void FadeEdges(Samples& s, float inSeconds, float outSeconds) {
    // Fades are capped at the buffer length; where the two overlap, both gains apply.
    int in = std::min<int>(SampleCount(inSeconds), static_cast<int>(s.size()));
    int out = std::min<int>(SampleCount(outSeconds), static_cast<int>(s.size()));
    for (int i = 0; i < in; ++i) s[i] *= static_cast<float>(i) / in;
    for (int i = 0; i < out; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / out;
}

float MidiToHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

}  // namespace content
