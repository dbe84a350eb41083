/*
 * Builds pictures in code from repeatable integer hashes. A hash of lattice coordinates and a seed
 * becomes a value from 0 to 1; smooth noise, layered noise and cell noise are built on it, and
 * Paint calls a colour function once per pixel with coordinates from 0 to 1. Texture functions
 * mostly turn noise into a brightness factor for a base colour, then mix in a second colour where
 * another noise passes a threshold. No state is kept between calls, so equal arguments give equal
 * pictures, and small offsets to the seed keep the layers of one picture from repeating each
 * other.
 */
#include "tools/content/procedural.h"

#include <algorithm>
#include <cmath>

namespace content {

// Each input gets its own odd multiplier, so swapping a and b gives another result; the shifts and
// multiplies then spread every input bit through the word. Unsigned overflow simply wraps.
// Changing a constant here changes every picture built on the hash.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Dropping the low 8 bits leaves 24, which a float holds exactly. The largest result is 16777215 /
// 16777216, so 1 is never returned and a point placed by it stays inside its cell.
float HashUnit(uint32_t a, uint32_t b, uint32_t c) { return (Hash(a, b, c) >> 8) / 16777216.0f; }

namespace {
// The slope is zero at 0 and 1, so neighbouring lattice squares join without a visible crease.
// Expects t from 0 to 1.
float Smooth(float t) { return t * t * (3 - 2 * t); }
// The remainder of a negative number is negative in C++, hence the second step: for i = -1 and n =
// 8, -1 + 8 gives 7. n must be above zero.
int Wrap(int i, int n) { return ((i % n) + n) % n; }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The share of a sky picture's height that the dome's cap round a pole takes (the sky's
// dome has eight rings: its first ring lies 1 - cos 22.5 degrees, 0.076, from the pole), and
// how far beyond it the clouds take to come in.
constexpr float SKY_POLE_ROWS = 0.08f;
// Clouds are absent up to v = 0.08 and reach full strength at 0.08 + 0.45 = 0.53.
constexpr float SKY_POLE_FADE = 0.45f;
}  // namespace

// Blends the hashed values of the four surrounding lattice points. x and y are in lattice units,
// and the pattern repeats every `period` units in both directions: with period 8, x = 7.5 blends
// columns 7 and 0. A texture joins at its edges only if its coordinates span a whole number of
// periods.
float TileNoise(float x, float y, int period, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = Smooth(x - fx), ty = Smooth(y - fy);
    auto v = [&](int i, int j) {
        return HashUnit(static_cast<uint32_t>(Wrap(i, period)), static_cast<uint32_t>(Wrap(j, period)), seed);
    };
    float a = v(ix, iy), b = v(ix + 1, iy), c = v(ix, iy + 1), d = v(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Adds octaves of doubling frequency and shrinking weight, then divides by the total weight so the
// result stays within 0 to 1. Needs at least one octave, otherwise the division is 0 by 0.
float Fbm(float x, float y, int period, int octaves, uint32_t seed, float gain) {
    float sum = 0, amp = 1, norm = 0;
    float scale = 1;
    for (int o = 0; o < octaves; ++o) {
        // The period doubles with the frequency, so all octaves repeat over the same stretch of x:
        // for period 8 the second octave covers 16 units while x covers 8. The seed step gives
        // each octave its own lattice.
        sum += amp * TileNoise(x * scale, y * scale, period * static_cast<int>(scale), seed + o * 101u);
        norm += amp;
        amp *= gain;
        scale *= 2;
    }
    return sum / norm;
}

// Distance, in cells, to the nearest of the points scattered one per cell. Here x and y run from 0
// to 1 over the whole tile, unlike TileNoise, which takes lattice units.
float CellNoise(float x, float y, int cells, uint32_t seed) {
    float gx = x * cells, gy = y * cells;
    int cx = static_cast<int>(std::floor(gx)), cy = static_cast<int>(std::floor(gy));
    float best = 10;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int i = cx + dx, j = cy + dy;
            // The hash uses the wrapped cell, but the point is placed from the unwrapped i and j.
            // That keeps distances right across the tile's edge while both sides see the same
            // points.
            uint32_t wi = static_cast<uint32_t>(Wrap(i, cells)), wj = static_cast<uint32_t>(Wrap(j, cells));
            float px = i + HashUnit(wi, wj, seed), py = j + HashUnit(wi, wj, seed + 1);
            best = std::min(best, std::hypot(gx - px, gy - py));
        }
    // A point outside the 3 x 3 block is at least one cell away, so capping at 1 makes the small
    // search exact.
    return std::min(best, 1.0f);
}

// Difference between the distances to the second nearest and the nearest point. It is 0 on the
// border between two cells, where both are equally far, and grows towards a cell's inside. The
// search is 5 x 5 because the second nearest point can lie further off than the nearest.
float CellEdge(float x, float y, int cells, uint32_t seed) {
    float gx = x * cells, gy = y * cells;
    int cx = static_cast<int>(std::floor(gx)), cy = static_cast<int>(std::floor(gy));
    float f1 = 10, f2 = 10;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            int i = cx + dx, j = cy + dy;
            uint32_t wi = static_cast<uint32_t>(Wrap(i, cells)), wj = static_cast<uint32_t>(Wrap(j, cells));
            float px = i + HashUnit(wi, wj, seed), py = j + HashUnit(wi, wj, seed + 1);
            float d = std::hypot(gx - px, gy - py);
            if (d < f1) {
                // The old nearest point becomes the second nearest, so it must be saved before f1
                // is overwritten.
                f2 = f1;
                f1 = d;
            } else if (d < f2) {
                f2 = d;
            }
        }
    return f2 - f1;
}

Picture Paint(int width, int height, const std::function<Colour(float, float)>& f) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.Set(x, y, f((x + 0.5f) / width, (y + 0.5f) / height));
    return p;
}

namespace {
// Factors above 1 are allowed and saturate at white instead of overflowing; alpha passes through
// unscaled.
Colour Shade(const Colour& c, float s) { return {Clamp01(c.r * s), Clamp01(c.g * s), Clamp01(c.b * s), c.a}; }
}  // namespace

Picture GrassTexture(uint32_t seed, const Colour& base) {
    return Paint(256, 256, [&](float u, float v) {
        float n = Fbm(u * 8, v * 8, 8, 5, seed);
        // Four times as many lattice steps across as down stretches the noise into upright
        // strokes.
        float blades = TileNoise(u * 128, v * 32, 128, seed + 7);
        float dry = Fbm(u * 4, v * 4, 4, 3, seed + 3);
        Colour c = Shade(base, 0.7f + 0.5f * n + 0.25f * (blades - 0.5f));
        // Dry patches start where the noise passes 0.6 and never cover more than half: dry = 0.8
        // gives 0.5 * 0.5 = 0.25 of the straw colour.
        return Mix(c, Colour(0.55f, 0.5f, 0.25f), Clamp01((dry - 0.6f) * 2.5f) * 0.5f);
    });
}

Picture DirtTexture(uint32_t seed, const Colour& base) {
    return Paint(256, 256, [&](float u, float v) {
        float n = Fbm(u * 8, v * 8, 8, 6, seed);
        float pebbles = 1 - CellNoise(u, v, 24, seed + 5);
        // The sixth power leaves only small bright spots round the cell points: a distance of 0.1
        // gives 0.9^6 = 0.53, a distance of 0.5 only 0.016.
        float s = 0.75f + 0.45f * n + 0.25f * std::pow(pebbles, 6.0f);
        return Shade(base, s);
    });
}

Picture ConcreteTexture(uint32_t seed, const Colour& base, bool panels) {
    return Paint(256, 256, [&](float u, float v) {
        float n = Fbm(u * 16, v * 16, 16, 5, seed);
        float stain = Fbm(u * 4, v * 4, 4, 3, seed + 9);
        float s = 0.8f + 0.3f * n - 0.25f * Clamp01((stain - 0.55f) * 3);
        if (panels) {
            // Two panels each way, 128 pixels to a panel, so the 0.012 joint is two pixels wide
            // and the hole below has a radius of about 2.5 pixels.
            float fu = std::fmod(u * 2, 1.0f), fv = std::fmod(v * 2, 1.0f);
            if (fu < 0.012f || fv < 0.012f) s *= 0.55f;
            float holes = std::hypot(fu - 0.15f, fv - 0.15f);
            if (holes < 0.02f) s *= 0.5f;
        }
        return Shade(base, s);
    });
}

Picture MetalTexture(uint32_t seed, const Colour& base) {
    return Paint(256, 256, [&](float u, float v) {
        float brushed = TileNoise(u * 4, v * 256, 256, seed) * 0.5f + TileNoise(u * 2, v * 128, 128, seed + 1) * 0.5f;
        float rust = Fbm(u * 8, v * 8, 8, 5, seed + 2);
        // Eight ridges of 32 rows each; 0.06 of that darkens the first two rows. Rust is mixed in
        // after this factor, so full rust hides the ridge.
        float ridge = std::fmod(v * 8, 1.0f) < 0.06f ? 0.7f : 1.0f;
        Colour c = Shade(base, (0.8f + 0.3f * brushed) * ridge);
        return Mix(c, Colour(0.45f, 0.25f, 0.12f), Clamp01((rust - 0.62f) * 3));
    });
}

Picture PlankTexture(uint32_t seed, const Colour& base, int planks) {
    return Paint(256, 256, [&](float u, float v) {
        int plank = static_cast<int>(v * planks);
        float fv = v * planks - plank;
        // One random shift per plank moves its grain, rings and knot together, so neighbouring
        // planks do not line up.
        float offset = HashUnit(static_cast<uint32_t>(plank), seed);
        float grain = TileNoise((u + offset) * 4, fv * 24 + plank * 7, 64, seed + 3);
        float rings = std::sin((u * 40 + grain * 6 + offset * 20) * 3.14159f) * 0.5f + 0.5f;
        float s = 0.75f + 0.2f * rings + 0.15f * (HashUnit(static_cast<uint32_t>(plank), seed + 9) - 0.5f);
        if (fv < 0.04f || fv > 0.96f) s *= 0.45f;
        // Scaling the plank's height by 0.3 makes the knot an ellipse in these coordinates. Each
        // plank has one, halfway up, where the fraction of u + offset is 0.5.
        float knot = std::hypot(std::fmod(u + offset, 1.0f) - 0.5f, (fv - 0.5f) * 0.3f);
        if (knot < 0.03f) s *= 0.6f;
        return Shade(base, s);
    });
}

Picture BarkTexture(uint32_t seed, const Colour& base) {
    return Paint(256, 256, [&](float u, float v) {
        float ridges = Fbm(u * 16, v * 2, 16, 4, seed);
        // The low power lifts all but the smallest values, leaving narrow dark cracks: a sine of
        // 0.1 already gives 0.5. The ridge noise bends the cracks sideways.
        float cracks = std::pow(std::fabs(std::sin((u * 12 + ridges * 2) * 3.14159f)), 0.3f);
        float n = Fbm(u * 8, v * 8, 8, 5, seed + 4);
        return Shade(base, 0.45f + 0.45f * cracks + 0.3f * n);
    });
}

Picture LeavesTexture(uint32_t seed, const Colour& base) {
    return Paint(256, 256, [&](float u, float v) {
        float cells = CellNoise(u, v, 12, seed);
        float cells2 = CellNoise(u + 0.37f, v + 0.61f, 18, seed + 3);
        float n = Fbm(u * 8, v * 8, 8, 4, seed + 1);
        // The smaller distance wins, so leaves of both sizes overlap and the gaps of one layer are
        // filled by the other.
        float leaf = std::min(cells, cells2);
        float s = 0.5f + 0.6f * (1 - leaf) * n + 0.2f * n;
        Colour c = Shade(base, s);
        return Mix(c, Colour(0.7f, 0.8f, 0.3f), Clamp01((n - 0.7f) * 2) * 0.4f);
    });
}

Picture BrickTexture(uint32_t seed, const Colour& brick, const Colour& mortar, int rows) {
    return Paint(256, 256, [&](float u, float v) {
        int row = static_cast<int>(v * rows);
        float fv = v * rows - row;
        // With 32 rows there are 16 bricks across, each twice as wide as it is tall. Odd rows move
        // by half a brick.
        float shifted = u * (rows / 2.0f) + (row % 2 ? 0.5f : 0.0f);
        int col = static_cast<int>(std::floor(shifted));
        float fu = shifted - col;
        float n = Fbm(u * 16, v * 16, 16, 4, seed);
        // A brick's width is twice its height, so 0.04 across and 0.08 down give joints of equal
        // thickness.
        if (fv < 0.08f || fu < 0.04f) return Shade(mortar, 0.8f + 0.3f * n);
        float tint =
            HashUnit(static_cast<uint32_t>(col % (rows / 2 > 0 ? rows / 2 : 1)), static_cast<uint32_t>(row), seed);
        return Shade(brick, 0.75f + 0.25f * tint + 0.2f * n);
    });
}

Picture StoneWallTexture(uint32_t seed, const Colour& base) {
    return Paint(256, 256, [&](float u, float v) {
        // Mortar lines are dark only near cell borders; the stone has full brightness once the
        // edge value reaches 1/6.
        float edge = Clamp01(CellEdge(u, v, 6, seed) * 6);
        float n = Fbm(u * 16, v * 16, 16, 4, seed + 2);
        float moss = Fbm(u * 4, v * 4, 4, 3, seed + 8);
        Colour s = Shade(base, (0.45f + 0.6f * edge) * (0.75f + 0.4f * n));
        return Mix(s, Colour(0.25f, 0.4f, 0.15f), Clamp01((moss - 0.6f) * 3) * 0.6f);
    });
}

Picture RockTexture(uint32_t seed, const Colour& base) {
    return Paint(256, 256, [&](float u, float v) {
        float n = Fbm(u * 4, v * 4, 4, 7, seed, 0.6f);
        // Six light and dark bands down the tile, bent by the same noise that shades the rock.
        float strata = std::sin((v * 12 + n * 4) * 3.14159f) * 0.5f + 0.5f;
        return Shade(base, 0.55f + 0.5f * n + 0.15f * strata);
    });
}

Picture LogTexture(uint32_t seed) { return BarkTexture(seed, Colour(0.35f, 0.25f, 0.16f)); }

Picture GravelTexture(uint32_t seed, const Colour& base) {
    return Paint(256, 256, [&](float u, float v) {
        float c = CellNoise(u, v, 32, seed);
        // Brightness falls from 1 at a cell point to 0 at a distance of 0.625 cells, which leaves
        // dark gaps between stones.
        float stone = Clamp01(1 - c * 1.6f);
        float tint = HashUnit(static_cast<uint32_t>(u * 32), static_cast<uint32_t>(v * 32), seed);
        float n = Fbm(u * 8, v * 8, 8, 4, seed + 1);
        return Shade(base, 0.6f + 0.35f * stone + 0.15f * tint + 0.15f * n);
    });
}

Picture PlasterTexture(uint32_t seed, const Colour& base) {
    return Paint(256, 256, [&](float u, float v) {
        float n = Fbm(u * 16, v * 16, 16, 5, seed);
        // Dirt appears only in the bottom quarter, where v is above 0.75, and the noise breaks it
        // into streaks.
        float dirt = Clamp01((v - 0.75f) * 3) * Fbm(u * 8, v * 2, 8, 3, seed + 2);
        return Shade(base, 0.85f + 0.2f * n - 0.35f * dirt);
    });
}

Picture RoofTexture(uint32_t seed, const Colour& base) {
    return Paint(256, 256, [&](float u, float v) {
        int row = static_cast<int>(v * 8);
        float fv = v * 8 - row;
        float shifted = u * 8 + (row % 2 ? 0.5f : 0.0f);
        float fu = shifted - std::floor(shifted);
        float curve = std::sin(fu * 3.14159f);
        float n = Fbm(u * 16, v * 16, 16, 4, seed);
        // Each row brightens downwards from 0.6 to 1 and drops back at the next one, which reads
        // as a shadow under the overlap. The sine rounds each tile across its width.
        float s = (0.55f + 0.4f * curve) * (0.6f + 0.4f * fv) * (0.85f + 0.3f * n);
        return Shade(base, s);
    });
}

Picture AsphaltTexture(uint32_t seed) {
    return Paint(256, 256, [&](float u, float v) {
        // Pixel centres times 256 truncate to the pixel's own index, so each pixel gets its own
        // grain.
        float grit = HashUnit(static_cast<uint32_t>(u * 256), static_cast<uint32_t>(v * 256), seed);
        float n = Fbm(u * 8, v * 8, 8, 5, seed + 1);
        float patch = Fbm(u * 2, v * 2, 2, 3, seed + 2);
        float s = 0.18f + 0.08f * grit + 0.1f * n + (patch > 0.62f ? -0.04f : 0.0f);
        return Colour(s, s, s * 1.05f);
    });
}

Picture SidewalkTexture(uint32_t seed) {
    return Paint(256, 256, [&](float u, float v) {
        float fu = std::fmod(u * 4, 1.0f), fv = std::fmod(v * 4, 1.0f);
        float n = Fbm(u * 16, v * 16, 16, 4, seed);
        float s = 0.55f + 0.15f * n;
        if (fu < 0.03f || fv < 0.03f) s *= 0.6f;
        return Colour(s, s * 0.98f, s * 0.94f);
    });
}

Picture FacadeTexture(uint32_t seed, const Colour& wall) {
    Picture p = BrickTexture(seed, wall, Colour(0.6f, 0.58f, 0.55f), 32);
    // Two floors of two windows each, so one tile covers a storey pair.
    for (int floor = 0; floor < 2; ++floor)
        for (int w = 0; w < 2; ++w) {
            // Windows are 72 x 84 pixels in 128-pixel squares with 28 pixels free on either side,
            // so they stay evenly spaced when the tile repeats. These numbers rely on the
            // 256-pixel brick picture.
            int x0 = 28 + w * 128, y0 = 24 + floor * 128, x1 = x0 + 72, y1 = y0 + 84;
            // The frame goes down first because the glass is painted over its middle.
            p.FillRect(x0 - 4, y0 - 4, x1 + 4, y1 + 6, Colour(0.55f, 0.52f, 0.48f));
            bool lit = HashUnit(static_cast<uint32_t>(floor * 2 + w), seed) > 0.6f;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    float t = static_cast<float>(y - y0) / (y1 - y0);
                    Colour glass = lit ? Mix(Colour(0.9f, 0.8f, 0.5f), Colour(0.7f, 0.55f, 0.3f), t)
                                       : Mix(Colour(0.25f, 0.3f, 0.38f), Colour(0.1f, 0.12f, 0.16f), t);
                    // Differences from -2 to 2 pass, so the cross bars are five pixels thick.
                    if (std::abs(x - (x0 + x1) / 2) < 3 || std::abs(y - (y0 + y1) / 2) < 3)
                        glass = Colour(0.3f, 0.28f, 0.25f);
                    p.Set(x, y, glass);
                }
        }
    return p;
}

