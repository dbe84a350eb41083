/*
 * Lays text out as single letters with their own start times, moves them along a curve and clears
 * them through timed events. Adding text writes into a ring of letters; Render advances and draws
 * those whose time has come, then runs the due events, which set the `fade` and `exit` used for
 * the next frame. The line helpers set the effect's scales, measure with the font and hand over to
 * AddText. A pool lends out effects, and since it renders free ones too, a released effect can
 * still fade out and clear itself.
 */
#include "menulib/text_effect.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/font.h"
#include "menulib/flight_curve.h"

TextEffect::TextEffect(int32_t size) {
    wobbleX = wobbleY = 0;
    centerX = 320;
    centerY = 240;
    exit = 0;
    // A text effect that cannot have its letters keeps none and draws nothing.
    if (size > 0) letters = new (std::nothrow) EffectLetter[size_t(size)];
    // A capacity of 0 is what makes AddText and ReplaceText return and the loops in Render run
    // over nothing.
    capacity = letters ? size : 0;
}

TextEffect::~TextEffect() { delete[] letters; }

// Widths are measured at font scale 1 and then multiplied by the effect's scales; the caller's
// font scale is put back at the end. Without a font the widths are 0 and all letters land on one
// point.
void TextEffect::AddText(const char* text, int32_t delay, Vector3& from, Vector3& to, Font* font) {
    if (!text || capacity <= 0) return;
    float savedScale = font ? font->scale : 1.0f;
    if (font) font->scale = 1.0f;
    int32_t now = MenuNow();
    for (int32_t i = 0; text[i]; ++i) {
        EffectLetter& letter = letters[cursor];
        letter.startScale = startScale;
        letter.endScale = endScale;
        letter.progress = 0;
        letter.startTime = now + delay + i * letterStep;
        letter.character = uint8_t(text[i]);
        SetFlightPoints(letter.path, from, to);
        char one[2] = {text[i], 0};
        float w = font ? font->GetTextWidth(one) : 0;
        to.x += w * endScale;
        // Starting points are spaced by the mean of both scales. A letter 20 wide with scales 0.2
        // and 1.0 moves `to` by 20 and `from` by 12.
        from.x += w * (startScale + endScale) / 2;
        // When the ring is full, new text overwrites letters from the first slot on.
        if (++cursor >= capacity) cursor = 0;
    }
    if (font) font->scale = savedScale;
}

// Starts at letter 0, wherever the cursor was, and leaves it behind the last replaced letter,
// where the next AddText continues. Letters beyond a shorter text keep their old characters, and
// the spacing remains that of the old text.
void TextEffect::ReplaceText(const char* text) {
    if (!text || capacity <= 0) return;
    cursor = 0;
    for (int32_t i = 0; text[i] && i < capacity; ++i) {
        letters[cursor].character = uint8_t(text[i]);
        if (++cursor >= capacity) cursor = 0;
    }
}

// The due time doubles as the slot's used mark: Render takes 0 for an empty slot.
void TextEffect::QueueEvent(int32_t type, int32_t delay) {
    eventTypes[eventRing] = type;
    eventTimes[eventRing] = MenuNow() + delay;
    eventRing = (eventRing + 1) % TEXT_EVENT_SLOTS;
}

