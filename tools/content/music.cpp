// The music: thirteen short tracks composed from a seed each (chords, bass, pads, a melody
// and drums), in a handful of styles, played once and restarted by the game.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/content/content_job.h"
#include "tools/content/music.h"
#include "tools/content/synth.h"
#include "tools/lib/wav_file.h"

namespace content {

namespace {

// Selects the bass rhythm, the drum pattern and the length in Compose. Ambient also drops the
// drums, doubles the melody's note lengths and softens the lead, and Funk overrides the scale.
enum class Style { Drive, Ambient, Funk, March, Electro };

struct TrackPlan {
    Style style;
    float bpm;
    int root;  // MIDI note of the key's root in the bass octave
    // Picks the scale and the set of chord progressions. Funk plays in DORIAN whatever this says,
    // but its progressions still follow it.
    bool minor;
};

// Scale steps from the root.
const int MINOR[7] = {0, 2, 3, 5, 7, 8, 10};
const int MAJOR[7] = {0, 2, 4, 5, 7, 9, 11};
// Differs from MINOR in the sixth step alone, 9 in place of 8.
const int DORIAN[7] = {0, 2, 3, 5, 7, 9, 10};

// Turns a scale degree into a MIDI note; degrees outside 0 to 6 move by whole octaves. With MINOR
// and root 40, degree 9 is octave 1, step 2, so 40 + 12 + 3 = 55, and degree -1 is octave -1, step
// 6, so 40 - 12 + 10 = 38.
int ScaleNote(const int* scale, int root, int degree) {
    // Integer division rounds toward zero, so negative degrees subtract 6 first to round down.
    // Otherwise degree -1 would give octave 0 and step -1, outside the table.
    int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    int step = degree - octave * 7;
    return root + 12 * octave + scale[step];
}

Samples Bass(float hz, float length, float velocity) {
    // The extra 0.05 seconds match the release passed to Adsr below, so the note can fade out
    // after its length instead of being cut.
    Samples s(SampleCount(length + 0.05f));
    OnePole filter(300);
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // Phase counts cycles, not radians, and is summed sample by sample; the sine multiplies it
        // by 2 * PI.
        phase += hz / SAMPLE_RATE;
        // The cutoff follows a short envelope: 1100 when the envelope is at 1, falling back to 200
        // when it is at 0, so the note starts bright and turns dull.
        filter.SetCutoff(200 + 900 * Envelope(t, 0.003f, 0.08f));
        float v = filter.LowPass(Saw(phase)) * 0.8f + std::sin(2 * PI * phase) * 0.5f;
        s[i] = v * Adsr(t, length, 0.005f, 0.1f, 0.7f, 0.05f) * velocity;
    }
    return s;
}

Samples Pad(float hz, float length, float velocity) {
    Samples s(SampleCount(length + 0.6f));
    OnePole filter(1100);
    // Different starting phases keep the three oscillators from lining up at the start of the
    // note.
    float p1 = 0, p2 = 0.3f, p3 = 0.6f;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // The two saws sit 0.3% below and above the pitch. At 200 Hz they run at 199.4 and 200.6
        // and beat 1.2 times a second, which makes the pad move; the triangle adds the octave
        // above.
        p1 += hz * 0.997f / SAMPLE_RATE;
        p2 += hz * 1.003f / SAMPLE_RATE;
        p3 += hz * 2.0f / SAMPLE_RATE;
        float v = Saw(p1) + Saw(p2) + 0.3f * Triangle(p3);
        s[i] = filter.LowPass(v) * 0.3f * Adsr(t, length, 0.35f, 0.4f, 0.8f, 0.6f) * velocity;
    }
    return s;
}

Samples Lead(float hz, float length, float velocity, bool soft) {
    Samples s(SampleCount(length + 0.2f));
    OnePole filter(soft ? 1500 : 2600);
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // Vibrato of 0.6% at 5.5 Hz that grows to full depth over the first third of a second, so
        // short notes stay nearly straight. It scales the phase step, not the phase, which keeps
        // the wave unbroken.
        float vibrato = 1.0f + 0.006f * std::sin(2 * PI * 5.5f * t) * std::min(1.0f, t * 3);
        phase += hz * vibrato / SAMPLE_RATE;
        float v = soft ? Triangle(phase) : Square(phase, 0.3f) * 0.6f + Saw(phase) * 0.3f;
        s[i] = filter.LowPass(v) * 0.35f * Adsr(t, length, 0.01f, 0.15f, 0.6f, 0.15f) * velocity;
    }
    return s;
}

