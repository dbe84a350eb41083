// The rectangle that cropping, tiling, the bitmap font and the text effects share. It covers
// columns x1 .. x2 - 1 and rows y1 .. y2 - 1.
#pragma once
#include <cstdint>

struct Rect {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;

    Rect() = default;
    Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) : x1(left), y1(top), x2(right), y2(bottom) {}
    Rect(const Rect& other) = default;
    Rect& operator=(const Rect& other) = default;

    void Clear() { x1 = y1 = x2 = y2 = 0; }
    void Set(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        x1 = left;
        y1 = top;
        x2 = right;
        y2 = bottom;
    }
    // A copy with x1 <= x2 and y1 <= y2.
    Rect Normalize() const {
        Rect r(*this);
        if (r.x1 > r.x2) {
            int32_t t = r.x1;
            r.x1 = r.x2;
            r.x2 = t;
        }
        if (r.y1 > r.y2) {
            int32_t t = r.y1;
            r.y1 = r.y2;
            r.y2 = t;
        }
        return r;
    }
};
static_assert(sizeof(Rect) == 16);
