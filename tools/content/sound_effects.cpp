// The effects of the match and the menus: shots, paint hits, footsteps, hit-out cries, the
// ambience and the spoken countdown. Every sound is made from its own seed.
#include <cmath>
#include <functional>

#include "tools/content/content_job.h"
#include "tools/content/speech.h"
#include "tools/content/synth.h"
#include "tools/lib/wav_file.h"

namespace content {

namespace {

// A decaying burst of filtered noise.
Samples NoiseBurst(Random& rng, float seconds, float attack, float decay, float lowCut, float highCut) {
    Samples s(SampleCount(seconds));
    // The names give the filter type, not the argument: the low-pass takes the upper limit and the
    // high-pass the lower one, which leaves the band from lowCut to highCut.
    OnePole low(highCut), high(lowCut);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float n = rng.Signed();
        s[i] = high.HighPass(low.LowPass(n)) * Envelope(t, attack, decay);
    }
    return s;
}

// A sine whose pitch falls exponentially: thumps and thuds.
Samples Thump(float seconds, float startHz, float endHz, float decay) {
    Samples s(SampleCount(seconds));
    // Counted in cycles, not radians. Summing f / SAMPLE_RATE keeps the wave continuous while the
    // pitch moves; computing the sine from f * t would bend the pitch wrongly.
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // The pitch closes in on endHz with a time constant of half the decay. For 140 to 45 Hz
        // and a decay of 0.07, it is 45 + 95 * 0.37, about 80 Hz, after 35 ms.
        float f = endHz + (startHz - endHz) * std::exp(-t / (decay * 0.5f));
        phase += f / SAMPLE_RATE;
        s[i] = std::sin(2 * PI * phase) * Envelope(t, 0.002f, decay);
    }
    return s;
}

// A struck resonance (knocks on wood, metal clicks).
Samples Knock(Random& rng, float seconds, float centre, float q, float decay) {
    Samples s(SampleCount(seconds));
    BandPass band(centre, q);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // Noise drives the filter for the first 4 ms only; what sounds after that is the filter
        // ringing at its centre, so a higher q gives a clearer tone.
        float excite = t < 0.004f ? rng.Signed() : 0.0f;
        s[i] = band.Process(excite) * Envelope(t, 0.0005f, decay) * 4.0f;
    }
    return s;
}

// Three layers: a short crack, a falling thump for weight, and a longer, brighter hiss that enters
// 10 ms later. The noise layers draw from the same generator, so swapping them changes the samples
// even with equal settings.
Samples Gunfire(Random& rng) {
    Samples out = NoiseBurst(rng, 0.45f, 0.001f, 0.03f, 400, 2500);
    MixInto(out, Thump(0.3f, 140, 45, 0.07f), 0, 0.9f);
    MixInto(out, NoiseBurst(rng, 0.45f, 0.004f, 0.14f, 2500, 9000), SampleCount(0.01f), 0.3f);
    Normalize(out, 0.9f);
    return out;
}

// Two knocks 4 ms apart make a double click, with a little hiss over the first. Levels are set
// against each other, and the final Normalize sets the loudness of the whole.
Samples GunEmpty(Random& rng) {
    Samples out = Knock(rng, 0.15f, 2600, 12, 0.025f);
    MixInto(out, Knock(rng, 0.15f, 3900, 16, 0.018f), SampleCount(0.004f), 0.6f);
    MixInto(out, NoiseBurst(rng, 0.08f, 0.001f, 0.02f, 3000, 9000), 0, 0.15f);
    Normalize(out, 0.7f);
    return out;
}

// Paint on something: a wet slap, its body set by the surface.
Samples Splat(Random& rng, float cutoff, float thudHz, float length, float spatter) {
    Samples out = NoiseBurst(rng, length, 0.002f, length * 0.25f, 150, cutoff);
    // The thud starts at 1.6 times its resting pitch: a thudHz of 70 falls from 112 Hz.
    MixInto(out, Thump(length, thudHz * 1.6f, thudHz, length * 0.2f), 0, 0.6f);
    // The fraction is cut off, so a spatter of 0.4 gives 2 drops and 1.2 gives 7; below about 0.17
    // there are none.
    int drops = static_cast<int>(spatter * 6);
    for (int d = 0; d < drops; ++d) {
        Samples drop = NoiseBurst(rng, 0.03f, 0.001f, 0.006f, 800, cutoff * 1.5f);
        // Drops start no later than 80 percent of the length, so that their 30 ms fit inside. At a
        // length of 0.18 the latest one starts at 0.144 s and ends at 0.174 s. A length under 0.15
        // would break this.
        MixInto(out, drop, SampleCount(rng.Range(0.02f, length * 0.8f)), rng.Range(0.1f, 0.3f));
    }
    Normalize(out, 0.8f);
    return out;
}