// Takes no length: the note is 0.35 seconds long whatever the tempo, and its envelope does the
// fading. The square runs at twice the phase, an octave up.
Samples Pluck(float hz, float velocity) {
    Samples s(SampleCount(0.35f));
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        phase += hz / SAMPLE_RATE;
        s[i] = (Triangle(phase) * 0.7f + 0.3f * Square(phase * 2, 0.5f)) * Envelope(t, 0.002f, 0.09f) * 0.3f * velocity;
    }
    return s;
}

Samples Kick() {
    Samples s(SampleCount(0.3f));
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // The pitch drops from 155 Hz toward 45 Hz; after 0.03 seconds it is about 45 + 110 * 0.37
        // = 85 Hz.
        phase += (45 + 110 * std::exp(-t / 0.03f)) / SAMPLE_RATE;
        s[i] = std::sin(2 * PI * phase) * Envelope(t, 0.001f, 0.12f);
    }
    return s;
}

Samples Snare(Random& rng) {
    Samples s(SampleCount(0.25f));
    BandPass band(1900, 1.2f);
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        phase += 185.0f / SAMPLE_RATE;
        // Filtered noise for the rattle plus a shorter 185 Hz tone for the body. A random number
        // is drawn per sample, so a hit moves the caller's generator on.
        s[i] = (band.Process(rng.Signed()) * 1.2f * Envelope(t, 0.001f, 0.09f) +
                std::sin(2 * PI * phase) * 0.5f * Envelope(t, 0.001f, 0.04f)) *
               0.8f;
    }
    return s;
}

Samples Hat(Random& rng, bool open) {
    Samples s(SampleCount(open ? 0.2f : 0.06f));
    OnePole low(7000);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float n = rng.Signed();
        // Subtracting the low-passed noise from the noise leaves the high part, a simple high-pass
        // filter.
        s[i] = (n - low.LowPass(n)) * Envelope(t, 0.0005f, open ? 0.07f : 0.018f) * 0.35f;
    }
    return s;
}

// A feedback echo for the melody bus.
void Echo(Samples& s, float delaySeconds, float feedback) {
    size_t d = static_cast<size_t>(SampleCount(delaySeconds));
    // Works in place from front to back, so it reads samples that already hold echoes and the
    // echoes repeat. With feedback 0.3 a click returns at 0.3, 0.09, 0.027 and so on. A buffer no
    // longer than the delay is left as it is.
    for (size_t i = d; i < s.size(); ++i) s[i] += s[i - d] * feedback;
}

