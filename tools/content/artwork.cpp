/*
 * Paints motifs straight into a caller's Picture, with no state kept between calls, so whatever is
 * drawn later covers what lies beneath it. Splats take their irregular shape from hashes of a
 * seed, which makes the same seed and size repeat the same splat. Panels work out coverage pixel
 * by pixel, while lettering loads a type face for each call and builds its effects from shifted
 * copies of the text.
 */
#include "tools/content/artwork.h"

#include <algorithm>
#include <cmath>

#include "tools/content/procedural.h"
#include "tools/content/type_face.h"

namespace content {

void DrawSplat(Picture& p, float cx, float cy, float radius, const Colour& colour, uint32_t seed) {
    p.FillCircle(cx, cy, radius, colour);
    int lobes = 7 + static_cast<int>(HashUnit(seed) * 6);
    for (int i = 0; i < lobes; ++i) {
        // The jitter stays under one lobe's share of the circle, so lobes keep their order round
        // the body and no wide gap opens.
        float a = 6.2831853f * (i + HashUnit(seed, i, 1) * 0.7f) / lobes;
        float d = radius * (0.6f + 0.5f * HashUnit(seed, i, 2));
        float r = radius * (0.25f + 0.3f * HashUnit(seed, i, 3));
        p.FillCircle(cx + std::cos(a) * d, cy + std::sin(a) * d, r, colour);
        p.DrawLine(cx, cy, cx + std::cos(a) * d, cy + std::sin(a) * d, r * 1.2f, colour);
    }
    int drops = 10 + static_cast<int>(HashUnit(seed, 9) * 10);
    for (int i = 0; i < drops; ++i) {
        float a = 6.2831853f * HashUnit(seed, i, 4);
        float d = radius * (1.1f + 0.7f * HashUnit(seed, i, 5));
        p.FillCircle(cx + std::cos(a) * d, cy + std::sin(a) * d, radius * (0.04f + 0.1f * HashUnit(seed, i, 6)),
                     colour);
    }
    // Runs start at the centre's height, hidden by the body. With radius 100 and a hash of 0.5,
    // len is 110 and the run ends 160 below the centre.
    int runs = 2 + static_cast<int>(HashUnit(seed, 10) * 3);
    for (int i = 0; i < runs; ++i) {
        float x = cx + radius * (HashUnit(seed, i, 7) - 0.5f) * 1.2f;
        float len = radius * (0.6f + HashUnit(seed, i, 8));
        float w = radius * 0.12f;
        p.DrawLine(x, cy, x, cy + radius * 0.5f + len, w, colour);
        p.FillCircle(x, cy + radius * 0.5f + len, w * 0.9f, colour);
    }
}

bool SplatReaches(float cx, float cy, float radius, float x0, float y0, float x1, float y1) {
    return cx + 1.9f * radius > x0 && cx - 1.9f * radius < x1 && cy + 2.3f * radius > y0 && cy - 1.9f * radius < y1;
}

void DrawPanel(Picture& p, int x0, int y0, int x1, int y1, float corner, const Colour& fill, const Colour& border,
               float borderWidth) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            // Distance past the corner circle's centre line, zero in the middle band, so one
            // formula serves straight edges and corners.
            float qx = std::max({x0 + corner - px, 0.0f, px - (x1 - corner)});
            float qy = std::max({y0 + corner - py, 0.0f, py - (y1 - corner)});
            float d = std::hypot(qx, qy) - corner;  // negative inside
            float inside = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (inside <= 0) continue;
            // With corner 10 and borderWidth 2, d = -0.5 gives pure border and d = -2.5 pure fill.
            // The middle has d = -corner, so a corner below borderWidth + 0.5 tints the whole
            // panel.
            float edge = std::clamp(d + borderWidth + 0.5f, 0.0f, 1.0f);
            Colour c = Mix(fill, border, edge);
            p.Blend(x, y, c, inside);
        }
}

void VerticalGradient(Picture& p, const Colour& top, const Colour& bottom) {
    for (int y = 0; y < p.Height(); ++y) {
        // The max keeps a picture one row high from dividing by zero.
        Colour c = Mix(top, bottom, static_cast<float>(y) / std::max(1, p.Height() - 1));
        for (int x = 0; x < p.Width(); ++x) p.Set(x, y, c);
    }
}

void DrawTitle(Picture& p, float centreX, float baseline, int size, const std::string& text, const Colour& fill,
               const Colour& outline) {
    TypeFace face(DejaVuPath("DejaVuSans-Bold.ttf"), size);
    float x = centreX - face.TextWidth(text) / 2;
    // At least 2, so the outline still shows round the fill copies shifted by one pixel.
    int o = std::max(2, size / 14);
    for (int dy = -o; dy <= o; ++dy)
        for (int dx = -o; dx <= o; ++dx)
            if (dx * dx + dy * dy <= o * o) face.Draw(p, x + dx, baseline + dy, text, outline);
    face.Draw(p, x, baseline, text, fill);
    // The lighter copy sits a pixel higher and the last fill a pixel lower, leaving light only
    // along upper edges; this order matters.
    face.Draw(p, x, baseline - 1, text, Mix(fill, Colour(1, 1, 1), 0.3f));
    face.Draw(p, x, baseline + 1, text, fill);
}

void DrawLabel(Picture& p, float x, float baseline, int size, const std::string& text, const Colour& colour,
               const char* faceName, bool centred) {
    TypeFace face(DejaVuPath(faceName), size);
    if (centred)
        face.DrawCentred(p, x, baseline, text, colour);
    else
        face.Draw(p, x, baseline, text, colour);
}

}  // namespace content
