/*
 * Draws shapes and other pictures into an array of 8-bit RGBA pixels, doing the arithmetic on
 * float colours and rounding back to bytes at each write. The circle, line and polygon routines
 * work out a coverage per pixel and hand it to Blend, which reads the old pixel with Get,
 * composites and stores through Set. Set and Blend drop coordinates outside the picture, so shapes
 * may run past its borders, while Get clamps them and so needs at least one pixel to read.
 */
#include "tools/lib/picture.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {
// Rounds to the nearest step instead of truncating, so a byte that went through FromByte comes
// back unchanged; 0.5 becomes lround(127.5) = 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
float FromByte(uint8_t v) { return v / 255.0f; }
}  // namespace

Colour Mix(const Colour& a, const Colour& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Picture::Picture(int width, int height, Rgba fill)
    : width(width), height(height), pixels(static_cast<size_t>(width) * height, fill) {}

void Picture::Set(int x, int y, const Colour& c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    At(x, y) = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

void Picture::Blend(int x, int y, const Colour& c, float coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    // Coverage scales the source alpha, so a half-covered edge pixel of an opaque colour blends
    // like a fully covered one of alpha 0.5.
    float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0) return;
    Colour d = Get(x, y);
    float outA = a + d.a * (1 - a);
    Colour o;
    if (outA > 0) {
        // Stored colours are not premultiplied, hence the division by outA. Red at a = 0.5 over
        // opaque blue gives outA = 1 and (0.5, 0, 0.5); over a pixel of alpha 0 it gives pure red
        // at alpha 0.5, so the colour hidden in a transparent pixel does not show.
        o.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
        o.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
        o.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
    }
    o.a = outA;
    Set(x, y, o);
}

Colour Picture::Get(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const Rgba& p = At(x, y);
    return {FromByte(p.r), FromByte(p.g), FromByte(p.b), FromByte(p.a)};
}

Colour Picture::Sample(float u, float v) const {
    // Pixel centres lie at half steps, hence the -0.5. With width 4, u = 0 gives fx = -0.5, so x0
    // = -1 and tx = 0.5: an even mix of the last and the first column.
    float fx = u * width - 0.5f, fy = v * height - 0.5f;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    // The remainder of a negative number is negative in C++, so n is added before the second one:
    // for n = 4, -1 gives -1, then 3.
    auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
    Colour c00 = Get(wrap(x0, width), wrap(y0, height)), c10 = Get(wrap(x0 + 1, width), wrap(y0, height));
    Colour c01 = Get(wrap(x0, width), wrap(y0 + 1, height)), c11 = Get(wrap(x0 + 1, width), wrap(y0 + 1, height));
    return Mix(Mix(c00, c10, tx), Mix(c01, c11, tx), ty);
}

void Picture::Fill(const Colour& c) {
    Rgba p = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
    std::fill(pixels.begin(), pixels.end(), p);
}

void Picture::FillRect(int x0, int y0, int x1, int y1, const Colour& c) {
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x) Blend(x, y, c);
}

void Picture::FillCircle(float cx, float cy, float radius, const Colour& c) {
    int x0 = static_cast<int>(std::floor(cx - radius - 1)), x1 = static_cast<int>(std::ceil(cx + radius + 1));
    int y0 = static_cast<int>(std::floor(cy - radius - 1)), y1 = static_cast<int>(std::ceil(cy + radius + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // The distance from the pixel centre to the edge stands in for the covered area: with
            // radius 3, a centre at distance 2.5 is fully covered, at 3 half and at 3.5 not at
            // all.
            float cover = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
            if (cover > 0) Blend(x, y, c, cover);
        }
}

void Picture::DrawLine(float x0, float y0, float x1, float y1, float lineWidth, const Colour& c) {
    float half = lineWidth * 0.5f;
    int minX = static_cast<int>(std::floor(std::min(x0, x1) - half - 1));
    int maxX = static_cast<int>(std::ceil(std::max(x0, x1) + half + 1));
    int minY = static_cast<int>(std::floor(std::min(y0, y1) - half - 1));
    int maxY = static_cast<int>(std::ceil(std::max(y0, y1) + half + 1));
    float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            float px = x + 0.5f - x0, py = y + 0.5f - y0;
            // t is the nearest point along the segment, 0 at the start and 1 at the end. Clamping
            // it gives the line round ends, and a line of zero length becomes a dot of diameter
            // lineWidth.
            float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
            float d = std::hypot(px - t * dx, py - t * dy);
            float cover = std::clamp(half - d + 0.5f, 0.0f, 1.0f);
            if (cover > 0) Blend(x, y, c, cover);
        }
}

