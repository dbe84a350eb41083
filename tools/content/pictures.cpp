// The menu pictures: backgrounds, splash, logos and plates, the title and publisher marks,
// the package cover, the pointer frames, and the match's head-up pictures, crosshair and paint
// splats.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "tools/content/artwork.h"
#include "tools/content/content_job.h"
#include "tools/content/procedural.h"
#include "tools/content/synth.h"
#include "tools/content/type_face.h"
#include "tools/lib/content_manifest.h"
#include "tools/lib/picture_codecs.h"

namespace content {

namespace {

const Colour RED(0.9f, 0.12f, 0.1f), BLUE(0.12f, 0.3f, 0.95f), YELLOW(1.0f, 0.82f, 0.15f), GREEN(0.2f, 0.85f, 0.3f);
// Copies the four colours above, so they must be defined first. The pictures pick from it with %
// 6, which has to match its size.
const Colour PAINTS[6] = {RED, BLUE, YELLOW, GREEN, Colour(0.95f, 0.45f, 0.1f), Colour(0.75f, 0.2f, 0.85f)};

// Wraps a function that returns an encoded picture into a job with one output. The job holds
// copies of path and make, so the drawing happens when the job runs, not when it is listed.
void Add(std::vector<ContentJob>& jobs, const std::string& path, int cost, std::function<std::string()> make) {
    jobs.push_back({"picture " + path, {path}, cost, [path, make](ContentSink& sink) { sink.Put(path, make()); }});
}

// The intro's two tiled layers: a dark pattern with a few splats.
Picture PatternBackground(int index) {
    // The same seed formula as MenuBackground, so a given index draws the same picture on every
    // run.
    uint32_t seed = 1000 + index;
    Picture p(640, 480);
    float hue = HashUnit(seed, 1);
    Colour top = Mix(Colour(0.05f, 0.08f, 0.18f), Colour(0.18f, 0.06f, 0.1f), hue);
    Colour bottom = Mix(Colour(0.02f, 0.02f, 0.05f), Colour(0.06f, 0.1f, 0.06f), HashUnit(seed, 2));
    VerticalGradient(p, top, bottom);
    // MenuBackground passes on 15 and 16, which give motif 3, the rings, and motif 4, the grid.
    int motif = index % 6;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            float u = x / 640.0f, v = y / 480.0f;
            Colour c = p.Get(x, y);
            // The factors 4 and 3 match the picture's shape: 640 / 4 and 480 / 3 are both 160
            // pixels, so the noise is not stretched.
            float n = Fbm(u * 4, v * 3, 16, 5, seed);
            switch (motif) {
                case 0: c = c * (0.7f + 0.6f * n); break;
                case 1: {
                    float camo = Fbm(u * 3, v * 2.25f, 8, 4, seed + 3);
                    c = camo > 0.55f ? Mix(c, Colour(0.12f, 0.16f, 0.08f), 0.7f) : c;
                    break;
                }
                case 2: {
                    // x + y is constant along a diagonal, so this makes slanted stripes every 40
                    // steps, lit for the first 8.
                    float stripe = std::fmod((x + y) / 40.0f, 1.0f);
                    if (stripe < 0.2f) c = c * 1.6f;
                    break;
                }
                case 3: {
                    float r = std::hypot(x - 320.0f, y - 240.0f);
                    // Rings 36 pixels apart around the middle, lit for the first 12%, a little
                    // over 4 pixels.
                    float ring = std::fmod(r / 36.0f, 1.0f);
                    if (ring < 0.12f) c = c * 1.8f;
                    break;
                }
                case 4: {
                    if (x % 32 < 2 || y % 32 < 2) c = c * 1.7f;
                    break;
                }
                default: c = Mix(c, Colour(0.2f, 0.25f, 0.35f), n * 0.5f); break;
            }
            p.Set(x, y, c);
        }
    // Four splats plus up to four more: a hash value of 0.5 adds int(2.5) = 2 and gives six.
    int splats = 4 + static_cast<int>(HashUnit(seed, 3) * 5);
    for (int i = 0; i < splats; ++i) {
        Colour paint = PAINTS[Hash(seed, i) % 6];
        paint.a = 0.55f + 0.35f * HashUnit(seed, i, 11);
        // The last argument of HashUnit keeps opacity, place and size independent for one splat.
        // Centres stay at least 40 pixels from the borders.
        DrawSplat(p, 40 + 560 * HashUnit(seed, i, 12), 40 + 400 * HashUnit(seed, i, 13),
                  20 + 50 * HashUnit(seed, i, 14), paint, seed * 7 + i);
    }
    return p;
}

// A surface texture of 256 x 256 repeated over the whole 640 x 480, darkened.
void Tiled(Picture& p, const Picture& tile, float scale, float dark) {
    // Sample takes coordinates in which 1 is the whole tile, so a larger scale stretches it: at
    // 1.5 the pattern repeats every 384 pixels.
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) p.Set(x, y, tile.Sample(x / (256.0f * scale), y / (256.0f * scale)) * dark);
}

