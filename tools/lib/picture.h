// An in-memory picture of 8-bit red, green, blue and alpha, rows top first: what the content
// builder draws into before a picture is written in its file format.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace content {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A colour with float components 0..1 for drawing arithmetic.
struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
    Colour() = default;
    constexpr Colour(float r, float g, float b, float a = 1) : r(r), g(g), b(b), a(a) {}
    Colour operator*(float s) const { return {r * s, g * s, b * s, a}; }
    Colour operator+(const Colour& o) const { return {r + o.r, g + o.g, b + o.b, a}; }
};
Colour Mix(const Colour& a, const Colour& b, float t);

class Picture {
public:
    Picture() = default;
    Picture(int width, int height, Rgba fill = {0, 0, 0, 255});

    int Width() const { return width; }
    int Height() const { return height; }
    Rgba& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgba& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    const std::vector<Rgba>& Pixels() const { return pixels; }

    void Set(int x, int y, const Colour& c);                           // replaces, clipped to the picture
    void Blend(int x, int y, const Colour& c, float coverage = 1.0f);  // source-over, clipped
    Colour Get(int x, int y) const;                                    // clamped to the edges
    Colour Sample(float u, float v) const;                             // bilinear, wrapping

    void Fill(const Colour& c);
    void FillRect(int x0, int y0, int x1, int y1, const Colour& c);      // [x0, x1) x [y0, y1), blended
    void FillCircle(float cx, float cy, float radius, const Colour& c);  // anti-aliased edge
    void DrawLine(float x0, float y0, float x1, float y1, float width, const Colour& c);
    void FillPolygon(const std::vector<float>& xy, const Colour& c);  // even-odd, 4x4 supersampled
    void DrawPicture(const Picture& src, int x, int y);               // source-over
    Picture Scaled(int newWidth, int newHeight) const;                // box filter down, bilinear up

private:
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
};

}  // namespace content