void Picture::FillPolygon(const std::vector<float>& xy, const Colour& c) {
    size_t n = xy.size() / 2;
    if (n < 3) return;
    float minX = xy[0], maxX = xy[0], minY = xy[1], maxY = xy[1];
    for (size_t i = 0; i < n; ++i) {
        minX = std::min(minX, xy[2 * i]);
        maxX = std::max(maxX, xy[2 * i]);
        minY = std::min(minY, xy[2 * i + 1]);
        maxY = std::max(maxY, xy[2 * i + 1]);
    }
    auto inside = [&](float px, float py) {
        bool in = false;
        // j trails i by one and starts at the last point, so the closing edge is tested without
        // repeating the first point in xy.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            // The half-open comparison counts a corner shared by two edges once and skips
            // horizontal edges, which also keeps yj - yi from being zero.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    };
    for (int y = static_cast<int>(std::floor(minY)); y <= static_cast<int>(std::ceil(maxY)); ++y)
        for (int x = static_cast<int>(std::floor(minX)); x <= static_cast<int>(std::ceil(maxX)); ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
            if (hits) Blend(x, y, c, hits / 16.0f);
        }
}

void Picture::DrawPicture(const Picture& src, int x, int y) {
    for (int sy = 0; sy < src.height; ++sy)
        for (int sx = 0; sx < src.width; ++sx) Blend(x + sx, y + sy, src.Get(sx, sy));
}

Picture Picture::Scaled(int newWidth, int newHeight) const {
    Picture out(newWidth, newHeight);
    for (int y = 0; y < newHeight; ++y)
        for (int x = 0; x < newWidth; ++x) {
            float sx0 = static_cast<float>(x) * width / newWidth, sx1 = static_cast<float>(x + 1) * width / newWidth;
            float sy0 = static_cast<float>(y) * height / newHeight,
                  sy1 = static_cast<float>(y + 1) * height / newHeight;
            Colour sum(0, 0, 0, 0);
            float weight = 0;
            // Bilinear only when neither axis shrinks; if either does, the box average below
            // serves both.
            if (sx1 - sx0 <= 1.0f && sy1 - sy0 <= 1.0f) {
                float fx = (x + 0.5f) * width / newWidth - 0.5f, fy = (y + 0.5f) * height / newHeight - 0.5f;
                int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
                float tx = fx - ix, ty = fy - iy;
                Colour c =
                    Mix(Mix(Get(ix, iy), Get(ix + 1, iy), tx), Mix(Get(ix, iy + 1), Get(ix + 1, iy + 1), tx), ty);
                out.Set(x, y, c);
                continue;
            }
            // Each source pixel the span touches counts in full: from 3 columns to 2, the spans
            // 0..1.5 and 1.5..3 average columns 0, 1 and 1, 2.
            for (int yy = static_cast<int>(sy0); yy < static_cast<int>(std::ceil(sy1)); ++yy)
                for (int xx = static_cast<int>(sx0); xx < static_cast<int>(std::ceil(sx1)); ++xx) {
                    Colour c = Get(xx, yy);
                    // Colours are weighted by alpha so that transparent pixels do not tint the
                    // result: opaque red beside a transparent pixel averages to pure red at alpha
                    // 0.5.
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                    weight += 1;
                }
            Colour c(0, 0, 0, 0);
            if (sum.a > 0) c = {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / weight};
            out.Set(x, y, c);
        }
    return out;
}

}  // namespace content