// Darker toward the corners, so the menu's items stand out in the middle.
void Vignette(Picture& p, float strength) {
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            // The centre and half sizes are fixed, so this expects a 640 x 480 picture.
            float dx = (x - 320.0f) / 320.0f, dy = (y - 240.0f) / 240.0f;
            // The middle, out to half the way to an edge, keeps its brightness. At the middle of a
            // side the sum is 1, so the factor is 1 - strength * 0.6, or 0.7 at strength 0.5; at a
            // corner it reaches 1 - strength.
            float k = 1.0f - strength * std::clamp((dx * dx + dy * dy - 0.25f) * 0.8f, 0.0f, 1.0f);
            p.Set(x, y, p.Get(x, y) * k);
        }
}

// Places splats by the same formula as PatternBackground, for a 640 x 480 picture, but with the
// caller's radius range and one opacity for the whole set.
void Splats(Picture& p, uint32_t seed, int count, float minRadius, float maxRadius, float alpha) {
    for (int i = 0; i < count; ++i) {
        Colour paint = PAINTS[Hash(seed, i) % 6];
        paint.a = alpha;
        DrawSplat(p, 40 + 560 * HashUnit(seed, i, 12), 40 + 400 * HashUnit(seed, i, 13),
                  minRadius + (maxRadius - minRadius) * HashUnit(seed, i, 14), paint, seed * 7 + i);
    }
}