Picture BaseTexture(uint32_t seed, const Colour& team) {
    Picture p = ConcreteTexture(seed, Colour(0.62f, 0.62f, 0.6f), false);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // The larger of the two axis distances draws a square outline, while the hypotenuse
            // below draws the ring and the disc. 127.5 is the middle of pixels 0 to 255.
            float d = std::max(std::fabs(x - 127.5f), std::fabs(y - 127.5f));
            float ring = std::hypot(x - 127.5f, y - 127.5f);
            bool stripe = (d > 112 && d < 124) || (ring > 60 && ring < 72) || (ring < 20);
            if (stripe) p.Blend(x, y, team, 0.85f);
        }
    return p;
}

Picture CamouflageTexture(uint32_t seed, const Colour& a, const Colour& b, const Colour& c, int size) {
    return Paint(size, size, [&](float u, float v) {
        float n1 = Fbm(u * 4, v * 4, 4, 4, seed);
        float n2 = Fbm(u * 4, v * 4, 4, 4, seed + 17);
        // The order decides overlaps: b covers c, and a fills what is left. Both noises use u and
        // v, so size changes the sharpness and not the layout.
        if (n1 > 0.55f) return b;
        if (n2 > 0.58f) return c;
        return a;
    });
}

namespace {

// A dusk skyline of blocks with lit windows, standing on the horizon: `up` is the height above
// it (0..1 of the picture), `gu` the position around the sky. Transparent where there is sky.
bool SkylinePixel(float gu, float up, uint32_t seed, Colour& out) {
    // Forty blocks go round the whole sky. Taking block % 40 in the hashes joins the end to the
    // start, and the different third arguments give each feature its own draw.
    int block = static_cast<int>(gu * 40);
    float width = 0.6f + 0.4f * HashUnit(static_cast<uint32_t>(block % 40), seed, 5);
    float inBlock = gu * 40 - static_cast<float>(block);
    float height = 0.04f + 0.16f * HashUnit(static_cast<uint32_t>(block % 40), seed);
    // A few towers stand well above the rest; some blocks carry a roof box or an aerial.
    if (HashUnit(static_cast<uint32_t>(block % 40), seed, 7) > 0.85f) height += 0.12f;
    if (inBlock > width) height *= 0.55f;  // a lower block in the gap
    // The box and the aerial sit below 0.52 of the block, and width is at least 0.6, so neither
    // can fall in the lowered gap.
    bool roofBox = HashUnit(static_cast<uint32_t>(block % 40), seed, 9) > 0.6f && inBlock > 0.2f && inBlock < 0.4f &&
                   up < height + 0.02f;
    bool aerial = HashUnit(static_cast<uint32_t>(block % 40), seed, 11) > 0.75f && std::fabs(inBlock - 0.5f) < 0.015f &&
                  up < height + 0.07f;
    // `out` is left untouched when this returns false, so the caller must test the result first.
    if (up >= height && !roofBox && !aerial) return false;
    Colour building(0.07f, 0.06f, 0.1f);
    float wx = std::fmod(gu * 40 * 7, 1.0f), wy = std::fmod(up * 110, 1.0f);
    // Seven window columns per block make 280 round the sky, and the hash uses the same 280 by 110
    // grid, so a window is lit as a whole. About 28 in 100 are lit.
    bool window = up < height - 0.01f && wx > 0.35f && wx < 0.8f && wy > 0.45f &&
                  HashUnit(static_cast<uint32_t>(gu * 280), static_cast<uint32_t>(up * 110), seed) > 0.72f;
    out = window ? Colour(0.95f, 0.78f, 0.42f) : Mix(building, Colour(0.2f, 0.12f, 0.16f), Clamp01(up * 3));
    return true;
}

}  // namespace

