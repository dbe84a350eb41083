// Small deterministic sound synthesis: a seeded generator, oscillators, envelopes and filters
// over float sample buffers. The same seed always gives the same samples.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace content {

constexpr int SAMPLE_RATE = 22050;
constexpr float PI = 3.14159265358979f;

// SplitMix64-based generator with convenience draws.
class Random {
public:
    explicit Random(uint64_t seed) : state(seed) {}
    uint64_t Next();
    float Unit();                              // 0..1
    float Signed() { return Unit() * 2 - 1; }  // -1..1
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    int Int(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

private:
    uint64_t state;
};

// A fixed 64-bit hash of a name (FNV-1a), so each made file's randomness follows its name.
uint64_t SeedOf(std::string_view text);

using Samples = std::vector<float>;

Samples Silence(float seconds);
int SampleCount(float seconds);

// One-pole low-pass and high-pass, and a resonant band-pass (state-variable filter).
class OnePole {
public:
    explicit OnePole(float cutoffHz) { SetCutoff(cutoffHz); }
    void SetCutoff(float cutoffHz);
    float LowPass(float x);
    float HighPass(float x) { return x - LowPass(x); }

private:
    float a = 0, y = 0;
};

class BandPass {
public:
    BandPass(float centreHz, float q) { Set(centreHz, q); }
    void Set(float centreHz, float q);
    float Process(float x);

private:
    float f = 0, damp = 0, low = 0, band = 0;
};

// Envelope value at time t: linear attack, exponential decay toward 0.
float Envelope(float t, float attack, float decay);
// Attack-decay-sustain-release for a note of length `hold`.
float Adsr(float t, float hold, float attack, float decay, float sustain, float release);

// Waveforms of phase in cycles.
float Saw(float phase);
float Square(float phase, float duty = 0.5f);
float Triangle(float phase);

// Mixing helpers.
void MixInto(Samples& into, const Samples& what, int offset, float gain = 1.0f);
void Normalize(Samples& s, float peak);
void FadeEdges(Samples& s, float inSeconds, float outSeconds);

float MidiToHz(float note);

}  // namespace content