// The fifteen backgrounds the menu screens pick from, each its own scene of the game's world
// (a range target, a bunker wall, a camouflage net, a city wall at night, a forest edge...),
// dark enough for the menu's light overlay.
Picture MenuBackground(int index) {
    // The patterns return here, before the vignette at the end of the function.
    if (index >= 15) return PatternBackground(index);
    uint32_t seed = 1000 + index;
    Picture p(640, 480);
    switch (index) {
        case 0: {  // a range target, hit
            VerticalGradient(p, Colour(0.1f, 0.1f, 0.12f), Colour(0.03f, 0.03f, 0.04f));
            // Drawn from the largest circle, 216 pixels, down to 24, because a smaller one has to
            // cover the middle of the one before.
            for (int ring = 9; ring >= 1; --ring)
                p.FillCircle(320, 240, ring * 24.0f,
                             ring % 2 ? Colour(0.3f, 0.28f, 0.24f) : Colour(0.1f, 0.09f, 0.08f));
            p.FillCircle(320, 240, 14, Colour(0.55f, 0.12f, 0.1f));
            Splats(p, seed, 5, 10, 26, 0.85f);
            break;
        }
        case 1:
            Tiled(p, PlankTexture(seed, Colour(0.42f, 0.3f, 0.18f), 6), 1.2f, 0.5f);
            Splats(p, seed, 4, 25, 60, 0.8f);
            break;
        case 2:  // a camouflage net
            Tiled(p,
                  CamouflageTexture(seed, Colour(0.16f, 0.2f, 0.1f), Colour(0.1f, 0.12f, 0.06f),
                                    Colour(0.24f, 0.22f, 0.14f), 256),
                  1.5f, 0.8f);
            // Two sets of diagonal cords, 24 pixels apart. x - y goes down to -479, and a negative
            // remainder would count as less than 2 and darken whole areas, so 960 is added; as 40
            // * 24 it does not shift the pattern.
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    if ((x + y) % 24 < 2 || (x - y + 960) % 24 < 2) p.Set(x, y, p.Get(x, y) * 0.4f);
            Splats(p, seed, 3, 20, 45, 0.75f);
            break;
        case 3:
            Tiled(p, BrickTexture(seed, Colour(0.5f, 0.25f, 0.18f), Colour(0.45f, 0.43f, 0.4f), 16), 1.0f, 0.42f);
            Splats(p, seed, 6, 18, 50, 0.85f);
            break;
        case 4: {  // a forest edge at dusk
            VerticalGradient(p, Colour(0.08f, 0.1f, 0.2f), Colour(0.2f, 0.12f, 0.1f));
            for (int t = 0; t < 26; ++t) {
                float x = 640 * HashUnit(seed, t, 1), h = 160 + 200 * HashUnit(seed, t, 2),
                      w = 30 + 40 * HashUnit(seed, t, 3);
                Colour c = Colour(0.02f, 0.04f, 0.03f) * (0.6f + 0.8f * HashUnit(seed, t, 4));
                for (int k = 0; k < 5; ++k) {
                    // Five triangles from the top down, with the half width growing from 0.4 to
                    // 1.0 of w. They start h / 6 apart and are h / 4 high, so neighbours overlap
                    // and the tree has no gaps.
                    float y0 = 480 - h + k * h / 6, half = w * (0.4f + 0.15f * k);
                    p.FillPolygon({x, y0, x + half, y0 + h / 4, x - half, y0 + h / 4}, c);
                }
                p.FillRect(static_cast<int>(x - 4), 440, static_cast<int>(x + 4), 480, c);
            }
            // Drawn after the trees to cover their feet: the lowest tier ends h / 12 above the
            // bottom, at most 30 pixels for h = 360, which is exactly this strip's top.
            p.FillRect(0, 450, 640, 480, Colour(0.02f, 0.03f, 0.02f));
            Splats(p, seed, 3, 12, 28, 0.7f);
            break;
        }
        case 5:
            Tiled(p, ConcreteTexture(seed, Colour(0.45f, 0.46f, 0.42f), true), 1.0f, 0.45f);
            // Painted over the concrete and under the splats. The integer division gives bands 24
            // steps wide, and their odd or even number picks yellow or black.
            for (int y = 380; y < 420; ++y)  // hazard stripes along the foot of the wall
                for (int x = 0; x < 640; ++x)
                    p.Set(x, y, ((x + y) / 24) % 2 ? Colour(0.45f, 0.36f, 0.05f) : Colour(0.05f, 0.05f, 0.05f));
            Splats(p, seed, 4, 20, 55, 0.8f);
            break;
        case 6: {  // pellets spilled from a hopper
            VerticalGradient(p, Colour(0.06f, 0.05f, 0.1f), Colour(0.02f, 0.02f, 0.03f));
            for (int i = 0; i < 160; ++i) {
                float x = 640 * HashUnit(seed, i, 1), y = 480 * HashUnit(seed, i, 2);
                Colour c = PAINTS[Hash(seed, i, 3) % 6] * 0.7f;
                p.FillCircle(x, y, 7, c);
                // A small lighter spot up and to the left makes the flat disc look round.
                p.FillCircle(x - 2, y - 2, 2.5f, Mix(c, Colour(1, 1, 1), 0.5f));
            }
            // The vignette after the switch is applied on top of this one, so the corners end at
            // 0.2 * 0.5 = 0.1 of their brightness.
            Vignette(p, 0.8f);
            break;
        }
        case 7:
            Tiled(p, MetalTexture(seed, Colour(0.4f, 0.42f, 0.45f)), 1.0f, 0.45f);
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    // Position inside a panel of 160 x 120 pixels, as fractions from 0 to 1. Both
                    // seams come to 2.4 pixels. The 0.75 in the rivet test is 120 / 160, which
                    // keeps the rivet round, with a radius of 0.02 * 160 = 3.2 pixels.
                    float fu = std::fmod(x / 160.0f, 1.0f), fv = std::fmod(y / 120.0f, 1.0f);
                    if (fu < 0.015f || fv < 0.02f) p.Set(x, y, p.Get(x, y) * 0.4f);
                    if (std::hypot(fu - 0.06f, (fv - 0.08f) * 0.75f) < 0.02f) p.Set(x, y, p.Get(x, y) * 1.6f);
                }
            Splats(p, seed, 3, 25, 50, 0.8f);
            break;
        case 8: {  // a city block at night
            VerticalGradient(p, Colour(0.05f, 0.04f, 0.14f), Colour(0.22f, 0.1f, 0.1f));
            for (int k = 0; k < 14; ++k) {
                // Buildings start 48 pixels apart and are 40 to 70 wide, so some overlap the one
                // before and others leave a gap.
                float x0 = k * 48.0f - 10, w = 40 + 30 * HashUnit(seed, k, 1), top = 140 + 200 * HashUnit(seed, k, 2);
                p.FillRect(static_cast<int>(x0), static_cast<int>(top), static_cast<int>(x0 + w), 480,
                           Colour(0.03f, 0.03f, 0.05f));
                // Windows sit on a grid of 12 x 18 pixels and are lit where the hash of their
                // position is above 0.7. The first building starts left of the picture, so wx can
                // be negative and goes through int32_t before it becomes unsigned.
                for (float wy = top + 10; wy < 470; wy += 18)
                    for (float wx = x0 + 6; wx < x0 + w - 8; wx += 12)
                        if (HashUnit(static_cast<uint32_t>(static_cast<int32_t>(wx)), static_cast<uint32_t>(wy), seed) >
                            0.7f)
                            p.FillRect(static_cast<int>(wx), static_cast<int>(wy), static_cast<int>(wx + 5),
                                       static_cast<int>(wy + 8), Colour(0.6f, 0.48f, 0.22f));
            }
            Splats(p, seed, 3, 15, 35, 0.7f);
            break;
        }
        case 9: {  // paint running down from the top edge
            VerticalGradient(p, Colour(0.04f, 0.04f, 0.06f), Colour(0.08f, 0.07f, 0.1f));
            for (int i = 0; i < 22; ++i) {
                Colour c = PAINTS[Hash(seed, i) % 6] * 0.85f;
                float x = 640 * HashUnit(seed, i, 1), len = 80 + 300 * HashUnit(seed, i, 2),
                      w = 6 + 14 * HashUnit(seed, i, 3);
                p.DrawLine(x, 0, x, len, w, c);
                // A disc wider than the line ends the run in a drop.
                p.FillCircle(x, len, w * 0.8f, c);
            }
            // Drawn last, so the band covers the upper ends of the runs and they seem to flow out
            // of it.
            p.FillRect(0, 0, 640, 24, Colour(0.5f, 0.08f, 0.06f));
            break;
        }
        case 10: {  // a field seen low, its grass to the horizon
            VerticalGradient(p, Colour(0.1f, 0.14f, 0.25f), Colour(0.25f, 0.22f, 0.2f));
            Picture grass = GrassTexture(seed, Colour(0.25f, 0.4f, 0.15f));
            for (int y = 260; y < 480; ++y) {
                // Perspective for the ground: depth is 26 at the first row, y = 260, and about 1.1
                // at the bottom, so the grass is packed tightly near the horizon and spreads out
                // close by. The brightness also rises toward the viewer, from 0.35 to about 0.65.
                float depth = 260.0f / std::max(1.0f, static_cast<float>(y - 250));
                for (int x = 0; x < 640; ++x)
                    p.Set(x, y,
                          grass.Sample((x - 320) * depth / 300.0f, depth * 2) * (0.35f + 0.3f * (y - 260) / 220.0f));
            }
            Splats(p, seed, 3, 15, 40, 0.75f);
            break;
        }
        case 11: {  // a burst of paint from the middle
            VerticalGradient(p, Colour(0.05f, 0.03f, 0.08f), Colour(0.02f, 0.02f, 0.03f));
            // For this scene the seed is 1011, and 1011 % 6 = 3 picks GREEN.
            Colour c = PAINTS[seed % 6];
            for (int k = 0; k < 28; ++k) {
                // The rays are about 0.224 radians apart and the shift stays within 0.2, so they
                // look uneven without changing order.
                float a = 6.2831853f * k / 28 + HashUnit(seed, k) * 0.2f, len = 120 + 200 * HashUnit(seed, k, 2);
                p.DrawLine(320, 240, 320 + std::cos(a) * len, 240 + std::sin(a) * len, 6 + 8 * HashUnit(seed, k, 3),
                           c * 0.8f);
                p.FillCircle(320 + std::cos(a) * len, 240 + std::sin(a) * len, 8, c * 0.8f);
            }
            // Covers the point where the rays meet, so it has to follow them.
            DrawSplat(p, 320, 240, 70, c, seed);
            Vignette(p, 0.6f);
            break;
        }
        case 12:
            Tiled(p, StoneWallTexture(seed, Colour(0.45f, 0.44f, 0.4f)), 1.0f, 0.42f);
            Splats(p, seed, 5, 18, 45, 0.8f);
            break;
        case 13: {  // a chain-link fence against the night
            VerticalGradient(p, Colour(0.08f, 0.1f, 0.18f), Colour(0.03f, 0.03f, 0.05f));
            // The paint goes down before the wire here, so the fence crosses in front of it.
            Splats(p, seed, 4, 30, 60, 0.55f);
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    // 980 is 35 * 28 and keeps x - y above zero without moving the pattern, as in
                    // the net scene.
                    int a = (x + y) % 28, b = (x - y + 980) % 28;
                    if (a < 2 || b < 2) p.Set(x, y, Colour(0.35f, 0.36f, 0.38f));
                }
            break;
        }
        default: {  // a camouflage jersey with its team stripe
            Tiled(p,
                  CamouflageTexture(seed, Colour(0.2f, 0.22f, 0.16f), Colour(0.12f, 0.13f, 0.1f),
                                    Colour(0.3f, 0.27f, 0.2f), 256),
                  1.0f, 0.7f);
            p.FillRect(0, 300, 640, 340, Colour(0.5f, 0.08f, 0.06f));
            p.FillRect(0, 340, 640, 350, Colour(0.6f, 0.6f, 0.6f));
            Splats(p, seed, 4, 15, 40, 0.8f);
            break;
        }
    }
    // Applies to the scenes of the switch, two of which have already been darkened once.
    Vignette(p, 0.5f);
    return p;
}