Picture SkyUpper(uint32_t seed, int tile, int tiles, const Colour& zenith, const Colour& horizon, float clouds,
                 const Colour& cloudColour, bool skyline) {
    return Paint(256, 256, [&](float u, float v) {
        // v runs from the zenith (0) to the horizon (1). The rows the dome's cap gathers
        // into its pole are the plain zenith: any change down them would ring the pole.
        Colour sky = Mix(zenith, horizon, std::pow(std::max(v, SKY_POLE_ROWS), 1.6f));
        // Position round the whole sky, so pictures with the same seed and `tiles` continue each
        // other. Noise at gu * 8 with period 8 also closes the seam between the last picture and
        // the first.
        float gu = (tile + u) / tiles;
        if (skyline) {
            Colour building;
            // Buildings return before the clouds are worked out, so no cloud is drawn over them.
            if (SkylinePixel(gu, 1 - v, seed, building)) return building;
        }
        float n = Fbm(gu * 8, v * 3, 8 * 1, 6, seed);
        // The second, slightly weaker layer is shifted and seeded apart; taking the larger value
        // adds clouds without thinning the first. `clouds` then sets the threshold: 0.4 lets noise
        // above 0.6 through.
        n = std::max(n, Fbm(gu * 8 + 0.5f, v * 3 + 7, 8, 6, seed + 3) * 0.9f);
        // The dome gathers every picture's top rows into its pole: there the clouds give way
        // to the plain zenith, so the pole's fan of triangles shows no streaks (the cloud
        // layer drifts overhead instead).
        float cover = Clamp01((n - (1 - clouds)) * 3.0f) * (0.3f + 0.7f * v) *
                      Smooth(Clamp01((v - SKY_POLE_ROWS) / SKY_POLE_FADE));
        return Mix(sky, cloudColour, cover);
    });
}