// Plans chords and two phrases first, then lays down the parts bar by bar on four buses, and
// finally mixes them. One generator supplies the progressions, the phrases and the drum noise in
// that order, so an added or moved draw changes what comes after it.
Samples Compose(const TrackPlan& plan, uint64_t seed) {
    Random rng(seed);
    const int* scale = plan.style == Style::Funk ? DORIAN : (plan.minor ? MINOR : MAJOR);
    const float beat = 60.0f / plan.bpm;
    const int bars = plan.style == Style::Ambient ? 14 : 20;
    const float barLength = 4 * beat;
    // Four beats to the bar and two seconds of tail. At 120 bpm a beat is 0.5 seconds and a bar 2,
    // so 20 bars give 42 seconds. The tail is as long as the fade-out at the end.
    const float total = bars * barLength + 2.0f;
    Samples drums(SampleCount(total)), bass(SampleCount(total)), pads(SampleCount(total)), melody(SampleCount(total));

    // Chord progression: scale degrees of the chord roots.
    static const int minorProgressions[4][4] = {{0, 5, 2, 6}, {0, 3, 4, 0}, {0, 6, 5, 4}, {0, 3, 6, 2}};
    static const int majorProgressions[4][4] = {{0, 4, 5, 3}, {0, 3, 4, 4}, {0, 5, 3, 4}, {0, 1, 3, 4}};
    const int* progression = plan.minor ? minorProgressions[rng.Int(4)] : majorProgressions[rng.Int(4)];
    const int* progressionB = plan.minor ? minorProgressions[rng.Int(4)] : majorProgressions[rng.Int(4)];

    // Two melodic phrases of two bars, each a list of (beat offset, length in beats, degree).
    struct Note {
        float at, length;
        int degree;
    };
    auto makePhrase = [&](int chordOffset) {
        std::vector<Note> phrase;
        float at = 0;
        // Starts an octave above the chord's root, on its root, third or fifth. The progressions
        // begin with degree 0, so this is 7, 9 or 11.
        int degree = chordOffset + 7 + 2 * rng.Int(3);
        while (at < 8) {
            static const float lengths[] = {0.5f, 0.5f, 1.0f, 1.0f, 1.5f, 2.0f, 0.25f};
            // Ambient draws from the first six lengths, which leaves out the quarter beat; the
            // next line then doubles what it drew.
            float length = lengths[rng.Int(plan.style == Style::Ambient ? 6 : 7)];
            if (plan.style == Style::Ambient) length *= 2;
            // Trims the last note so the phrase fills exactly eight beats.
            if (at + length > 8) length = 8 - at;
            // A low draw leaves a rest: the note is dropped, but time and pitch still move on.
            if (rng.Unit() > 0.15f) phrase.push_back({at, length, degree});
            at += length;
            degree += rng.Int(5) - 2;
            degree = std::clamp(degree, 5, 16);
        }
        return phrase;
    };
    std::vector<Note> phraseA = makePhrase(progression[0]), phraseB = makePhrase(progressionB[0]);

    // The kick uses no random numbers, so one rendering serves the whole track.
    Samples kick = Kick();
    for (int bar = 0; bar < bars; ++bar) {
        float barStart = bar * barLength;
        bool intro = bar < 2, outro = bar >= bars - 2;
        bool sectionB = bar >= 10 && bar < 14;
        const int* prog = sectionB ? progressionB : progression;
        // The four chords repeat by absolute bar number, so section B, starting at bar 10, enters
        // at index 2 of its progression.
        int chord = prog[bar % 4];
        int chordRoot = ScaleNote(scale, plan.root, chord);

        // Pads: the triad, held for the bar.
        for (int k = 0; k < 3; ++k) {
            // Every second scale step from the chord's root gives its triad. In MINOR, chord 5
            // takes degrees 5, 7 and 9, which are 8, 12 and 15 semitones above the root.
            int note = ScaleNote(scale, plan.root + 12, chord + 2 * k);
            MixInto(pads, Pad(MidiToHz(static_cast<float>(note)), barLength, outro ? 0.7f : 1.0f),
                    SampleCount(barStart), 0.5f);
        }
        // The two intro bars hold pads alone, except in Ambient, which starts its other parts at
        // once.
        if (intro && plan.style != Style::Ambient) continue;

        // Bass line by style.
        for (int step = 0; step < 8; ++step) {
            // Eight half-beat steps to the bar.
            float at = barStart + step * beat * 0.5f;
            bool play = false;
            float length = beat * 0.45f;
            int note = chordRoot;
            switch (plan.style) {
                case Style::Drive: play = true; break;
                case Style::Funk:
                    // Sounds steps 0, 1, 3, 4, 6 and 7, with 3 and 6 raised an octave.
                    play = (step % 3 != 2) || step == 7;
                    if (step == 3 || step == 6) note += 12;
                    break;
                case Style::March:
                    play = step % 2 == 0;
                    // Four scale steps up is the chord's fifth, so the march swings between root
                    // and fifth.
                    if (step == 4) note = ScaleNote(scale, plan.root, chord + 4);
                    break;
                case Style::Electro:
                    play = true;
                    if (step % 2) note += 12;
                    length = beat * 0.3f;
                    break;
                case Style::Ambient:
                    play = step == 0;
                    length = barLength * 0.9f;
                    break;
            }
            if (play) MixInto(bass, Bass(MidiToHz(static_cast<float>(note)), length, 0.9f), SampleCount(at), 0.7f);
        }

        // Arpeggio for the electronic and ambient styles.
        if (plan.style == Style::Electro || plan.style == Style::Ambient) {
            int steps = plan.style == Style::Electro ? 16 : 8;
            for (int step = 0; step < steps; ++step) {
                // Walks the chord up and back: steps 0 to 3 play the root, third, fifth and third.
                // It goes to the melody bus, so it gets the echo too.
                int note = ScaleNote(scale, plan.root + 24, chord + 2 * (step % 4 == 3 ? 1 : step % 4));
                MixInto(melody, Pluck(MidiToHz(static_cast<float>(note)), 0.8f),
                        SampleCount(barStart + step * barLength / steps), 0.5f);
            }
        }

        // Melody: phrase A, its answer, phrase B in the middle section.
        if (bar >= 4 && !outro) {
            const std::vector<Note>& phrase = sectionB ? phraseB : phraseA;
            int half = bar % 2;
            // The phrase spans two bars, so four bars play it twice. In section A the second pass
            // is moved up two scale degrees, as an answer to the first.
            int transpose = (bar % 4 >= 2 && !sectionB) ? 2 : 0;
            for (const Note& n : phrase) {
                // A note belongs to the bar it starts in. One that starts at beat 3.5 is mixed
                // whole in the first bar and may ring into the second.
                if (n.at < half * 4 || n.at >= half * 4 + 4) continue;
                int note = ScaleNote(scale, plan.root + 12, n.degree + transpose);
                MixInto(melody,
                        Lead(MidiToHz(static_cast<float>(note)), n.length * beat * 0.9f, 0.9f,
                             plan.style == Style::Ambient),
                        SampleCount(barStart + (n.at - half * 4) * beat), 0.6f);
            }
        }

        // Drums.
        if (plan.style == Style::Ambient) continue;
        // Sixteen quarter-beat steps, so steps 4 and 12 are beats two and four.
        for (int step = 0; step < 16; ++step) {
            float at = barStart + step * beat * 0.25f;
            bool kickHit = false, snareHit = false, hatHit = false, open = false;
            switch (plan.style) {
                case Style::Drive:
                    kickHit = step == 0 || step == 8 || step == 10;
                    snareHit = step == 4 || step == 12;
                    hatHit = step % 2 == 0;
                    break;
                case Style::Funk:
                    kickHit = step == 0 || step == 6 || step == 10;
                    snareHit = step == 4 || step == 12 || step == 15;
                    hatHit = true;
                    open = step == 14;
                    break;
                case Style::March:
                    kickHit = step % 8 == 0;
                    // Hits steps 2, 6, 10 and 14 plus 13 and 15, so the last three steps make a
                    // small roll into the next bar.
                    snareHit = step % 4 == 2 || step == 13 || step == 15;
                    hatHit = false;
                    break;
                case Style::Electro:
                    kickHit = step % 4 == 0;
                    snareHit = step == 4 || step == 12;
                    hatHit = step % 4 == 2;
                    open = hatHit;
                    break;
                case Style::Ambient: break;
            }
            if (kickHit) MixInto(drums, kick, SampleCount(at), 0.9f);
            // Snares and hats are rendered anew for each hit, since their noise comes from rng,
            // and this order of calls is part of the result.
            if (snareHit) MixInto(drums, Snare(rng), SampleCount(at), 0.6f);
            if (hatHit) MixInto(drums, Hat(rng, open), SampleCount(at), 0.5f);
        }
    }

    // The delay is three quarters of a beat, 0.375 seconds at 120 bpm. It runs before the mix so
    // that the other buses stay dry.
    Echo(melody, beat * 0.75f, 0.3f);
    Samples mix(SampleCount(total), 0.0f);
    MixInto(mix, drums, 0, 0.8f);
    MixInto(mix, bass, 0, 0.7f);
    MixInto(mix, pads, 0, 0.45f);
    MixInto(mix, melody, 0, 0.6f);
    // Soft saturation keeps the peaks round before the final level.
    for (float& v : mix) v = std::tanh(v * 0.8f);
    FadeEdges(mix, 0.3f, 2.0f);
    // The level is set last, because the saturation and the fades both change the peaks.
    Normalize(mix, 0.8f);
    return mix;
}

}  // namespace