Picture Splash() {
    Picture p(400, 300);
    VerticalGradient(p, Colour(0.1f, 0.15f, 0.3f), Colour(0.02f, 0.03f, 0.08f));
    for (int i = 0; i < 9; ++i) {
        // Radii run from 18 to 48. A splat that would reach the box around the loading line, x 130
        // to 270 and y 250 to 292, is lifted by its own size: with r = 30 its centre goes no lower
        // than 250 - 69 = 181.
        float x = 30 + 340 * HashUnit(77, i, 1), y = 30 + 240 * HashUnit(77, i, 2), r = 18 + 30 * HashUnit(77, i, 3);
        // The loading line stays on clear ground.
        if (SplatReaches(x, y, r, 130, 250, 270, 292)) y = std::min(y, 250 - 2.3f * r);
        DrawSplat(p, x, y, r, PAINTS[i % 6], 500 + i);
    }
    // The texts follow the splats so that paint cannot cover them.
    DrawTitle(p, 200, 165, 64, "TAVRINEL", Colour(1, 0.95f, 0.85f), Colour(0.05f, 0.02f, 0.02f));
    DrawLabel(p, 200, 205, 18, "Paintball team action", Colour(0.9f, 0.9f, 1.0f), "DejaVuSans-Bold.ttf", true);
    DrawTitle(p, 200, 281, 16, "Loading...", Colour(1, 1, 1), Colour(0.02f, 0.02f, 0.05f));
    return p;
}

// A grey picture the size of Splash: white inside, black at the border, with a slightly ragged
// edge.
Picture SplashMask() {
    Picture p(400, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            float dx = (x - 200) / 200.0f, dy = (y - 150) / 150.0f;
            // The larger of the two distances gives a rectangular outline, with d = 1 at the
            // border.
            float d = std::max(std::fabs(dx), std::fabs(dy));
            float wobble = 0.04f * Fbm(x / 400.0f * 8, y / 300.0f * 6, 8, 3, 88);
            // The factor 14 sets how soft the edge is. Without wobble the value is 1 up to d =
            // 0.87 and 0 from d = 0.94, a ramp of about 14 pixels at the left and right sides.
            float m = std::clamp((0.94f - wobble - d) * 14.0f, 0.0f, 1.0f);
            p.Set(x, y, Colour(m, m, m));
        }
    return p;
}