Picture SkyLower(uint32_t seed, int tile, int tiles, const Colour& horizon, const Colour& ground, bool hills) {
    return Paint(256, 256, [&](float u, float v) {
        // v runs from the horizon (0) down to the nadir (1): all of it lies below the horizon.
        float gu = (tile + u) / tiles;
        // The ground colour is reached in full at v = 1/3 and holds from there down.
        Colour c = Mix(horizon, ground, Clamp01(std::pow(v * 3, 0.7f)));
        // The noise is read along one fixed line, so the hill's edge depends only on gu. It lies
        // 0.06 to 0.14 of the picture below the horizon.
        float far = 0.06f + 0.08f * Fbm(gu * 6, 0.5f, 6, 4, seed);
        if (hills && v < far) return Mix(Colour(0.25f, 0.32f, 0.3f), horizon, 0.35f);
        return c;
    });
}

void DitherForRgb565(Picture& p, SkyPole pole) {
    // A 4 x 4 ordered pattern of one 5-bit step, the same on all three channels: a change in
    // brightness only, so the 4:2:0 chroma of the JPEG keeps it and the 16-bit upload of the
    // sky shows a fine grain instead of bands.
    // The rows the dome's cap round a pole takes are left as they are (one plain colour,
    // which the 16-bit upload keeps whole): a pattern along a row would fan out from the
    // pole as streaks, and one down the rows would ring it.
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // Rounded up so that a partly covered row counts as cap: 0.08 * 256 = 20.48 gives 21 rows.
    const int capRows = static_cast<int>(std::ceil(SKY_POLE_ROWS * static_cast<float>(p.Height())));
    for (int y = 0; y < p.Height(); ++y) {
        const bool cap = (pole == SkyPole::Top && y < capRows) || (pole == SkyPole::Foot && y >= p.Height() - capRows);
        if (cap) continue;
        for (int x = 0; x < p.Width(); ++x) {
            // Integer division maps the pattern's 0 to 15 onto -4 to 3, eight levels that span one
            // 5-bit step of 8.
            int d = (bayer[y & 3][x & 3] * 8) / 16 - 4;
            Rgba& c = p.At(x, y);
            c.r = static_cast<uint8_t>(std::clamp(c.r + d, 0, 255));
            // Green has six bits in RGB565, so its step is half as large; d / 2 runs from -2 to 1.
            c.g = static_cast<uint8_t>(std::clamp(c.g + d / 2, 0, 255));
            c.b = static_cast<uint8_t>(std::clamp(c.b + d, 0, 255));
        }
    }
}