void TextEffect::Render(RenderDevice* device, Font* font) {
    int32_t now = MenuNow();
    for (int32_t i = 0; i < capacity; ++i) {
        EffectLetter& letter = letters[i];
        // Skips idle letters, whose progress is -1, and letters still waiting for their start
        // time.
        if (!(letter.progress >= 0) || now - letter.startTime <= 0) continue;
        AdvanceFlight(letter.progress, letter.startTime, rate, now);
        char one[2] = {char(letter.character), 0};
        // Progress runs on past 1 after landing, and the glow fades over that stretch: full
        // strength just after 1, half at 2501, none at 5001.
        if (glow && letter.progress > 1 && letter.progress <= 5001 && font) {
            font->scale = letter.endScale;
            const Vector3& p = letter.path[2];
            float d = std::hypot(p.x - centerX, p.y - centerY) / ((centerX + centerY) / 2);
            float gx = (d * wobbleX + p.x - centerX) * fade + centerX;
            float gy = (d * wobbleY + p.y - centerY) * fade + centerY;
            font->DrawGlyphBox(device, gx, gy, one, (5001 - letter.progress) * 0.0002f);
        }
        float t = letter.progress < 1 ? letter.progress : 1;
        SetCurveBasis(t);
        float x, y;
        EvalFlight(letter.path, &x, &y);
        if (!font) continue;
        font->scale = (letter.startScale + (letter.endScale - letter.startScale) * t) * fade;
        // Distance from the centre in units of the centre's mean coordinate, 280 for (320, 240).
        // Wobble is multiplied by it, so letters at the centre stay still and those further out
        // swing more.
        float d = std::hypot(x - centerX, y - centerY) / ((centerX + centerY) / 2);
        float f2 = fade * fade;
        // As `fade` falls, the offsets from the centre shrink with its square, which draws the
        // text together while it gets smaller.
        font->Draw(device, (d * wobbleX + x - centerX) * f2 + centerX, (d * wobbleY + y - centerY) * f2 + centerY, one);
    }
    for (int32_t s = 0; s < TEXT_EVENT_SLOTS; ++s) {
        int32_t due = eventTimes[s];
        if (due == 0 || now - due <= 0) continue;
        float passed = float(now - due) * 0.001f;
        // An event takes 900 ms, so `fade` gets down to about 0.1 before the letters are cleared.
        // A larger value of `passed` does no harm, as the same pass ends the event and resets both
        // fields.
        fade = 1 - passed;
        exit = passed < 1 ? passed : 1;
        if (now - (due + 900) <= 0) continue;
        eventTimes[s] = 0;
        bool all = eventTypes[s] == TEXT_EVENT_CLEAR;
        for (int32_t i = 0; i < capacity; ++i) {
            EffectLetter& letter = letters[i];
            // A fade event spares letters whose start time is still ahead, so the next text can be
            // queued while the old one leaves.
            if (all || letter.startTime - now < 0) {
                letter.progress = -1;
                letter.startTime = 0;
            }
        }
        fade = 1;
        exit = 0;
    }
}

// ---- text lines ------------------------------------------------------------------------

void AddTextLine(TextEffect* effect, Font* font, int32_t delay, int32_t x, int32_t y, float scale, const char* text) {
    if (!effect) return;
    effect->startScale = 0.2f;
    effect->endScale = scale;
    Vector3 from{-100, 480, 0.1f}, to{float(x), float(y), 0.8f};
    effect->AddText(text, delay, from, to, font);
}

// The longest value, -2147483648, needs 12 bytes with its terminator.
void AddNumberLine(TextEffect* effect, Font* font, int32_t delay, int32_t x, int32_t y, float scale, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    AddTextLine(effect, font, delay, x, y, scale, text);
}

// Measures at the final scale and leaves the font at that scale. The left edge is cut to a whole
// pixel: x 320 and width 101 give 269.
void AddCenteredText(TextEffect* effect, Font* font, int32_t delay, int32_t x, int32_t y, float scale,
                     const char* text) {
    if (!font || !text) return;
    font->scale = scale;
    float width = font->GetTextWidth(text);
    AddTextLine(effect, font, delay, int32_t(float(x) - width / 2), y, scale, text);
}

// Cuts the text at each space in turn and measures from the line's start. A line ends with the
// word that takes it past `width`: if its words end at 60, 95 and 130 with a width of 100, all
// three stay together. Each further line starts 100 ms later. The space can be put back at once
// because the letters hold copies of the characters.
void AddWrappedText(TextEffect* effect, Font* font, int32_t delay, int32_t x, int32_t y, float scale, char* text,
                    int32_t width, int32_t lineStep) {
    if (!effect || !font || !text) return;
    font->scale = scale;
    effect->startScale = 0.2f;
    effect->endScale = scale;
    if (!*text) return;
    char* lineStart = text;
    for (char* c = text; *c; ++c) {
        if (*c != ' ') continue;
        *c = 0;
        font->scale = scale;
        bool overflows = font->GetTextWidth(lineStart) > float(width);
        if (overflows) {
            AddTextLine(effect, font, delay, x, y, scale, lineStart);
            y += lineStep;
            delay += 100;
        }
        *c = ' ';
        if (overflows) lineStart = c + 1;
    }
    // The rest goes out unmeasured, as only spaces trigger a check.
    if (*lineStart) AddTextLine(effect, font, delay, x, y, scale, lineStart);
}