// The maker's plate for the corner of every menu screen and the logo scenes: drawn
// additively, so black is clear.
Picture LogoPlate(const std::string& name, const Colour& colour, bool ring) {
    // The same marks as the 3D logos: a five-pointed star in a ring, or three rings on a bar.
    Picture p(128, 128);
    auto ringAt = [&](float cx, float cy, float radius, float half) {
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                float r = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                // How much of the pixel the ring covers, for smooth edges. With radius 34 and half
                // 3.5 it is full from 31 to 37 and fades to nothing at 30 and 38.
                float band = std::clamp(half + 0.5f - std::fabs(r - radius), 0.0f, 1.0f);
                if (band > 0) p.Blend(x, y, colour, band);
            }
    };
    if (ring) {
        ringAt(64, 50, 34, 3.5f);
        std::vector<float> star;
        for (int i = 0; i < 10; ++i) {
            // Ten points, alternating between the outer radius 27 and the inner 11. y grows
            // downward, so -PI / 2 puts the first tip straight up, at (64, 23), and the tips stay
            // inside the ring.
            float a = -PI / 2 + PI * i / 5;
            float r = i % 2 ? 11.0f : 27.0f;
            star.push_back(64 + std::cos(a) * r);
            star.push_back(50 + std::sin(a) * r);
        }
        p.FillPolygon(star, colour);
    } else {
        // Centres 24 pixels apart and an outer radius of 17, so neighbouring rings overlap. They
        // reach down to y 69 and so touch the bar, which starts at 68.
        for (int k = -1; k <= 1; ++k) ringAt(64 + k * 24.0f, 52, 14, 3.0f);
        p.FillRect(20, 68, 108, 73, colour);
    }
    DrawLabel(p, 64, 112, 17, name, Colour(1, 1, 1), "DejaVuSans-Bold.ttf", true);
    return p;
}

// Adds seams and rivets to a metal texture; the loops count on it being 256 x 256. Panels are 64
// pixels wide and high, with seams 3 pixels wide and rivets about 3 in radius.
Picture PlatePicture(uint32_t seed, const Colour& tint) {
    Picture p = MetalTexture(seed, tint);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float fu = std::fmod(x / 64.0f, 1.0f), fv = std::fmod(y / 64.0f, 1.0f);
            if (fu < 0.04f || fv < 0.04f) p.Set(x, y, p.Get(x, y) * 0.5f);
            float rivet = std::hypot(fu - 0.15f, fv - 0.15f);
            if (rivet < 0.05f) p.Set(x, y, p.Get(x, y) * 1.3f);
        }
    return p;
}

Picture Shadow() {
    Picture p(128, 128, {0, 0, 0, 0});
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // 63.5 is the exact middle of pixels 0 to 127, so the shadow is symmetric.
            float r = std::hypot(x - 63.5f, y - 63.5f) / 64.0f;
            float a = std::clamp(1.0f - r, 0.0f, 1.0f);
            // Squaring makes the shadow fade gently toward its rim: half way out the opacity is
            // 0.25 * 0.85, about 0.21. The colour stays black and the alpha carries the shape.
            p.Set(x, y, Colour(0, 0, 0, a * a * 0.85f));
        }
    return p;
}

Picture TitleMark() {
    Picture p(256, 256, {0, 0, 0, 0});
    DrawSplat(p, 128, 120, 70, Colour(0.9f, 0.15f, 0.1f, 0.9f), 321);
    DrawTitle(p, 128, 140, 44, "TAVRINEL", Colour(1, 0.95f, 0.8f), Colour(0.05f, 0.02f, 0.02f));
    return p;
}

Picture PublisherMark() {
    Picture p(256, 256, {0, 0, 0, 0});
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float r = std::hypot(x - 128.0f, y - 104.0f);
            // A light disc with a smaller dark one on top leaves a rim 8 pixels wide. The clamp
            // blends the last pixel: at r = 79.5 the disc covers half.
            if (r < 80) p.Blend(x, y, Colour(0.95f, 0.95f, 1.0f), std::clamp(80 - r, 0.0f, 1.0f));
            if (r < 72) p.Blend(x, y, Colour(0.1f, 0.12f, 0.25f), std::clamp(72 - r, 0.0f, 1.0f));
        }
    DrawLabel(p, 128, 128, 64, "BW", Colour(0.95f, 0.95f, 1.0f), "DejaVuSerif-Bold.ttf", true);
    DrawLabel(p, 128, 222, 26, "BRENWICK", Colour(0.95f, 0.95f, 1.0f), "DejaVuSans-Bold.ttf", true);
    return p;
}