void AddMusicJobs(std::vector<ContentJob>& jobs) {
    // The position in the table is the track number: the first entry becomes track01.wav.
    static const TrackPlan plans[13] = {
        {Style::Electro, 124, 40, true}, {Style::Ambient, 84, 38, true}, {Style::Drive, 140, 40, true},
        {Style::Funk, 108, 43, true},    {Style::March, 116, 41, false}, {Style::Drive, 150, 38, true},
        {Style::Electro, 128, 45, true}, {Style::Funk, 112, 36, true},   {Style::Ambient, 76, 43, false},
        {Style::March, 120, 40, true},   {Style::Drive, 136, 42, true},  {Style::Electro, 132, 39, false},
        {Style::Ambient, 90, 41, true},
    };
    for (int i = 0; i < 13; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "sound.dat/music/track%02d.wav", i + 1);
        std::string p = path;
        TrackPlan plan = plans[i];
        jobs.push_back({"music " + p, {p}, 30, [p, plan](ContentSink& sink) {
                            // The seed comes from the path, so a renamed track is also a different
                            // composition.
                            sink.Put(p, EncodeWav(Compose(plan, SeedOf(p)), SAMPLE_RATE));
                        }});
    }
}

// The launcher's own short theme, used by the launcher page.
Samples LauncherTheme() { return Compose({Style::Ambient, 92, 40, false}, SeedOf("launcher theme")); }

}  // namespace content