// Two wooden resonances carry the hit and a quiet splat lies on top. The splat is already
// normalized when it is mixed in, so changing its inner levels alters its character more than its
// share here.
Samples TreeHit(Random& rng) {
    Samples out = Knock(rng, 0.25f, 520, 9, 0.07f);
    MixInto(out, Knock(rng, 0.25f, 1150, 7, 0.04f), 0, 0.5f);
    MixInto(out, Splat(rng, 1400, 90, 0.2f, 0.3f), 0, 0.6f);
    Normalize(out, 0.8f);
    return out;
}

// A footstep on leaves and twigs: a heel thud and a few crunching grains.
Samples Footstep(Random& rng, bool running) {
    // Running makes the step shorter, higher and louder, with more grains packed into less time.
    float length = running ? 0.2f : 0.26f;
    Samples out = Thump(length, running ? 110 : 90, 55, running ? 0.03f : 0.04f);
    int grains = running ? 7 : 5;
    for (int g = 0; g < grains; ++g) {
        float centre = rng.Range(1800, 4200);
        Samples grain(SampleCount(rng.Range(0.006f, 0.018f)));
        // Each grain has a new filter, so no ringing carries over from the grain before.
        BandPass band(centre, 2.5f);
        for (size_t i = 0; i < grain.size(); ++i) {
            float t = static_cast<float>(i) / SAMPLE_RATE;
            grain[i] = band.Process(rng.Signed()) * Envelope(t, 0.001f, 0.004f);
        }
        MixInto(out, grain, SampleCount(rng.Range(0.0f, length * 0.6f)), rng.Range(0.3f, 0.8f));
    }
    Normalize(out, running ? 0.75f : 0.55f);
    return out;
}

// Wind in the trees with birds now and then; a loop of about half a minute.
Samples Ambience(Random& rng) {
    const float seconds = 28;
    Samples out(SampleCount(seconds));
    OnePole low(500), rumble(120);
    for (size_t i = 0; i < out.size(); ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // The two sines have unrelated periods, 9 and 3.7 seconds, so the gusts do not repeat
        // evenly. The sum stays between 0.1 and 1.0.
        float gust = 0.55f + 0.3f * std::sin(2 * PI * t / 9.0f) + 0.15f * std::sin(2 * PI * t / 3.7f + 1.0f);
        // A stronger gust is brighter as well as louder: the cutoff moves between 350 and 800 Hz.
        // This replaces the starting value of 500 before the first sample is filtered.
        low.SetCutoff(300 + 500 * gust);
        float n = rng.Signed();
        // The same noise sample feeds both filters; the rumble is not scaled by the gust, so the
        // wind never drops to silence between gusts.
        out[i] = low.LowPass(n) * gust * 0.8f + rumble.LowPass(n) * 0.5f;
    }
    for (int bird = 0; bird < 14; ++bird) {
        // The last two seconds are kept free for the song: even six of the longest notes and gaps,
        // 0.26 s each, take only 1.56 s.
        float start = rng.Range(0.5f, seconds - 2.0f);
        float base = rng.Range(2200, 4200);
        int notes = 2 + rng.Int(4);
        float at = start;
        for (int n = 0; n < notes; ++n) {
            float len = rng.Range(0.05f, 0.14f);
            float sweep = rng.Range(-900, 1200);
            Samples chirp(SampleCount(len));
            float phase = 0;
            for (size_t i = 0; i < chirp.size(); ++i) {
                float t = static_cast<float>(i) / SAMPLE_RATE;
                // The pitch slides in a straight line from base to base + sweep. The lowest it can
                // reach is 2200 - 900 = 1300 Hz, so the phase always moves forward.
                phase += (base + sweep * t / len) / SAMPLE_RATE;
                // The half sine is zero at both ends of the note, which avoids a click where the
                // chirp enters and leaves.
                chirp[i] = std::sin(2 * PI * phase) * std::sin(PI * t / len);
            }
            MixInto(out, chirp, SampleCount(at), rng.Range(0.04f, 0.09f));
            at += len + rng.Range(0.03f, 0.12f);
        }
    }
    // Both ends fade, so the end and the start of the loop meet near silence without a jump.
    FadeEdges(out, 1.5f, 1.5f);
    Normalize(out, 0.5f);
    return out;
}