Picture BoxCover() {
    Picture p(256, 256);
    VerticalGradient(p, Colour(0.15f, 0.2f, 0.35f), Colour(0.03f, 0.05f, 0.1f));
    for (int i = 0; i < 6; ++i) {
        // A splat that would reach the title's box is moved down by its size: with r = 20 its
        // centre goes to 80 + 38 = 118.
        float x = 20 + 216 * HashUnit(90, i, 1), y = 60 + 180 * HashUnit(90, i, 2), r = 14 + 20 * HashUnit(90, i, 3);
        // Below the title and its tagline, whole.
        if (SplatReaches(x, y, r, 30, 10, 226, 78)) y = 80 + 1.9f * r;
        DrawSplat(p, x, y, r, PAINTS[i % 6], 900 + i);
    }
    // A figure aiming a marker, in silhouette.
    Colour dark(0.02f, 0.02f, 0.04f);
    // The parts share one colour and meet or overlap, such as the body and legs at y 220, so they
    // read as a single figure. It is drawn over the splats.
    p.FillCircle(150, 128, 14, dark);
    p.FillPolygon({132, 142, 170, 142, 178, 220, 124, 220}, dark);
    p.FillPolygon({124, 220, 146, 220, 142, 256, 120, 256}, dark);
    p.FillPolygon({156, 220, 178, 220, 184, 256, 162, 256}, dark);
    p.FillPolygon({160, 150, 230, 152, 230, 162, 160, 166}, dark);
    p.FillPolygon({196, 140, 214, 140, 212, 152, 198, 152}, dark);
    DrawTitle(p, 128, 50, 36, "TAVRINEL", Colour(1, 0.95f, 0.8f), Colour(0.05f, 0.02f, 0.02f));
    DrawLabel(p, 128, 72, 11, "PAINTBALL TEAM ACTION", Colour(1, 0.85f, 0.3f), "DejaVuSans-Bold.ttf", true);
    return p;
}

// The arrow of the mouse pointer, its tip at the top-left corner, with a paint drop circling.
Picture PointerFrame(int frame) {
    Picture p(32, 32, {0, 0, 0, 0});
    // The outline is the arrow grown by two pixels all round, the tip of the outline on the
    // corner pixel, so no edge of it is cut by the picture's border.
    const std::vector<float> shape = {0, 0, 0, 20, 5, 15, 9, 24, 13, 22, 9, 14, 15, 14};
    auto shifted = [&](float dx, float dy) {
        std::vector<float> out = shape;
        for (size_t i = 0; i < out.size(); i += 2) {
            out[i] += dx;
            out[i + 1] += dy;
        }
        return out;
    };
    // Stamps the shape at 21 offsets, the 5 x 5 grid without its four corners, for a rounded
    // outline. The smallest offset is 2.5 - 2 = 0.5, so no point falls outside the top or left
    // border.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (dx * dx + dy * dy <= 5) p.FillPolygon(shifted(2.5f + dx, 2.5f + dy), Colour(0, 0, 0, 0.45f));
    std::vector<float> arrow = shifted(2.5f, 2.5f);
    // Frames run from 0 to 31, so frame 32 would equal frame 0 and the loop closes without a jump.
    // The arrow's brightness swings between 0.5 and 1.
    float t = frame / 32.0f;
    float glow = 0.75f + 0.25f * std::sin(t * 2 * PI);
    p.FillPolygon(arrow, Colour(glow, glow, glow));
    float a = t * 2 * PI;
    // A dark disc under a smaller orange one gives the drop an outline. At its farthest it reaches
    // 22 + 5 + 3.2 = 30.2, inside the 32 pixels.
    p.FillCircle(22 + 5 * std::cos(a), 22 + 5 * std::sin(a), 3.2f, Colour(0, 0, 0, 0.8f));
    p.FillCircle(22 + 5 * std::cos(a), 22 + 5 * std::sin(a), 2.4f, Colour(1.0f, 0.35f, 0.1f));
    return p;
}

// Head-up pictures are drawn in the 101 x 169 pixels of the ammunition box, on 128 x 256.
struct BoxCanvas {
    // Starts fully clear, so the parts that are not drawn let the pictures underneath show.
    Picture p{128, 256, {0, 0, 0, 0}};
    // The box's middle, 50.5 by 84.5, maps to 64 by 128. The two scales differ, about 1.27 and
    // 1.51, so shapes look stretched in the texture and come right when it is shown at the box's
    // proportions.
    float X(float bx) const { return bx * 128.0f / 101.0f; }
    float Y(float by) const { return by * 256.0f / 169.0f; }
    void Panel(float x0, float y0, float x1, float y1, float corner, const Colour& fill, const Colour& border,
               float width) {
        // The panel's corners are in box units and are scaled here, while corner and width are
        // passed on as texture pixels.
        DrawPanel(p, static_cast<int>(X(x0)), static_cast<int>(Y(y0)), static_cast<int>(X(x1)), static_cast<int>(Y(y1)),
                  corner, fill, border, width);
    }
    std::string Tga() const { return EncodeTga(p); }
};

std::string HudBack() {
    BoxCanvas c;
    c.Panel(1, 1, 100, 168, 10, Colour(0.05f, 0.07f, 0.1f, 0.9f), Colour(0.6f, 0.65f, 0.7f, 1), 2.5f);
    return c.Tga();
}

std::string TimeBox() {
    BoxCanvas c;
    c.Panel(8, 8, 93, 36, 5, Colour(0.0f, 0.1f, 0.02f, 0.7f), Colour(0.3f, 0.8f, 0.4f, 1), 2);
    return c.Tga();
}