// Measures all complete pairs first, since the row's left edge depends on the total: 200 pixels
// start at x 220. Labels are shifted down by `dy` against their values. The effect keeps a
// letterStep of 0 and a startScale of 0.1 afterwards.
void AddPairRow(TextEffect* effect, Font* font, int32_t delay, int32_t y, int32_t dy, float scaleA, float scaleB,
                const char* label1, const char* value1, const char* label2, const char* value2, const char* label3,
                const char* value3) {
    if (!effect || !font) return;
    const char* items[6] = {label1, value1, label2, value2, label3, value3};
    float widths[6] = {};
    float total = 0;
    for (int pair = 0; pair < 3; ++pair) {
        if (!items[pair * 2] || !items[pair * 2 + 1]) continue;
        font->scale = scaleA;
        widths[pair * 2] = font->GetTextWidth(items[pair * 2]);
        font->scale = scaleB;
        widths[pair * 2 + 1] = font->GetTextWidth(items[pair * 2 + 1]);
        total += widths[pair * 2] + widths[pair * 2 + 1];
    }
    effect->letterStep = 0;
    effect->startScale = 0.1f;
    float x = 320 - total / 2;
    for (int pair = 0; pair < 3; ++pair) {
        if (!items[pair * 2] || !items[pair * 2 + 1]) continue;
        for (int k = 0; k < 2; ++k) {
            int i = pair * 2 + k;
            effect->endScale = k == 0 ? scaleA : scaleB;
            Vector3 from{-300, 0, 0.1f}, to{x, float(k == 0 ? y + dy : y), 0.8f};
            effect->AddText(items[i], delay, from, to, font);
            // AddText moved only the local `to`, so x is advanced here by the measured width.
            x += widths[i];
        }
    }
    effect->endScale = 1.0f;
}

// ---- the pool --------------------------------------------------------------------------

namespace {

struct TextEffectPool {
    TextEffectPool() {
        for (int32_t i = 0; i < TEXT_EFFECT_POOL_SIZE; ++i) {
            effects[i] = new TextEffect(512);
            slots[i] = -1;
        }
    }
    ~TextEffectPool() {
        for (TextEffect* e : effects) delete e;
    }
    TextEffect* effects[TEXT_EFFECT_POOL_SIZE];
    int32_t slots[TEXT_EFFECT_POOL_SIZE];  // -1 free, 1 taken
    int32_t cursor = 0;
};

// Built on first use, so it exists however early it is asked for.
TextEffectPool& Pool() {
    static TextEffectPool pool;
    return pool;
}

// The clears keep the effect busy for about 900 ms more, and text added to it in that time is
// cleared as well. The cursor moves one slot on from where the last search ended, not from `i`.
void GiveBack(TextEffectPool& pool, int32_t i) {
    // Twenty-four clears fill every event slot, whatever was queued before.
    for (int k = 0; k < 24; ++k) pool.effects[i]->QueueEvent(TEXT_EVENT_CLEAR, 1);
    pool.slots[i] = -1;
    pool.cursor = (pool.cursor + 1) % TEXT_EFFECT_POOL_SIZE;
}

// Built before the program's entry, as the screens expect it there.
[[maybe_unused]] const TextEffectPool& pool_at_start = Pool();

}  // namespace

// Searches round the ring from the cursor, for example 14, 15, 0, 1, and leaves the cursor on the
// slot it takes.
TextEffect* AcquireTextEffect() {
    TextEffectPool& pool = Pool();
    for (int32_t n = 0; n < TEXT_EFFECT_POOL_SIZE; ++n) {
        int32_t i = (pool.cursor + n) % TEXT_EFFECT_POOL_SIZE;
        if (pool.slots[i] != -1) continue;
        pool.cursor = i;
        pool.slots[i] = 1;
        return pool.effects[i];
    }
    // All taken: the caller gets none rather than a search without end.
    return nullptr;
}

// Null and pointers from outside the pool match no slot and are ignored.
void ReleaseTextEffect(TextEffect* effect) {
    TextEffectPool& pool = Pool();
    for (int32_t i = 0; i < TEXT_EFFECT_POOL_SIZE; ++i)
        if (pool.effects[i] == effect && effect) GiveBack(pool, i);
}

// Clears free effects too; the sixteen cursor steps bring it back to where it was.
void ReleaseAllTextEffects() {
    TextEffectPool& pool = Pool();
    for (int32_t i = 0; i < TEXT_EFFECT_POOL_SIZE; ++i) GiveBack(pool, i);
}

void RenderTextEffects(RenderDevice* device, Font* font, float time) {
    TextEffectPool& pool = Pool();
    for (TextEffect* e : pool.effects) {
        // Motion comes first so that the letters use this frame's centre; the `exit` it reads was
        // set by the previous Render.
        UpdateMotion(e, time);
        e->Render(device, font);
    }
}

TextEffect* PoolTextEffect(int32_t slot) {
    return slot >= 0 && slot < TEXT_EFFECT_POOL_SIZE ? Pool().effects[slot] : nullptr;
}

bool TextEffectTaken(int32_t slot) { return slot >= 0 && slot < TEXT_EFFECT_POOL_SIZE && Pool().slots[slot] == 1; }
