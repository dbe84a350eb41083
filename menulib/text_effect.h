// Flying letters: every letter starts small off the left edge, flies on the shared curve to
// its place while it grows, floats with the screen motion and fades and slides away when an
// event runs. A text effect also carries the screen motion that the other widgets follow.
#pragma once
#include <cstdint>

#include "engine/vector.h"
#include "menulib/menu_screen.h"

class Font;
class RenderDevice;

enum TextEventType : int32_t {
    TEXT_EVENT_FADE = 0,   // fade out, then clear the letters that have started
    TEXT_EVENT_CLEAR = 5,  // fade out, then clear every letter, waiting ones too
};

constexpr int32_t TEXT_EVENT_SLOTS = 16;

struct EffectLetter {
    float startScale = 5.0f;
    float endScale = 1.0f;
    float progress = -1.0f;  // -1 idle; 0 and above flying or landed
    int32_t startTime = 0;
    uint8_t character = ' ';
    Vector3 path[4];  // control points of the flight
};

// The screen motion is the head, so a text effect is passed wherever a motion is asked for.
class TextEffect : public ScreenMotion {
public:
    explicit TextEffect(int32_t capacity);
    ~TextEffect();
    TextEffect(const TextEffect&) = delete;
    TextEffect& operator=(const TextEffect&) = delete;

    // Lays the text out as letters flying from `from` to `to`; both points end advanced
    // past the text, so consecutive calls continue one line.
    void AddText(const char* text, int32_t delay, Vector3& from, Vector3& to, Font* font);
    // New characters for the letters from the first on; positions and times stay.
    void ReplaceText(const char* text);
    // Fills slot `eventRing`; the seventeenth pending event overwrites the oldest.
    void QueueEvent(int32_t type, int32_t delay);
    void Render(RenderDevice* device, Font* font);

    int32_t glow = 0;
    float startScale = 5.0f;
    float endScale = 1.0f;
    float fade = 1.0f;
    int32_t eventTimes[TEXT_EVENT_SLOTS] = {};
    int32_t eventRing = 0;
    int32_t eventTypes[TEXT_EVENT_SLOTS] = {};
    int32_t letterStep = 60;
    int32_t rate = 30000;
    int32_t cursor = 0;
    int32_t capacity = 0;
    EffectLetter* letters = nullptr;
};

// The screens' text lines. Letters of AddTextLine fly from (-100, 480) to (x, y).
void AddTextLine(TextEffect* effect, Font* font, int32_t delay, int32_t x, int32_t y, float scale, const char* text);
void AddNumberLine(TextEffect* effect, Font* font, int32_t delay, int32_t x, int32_t y, float scale, int32_t value);
void AddCenteredText(TextEffect* effect, Font* font, int32_t delay, int32_t x, int32_t y, float scale,
                     const char* text);
// Word wrap at `width` pixels; the text is written to while it is measured and restored.
void AddWrappedText(TextEffect* effect, Font* font, int32_t delay, int32_t x, int32_t y, float scale, char* text,
                    int32_t width, int32_t lineStep);
// One row of up to three label/value pairs centred on the screen; a pair with a null part is
// left out.
void AddPairRow(TextEffect* effect, Font* font, int32_t delay, int32_t y, int32_t dy, float scaleA, float scaleB,
                const char* label1, const char* value1, const char* label2, const char* value2, const char* label3,
                const char* value3);

// The pool of 16 text effects of 512 letters that live for the process.
constexpr int32_t TEXT_EFFECT_POOL_SIZE = 16;
// A free pool effect, or null when all 16 are taken.
TextEffect* AcquireTextEffect();
void ReleaseTextEffect(TextEffect* effect);
void ReleaseAllTextEffects();
// UpdateMotion and Render on all sixteen, taken or not.
void RenderTextEffects(RenderDevice* device, Font* font, float time);
// The pool object of slot i (0..15), for the screens that draw one by itself.
TextEffect* PoolTextEffect(int32_t slot);
// Whether slot i is taken.
bool TextEffectTaken(int32_t slot);