std::string FlagIcon(bool red) {
    BoxCanvas c;
    // The red flag spans x 36 to 62 and the blue one starts at 66, so the two pictures can lie
    // over the same box side by side.
    float x0 = red ? 36 : 66;
    Colour cloth = red ? RED : BLUE;
    c.p.DrawLine(c.X(x0 + 3), c.Y(78), c.X(x0 + 3), c.Y(112), 3, Colour(0.85f, 0.85f, 0.85f));
    // The point at x0 + 22 lies between two at x0 + 26 and cuts the notch in the flag's free end.
    c.p.FillPolygon({c.X(x0 + 4), c.Y(79), c.X(x0 + 26), c.Y(84), c.X(x0 + 22), c.Y(91), c.X(x0 + 26), c.Y(98),
                     c.X(x0 + 4), c.Y(95)},
                    cloth);
    return c.Tga();
}

std::string Co2Back() {
    BoxCanvas c;
    c.Panel(8, 75, 25, 116, 3, Colour(0.02f, 0.04f, 0.08f, 0.85f), Colour(0.5f, 0.7f, 0.9f, 1), 1.5f);
    // 16.5 is the middle of the panel's 8 to 25, so the label is centred below it.
    DrawLabel(c.p, c.X(16.5f), c.Y(126), 11, "CO2", Colour(0.7f, 0.85f, 1.0f), "DejaVuSans-Bold.ttf", true);
    return c.Tga();
}

// A plain strip of 16 x 64 pixels, not laid out in box units: pale at the top, deep blue at the
// bottom, with darker side columns. Dividing by 63 makes the last row reach the end colour
// exactly.
std::string Co2Meter() {
    Picture p(16, 64, {0, 0, 0, 0});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 16; ++x) {
            float t = y / 63.0f;
            Colour c = Mix(Colour(0.75f, 0.95f, 1.0f), Colour(0.1f, 0.45f, 0.9f), t);
            float edge = (x == 0 || x == 15) ? 0.6f : 1.0f;
            p.Set(x, y, c * edge);
        }
    return EncodeTga(p);
}

// The side view of each gun in the lower part of the box; `warn` tints it for an empty clip.
std::string GunPicture(int gun, bool warn) {
    BoxCanvas c;
    Colour body = warn ? Colour(0.95f, 0.2f, 0.15f) : Colour(0.75f, 0.78f, 0.8f);
    Colour dark = warn ? Colour(0.5f, 0.05f, 0.05f) : Colour(0.25f, 0.27f, 0.3f);
    // Takes the points by value, so it can scale them from box units to pixels in place.
    auto poly = [&](std::vector<float> xy, const Colour& col) {
        for (size_t i = 0; i < xy.size(); i += 2) {
            xy[i] = c.X(xy[i]);
            xy[i + 1] = c.Y(xy[i + 1]);
        }
        c.p.FillPolygon(xy, col);
    };
    // Barrel to the right, grip below, hopper on top.
    float barrelEnd = gun == 0 ? 97 : 92;
    // The barrel starts at the rear end of the body and is drawn first, so the body covers that
    // part of it.
    poly({14, 140, barrelEnd, 140, barrelEnd, 145, 14, 145}, dark);
    poly({14, 136, 62, 136, 62, 150, 14, 150}, body);
    poly({22, 150, 32, 150, 28, 166, 18, 166}, body);
    poly({36, 150, 46, 150, 44, 158, 36, 158}, dark);
    if (gun == 0) {
        poly({64, 146, 86, 146, 86, 152, 64, 152}, body);  // pump handle
    } else {
        poly({2, 141, 14, 141, 14, 149, 2, 149}, dark);  // CO2 bottle stock
    }
    // Gun 2 has the wider hopper, 24 to 58 in place of 24 to 52. Its lower edge rests on the top
    // of the body at y 136.
    float hop = gun == 2 ? 34 : 28;
    poly({24, 136, 24 + hop, 136, 20 + hop, 122, 28, 122}, Colour(body.r * 0.9f, body.g, body.b * 1.05f, 0.95f));
    return c.Tga();
}

std::string Crosshair() {
    Picture p(64, 64, {0, 0, 0, 0});
    Colour line(0.3f, 1.0f, 0.4f), shade(0, 0, 0, 0.7f);
    // The first pass draws the whole sight in dark at width 4, the second in green at width 2,
    // which leaves a dark rim of one pixel on both sides so the lines show on bright ground. The
    // arms stop 8 pixels short of the centre to keep the aim point open.
    for (int pass = 0; pass < 2; ++pass) {
        float w = pass == 0 ? 4.0f : 2.0f;
        const Colour& c = pass == 0 ? shade : line;
        p.DrawLine(32, 6, 32, 24, w, c);
        p.DrawLine(32, 40, 32, 58, w, c);
        p.DrawLine(6, 32, 24, 32, w, c);
        p.DrawLine(40, 32, 58, 32, w, c);
        // A circle of 48 straight pieces, 7.5 degrees each; at radius 18 they stray from a true
        // circle by less than a twentieth of a pixel.
        for (int k = 0; k < 48; ++k) {
            float a0 = k / 48.0f * 2 * PI, a1 = (k + 1) / 48.0f * 2 * PI;
            p.DrawLine(32 + 18 * std::cos(a0), 32 + 18 * std::sin(a0), 32 + 18 * std::cos(a1), 32 + 18 * std::sin(a1),
                       w * 0.7f, c);
        }
    }
    p.FillCircle(32, 32, 1.5f, line);
    return EncodeTga(p);
}