Picture CloudLayer(uint32_t seed) {
    return Paint(256, 256, [&](float u, float v) {
        float n = Fbm(u * 4, v * 4, 4, 6, seed);
        // Plain blue below 0.45, full white from 0.85 up.
        float c = Clamp01((n - 0.45f) * 2.5f);
        return Mix(Colour(0.45f, 0.55f, 0.75f), Colour(1, 1, 1), c);
    });
}

Picture ChromeMap(uint32_t seed, const Colour& sky, const Colour& ground) {
    return Paint(256, 256, [&](float u, float v) {
        float dx = u - 0.5f, dy = v - 0.5f;
        float r = std::hypot(dx, dy) * 2;
        float n = Fbm(u * 4, v * 4, 4, 4, seed);
        // White at the middle line fades to sky upwards and, from a warm tone, to ground
        // downwards; the ground is pure from v = 0.83.
        Colour c = v < 0.5f ? Mix(Colour(1, 1, 1), sky, Clamp01((0.5f - v) * 2.2f))
                            : Mix(Colour(0.95f, 0.9f, 0.8f), ground, Clamp01((v - 0.5f) * 3.0f));
        // A soft white line along the horizon: full at v = 0.5 and down to 0.37 at 1/18 of the
        // height away.
        float band = std::exp(-std::pow((v - 0.5f) * 18, 2.0f));
        c = Mix(c, Colour(1, 1, 1), band);
        // Darkening starts at r = 0.9, close to the rim; r is 1 at the middle of each side and
        // larger in the corners.
        c = Mix(c, c * 0.6f, Clamp01(r - 0.9f) * 2);
        return Mix(c, c * (0.8f + 0.4f * n), 0.4f);
    });
}

}  // namespace content