SpeechVoice Announcer() {
    SpeechVoice v;
    v.voice = "en-us+m3";
    v.wordsPerMinute = 135;
    v.pitch = 38;
    return v;
}

struct EffectSpec {
    const char* name;
    std::function<Samples(Random&)> make;
};

}  // namespace

// Only queues the work: sounds are rendered when a job runs. Each job builds its own generator
// from its output path, so the result does not depend on the order of the jobs, and renaming an
// effect changes how it sounds.
void AddSoundJobs(std::vector<ContentJob>& jobs) {
    const std::string folder = "sound.dat/sound/";
    std::vector<EffectSpec> effects = {
        {"GUNFIRE", Gunfire},
        {"GUNEMPTY", GunEmpty},
        {"HITFACE", [](Random& r) { return Splat(r, 1200, 110, 0.22f, 0.4f); }},
        {"HITSKIN", [](Random& r) { return Splat(r, 1600, 140, 0.18f, 0.6f); }},
        {"HITTREE", TreeHit},
        {"HITGRND1", [](Random& r) { return Splat(r, 2200, 70, 0.25f, 1.0f); }},
        {"HITGRND2", [](Random& r) { return Splat(r, 1800, 80, 0.3f, 0.8f); }},
        {"HITGRND3", [](Random& r) { return Splat(r, 2800, 65, 0.22f, 1.2f); }},
        {"HITGRND4", [](Random& r) { return Splat(r, 1500, 95, 0.28f, 0.7f); }},
        {"ENV", Ambience},
    };
    for (int i = 1; i <= 6; ++i) {
        static const char* walk[] = {"WOODWLK1", "WOODWLK2", "WOODWLK3", "WOODWLK4", "WOODWLK5", "WOODWLK6"};
        static const char* run[] = {"WOODRUN1", "WOODRUN2", "WOODRUN3", "WOODRUN4", "WOODRUN5", "WOODRUN6"};
        // All six variants share one maker; they differ because their paths give different seeds.
        effects.push_back({walk[i - 1], [](Random& r) { return Footstep(r, false); }});
        effects.push_back({run[i - 1], [](Random& r) { return Footstep(r, true); }});
    }
    for (const EffectSpec& e : effects) {
        std::string path = folder + e.name + ".WAV";
        // Copied so that the job can hold it by value; the effects list is gone once this function
        // returns.
        auto make = e.make;
        jobs.push_back({std::string("sound ") + e.name,
                        {path},
                        std::string(e.name) == "ENV" ? 8 : 1,
                        [path, make](ContentSink& sink) {
                            Random rng(SeedOf(path));
                            sink.Put(path, EncodeWav(make(rng), SAMPLE_RATE));
                        }});
    }

    // Spoken sounds of the effects bank: the countdown and the cries of a player hit out.
    struct Line {
        const char* name;
        const char* text;
        SpeechVoice voice;
    };
    auto voice = [](const char* name, int speed, int pitch) {
        SpeechVoice v;
        v.voice = name;
        v.wordsPerMinute = speed;
        v.pitch = pitch;
        return v;
    };
    std::vector<Line> lines = {
        {"ONE", "One!", Announcer()},
        {"TWO", "Two!", Announcer()},
        {"THREE", "Three!", Announcer()},
        {"HITOUT1", "Argh! I'm hit!", voice("en-us+m1", 170, 45)},
        {"HITOUT2", "Ouch!", voice("en-gb+m7", 160, 60)},
        {"HITOUT3", "I'm out!", voice("en-us+f3", 170, 70)},
        {"HITOUT4", "Hit! Hit!", voice("en-us+m4", 180, 35)},
        {"HITOUT5", "Oh no!", voice("en-gb+f2", 150, 65)},
    };
    for (const Line& line : lines) {
        std::string path = folder + line.name + ".WAV";
        // The text and the voice are copied for the job for the same reason as the makers above.
        std::string text = line.text;
        SpeechVoice v = line.voice;
        jobs.push_back({std::string("speech ") + line.name, {path}, 2, [path, text, v](ContentSink& sink) {
                            Samples s = Speak(text, v);
                            // A few milliseconds of fade keep the speech from clicking where it is
                            // cut; the longer one at the end lets the last sound die away.
                            FadeEdges(s, 0.005f, 0.02f);
                            sink.Put(path, EncodeWav(s, SAMPLE_RATE));
                        }});
    }
}

}  // namespace content