std::string SplatTexture(const Colour& paint, uint32_t seed) {
    Picture p(128, 128, {0, 0, 0, 0});
    Colour c = paint;
    DrawSplat(p, 64, 60, 30, c, seed);
    Colour shine = Mix(paint, Colour(1, 1, 1), 0.35f);
    shine.a = 0.6f;
    // A pale, partly clear spot up and to the left of the splat's centre gives it a wet shine.
    p.FillCircle(56, 52, 8, shine);
    return EncodeTga(p);
}

}  // namespace

// Lists a job for each picture; the lambdas passed to Add draw and encode it when the job runs.
void AddPictureJobs(std::vector<ContentJob>& jobs) {
    // The position is the index passed to MenuBackground, so men1 is the range target, and the
    // last two, img01 and img11, are the tiled patterns. The loop's 17 has to match the number of
    // names.
    const char* backgrounds[] = {"men1",  "men2",  "men3",  "men4",  "men5",  "men6",  "img03", "img04", "img05",
                                 "img06", "img10", "img12", "img14", "img15", "img16", "img01", "img11"};
    for (int i = 0; i < 17; ++i)
        Add(jobs, std::string("menu.dat/") + backgrounds[i] + ".jpg", 4, [i] { return EncodeJpeg(MenuBackground(i)); });
    Add(jobs, "menu.dat/splashe.jpg", 2, [] { return EncodeJpeg(Splash()); });
    Add(jobs, "menu.dat/splasha.jpg", 2, [] { return EncodeJpeg(SplashMask()); });
    Add(jobs, "menu.dat/brenlogo/logodown.jpg", 1,
        [] { return EncodeJpeg(LogoPlate("Brenwick", Colour(1.0f, 0.6f, 0.2f), true)); });
    // The same plate as in the line above, written to a second archive folder.
    Add(jobs, "menufx.dat/brenlogo/logodown.jpg", 1,
        [] { return EncodeJpeg(LogoPlate("Brenwick", Colour(1.0f, 0.6f, 0.2f), true)); });
    Add(jobs, "menufx.dat/ormdlogo/logodown.jpg", 1,
        [] { return EncodeJpeg(LogoPlate("Ormwood", Colour(0.3f, 0.9f, 0.85f), false)); });
    Add(jobs, "menufx.dat/brenlogo/ormwood.bmp", 1,
        [] { return EncodeBmp(PlatePicture(61, Colour(0.45f, 0.38f, 0.3f))); });
    Add(jobs, "menufx.dat/ormdlogo/ormwood.bmp", 1,
        [] { return EncodeBmp(PlatePicture(62, Colour(0.3f, 0.4f, 0.45f))); });
    Add(jobs, "menufx.dat/brenlogo/shadow.tga", 1, [] { return EncodeTga(Shadow()); });
    Add(jobs, "menufx.dat/ormdlogo/shadow.tga", 1, [] { return EncodeTga(Shadow()); });
    Add(jobs, "menu.dat/menu/mrlogo3.tga", 1, [] { return EncodeTga(TitleMark()); });
    Add(jobs, "bitmaps.dat/bitmaps/bw.tga", 1, [] { return EncodeTga(PublisherMark()); });
    Add(jobs, "menu.dat/publish/box.jpg", 1, [] { return EncodeJpeg(BoxCover()); });
    // File names count from 1 and frames from 0, so point001.tga holds frame 0. The buffer can be
    // reused, as Add receives a std::string made from it.
    for (int i = 1; i <= 32; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "menu.dat/menu/pointer/point%03d.tga", i);
        Add(jobs, path, 1, [i] { return EncodeTga(PointerFrame(i - 1)); });
    }
    const std::string hud = "bitmaps.dat/bitmaps/hud/";
    // Functions without arguments that already return encoded bytes are passed directly; the
    // others are wrapped in a lambda.
    Add(jobs, hud + "hudback.tga", 1, HudBack);
    Add(jobs, hud + "timebox.tga", 1, TimeBox);
    Add(jobs, hud + "redflag.tga", 1, [] { return FlagIcon(true); });
    Add(jobs, hud + "blueflag.tga", 1, [] { return FlagIcon(false); });
    Add(jobs, hud + "co2back.tga", 1, Co2Back);
    Add(jobs, hud + "co2mtr.tga", 1, Co2Meter);
    for (int g = 0; g < GUN_COUNT; ++g) {
        // Two pictures with the same outline: the plain gun, and the h file in the red warning
        // colours.
        Add(jobs, hud + Guns()[g].hudFolder + "gun.tga", 1, [g] { return GunPicture(g, false); });
        Add(jobs, hud + Guns()[g].hudFolder + "gunh.tga", 1, [g] { return GunPicture(g, true); });
    }
    Add(jobs, "bitmaps.dat/bitmaps/chair.tga", 1, Crosshair);
    // Different seeds give the two colours differently shaped splats.
    Add(jobs, "bitmaps.dat/bitmaps/bullets/sred1.tga", 1, [] { return SplatTexture(RED, 71); });
    Add(jobs, "bitmaps.dat/bitmaps/bullets/sblue1.tga", 1, [] { return SplatTexture(BLUE, 72); });
}

}  // namespace content
