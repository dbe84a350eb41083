/*
 * Converts pixels between palette, packed and 32-bit layouts, and shifts their hue, lightness and
 * saturation. The row functions do the arithmetic; Image::Convert picks one from the source and
 * target formats, runs it over the whole image into a new buffer, then swaps that buffer in and
 * drops the palette. Formats without direct converters go by way of 32 bits, at the cost of a
 * second buffer and pass. Pixels of 24 and 32 bits are stored blue first but palettes red first,
 * so palette code swaps the ends. Image::AdjustHLS works in place, on the palette where there is
 * one and otherwise row by row.
 */
#include "support/image_convert.h"

#include <cstring>

#include "support/app_window.h"
#include "support/image.h"
#include "support/byte_order.h"
#include "support/quantizer.h"

namespace {

// Takes 8-bit components, keeps the top five bits of each and sets bit 15, so the result is
// opaque: (255, 128, 0) gives 0xFE00. Inputs above 255 would spill into the neighbouring field.
inline uint32_t Pack15(uint32_t r, uint32_t g, uint32_t b) { return 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3; }
// Green keeps six bits here and there is no alpha bit: (255, 128, 0) gives 0xFC00.
inline uint32_t Pack16(uint32_t r, uint32_t g, uint32_t b) { return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3; }
inline uint8_t Clamp255(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

void ConvertRowPaletteTo15(uint8_t* dst, const uint8_t* src, int32_t count, const uint8_t* palette) {
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* c = palette + src[i] * 3;
        WriteLE16(dst + i * 2, Pack15(c[0], c[1], c[2]));
    }
}

void ConvertRowPaletteTo16(uint8_t* dst, const uint8_t* src, int32_t count, const uint8_t* palette) {
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* c = palette + src[i] * 3;
        WriteLE16(dst + i * 2, Pack16(c[0], c[1], c[2]));
    }
}

void ConvertRowPaletteTo24(uint8_t* dst, const uint8_t* src, int32_t count, const uint8_t* palette) {
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* c = palette + src[i] * 3;
        dst[i * 3] = c[2];
        dst[i * 3 + 1] = c[1];
        dst[i * 3 + 2] = c[0];
    }
}

// Builds the 256 output pixels first, so that the row itself is one 4-byte copy per index. All 768
// palette bytes are read even for a very short row.
void ConvertRowPaletteTo32(uint8_t* dst, const uint8_t* src, int32_t count, const uint8_t* palette) {
    uint8_t table[256][4];
    for (int i = 0; i < 256; ++i) {
        table[i][0] = palette[i * 3 + 2];
        table[i][1] = palette[i * 3 + 1];
        table[i][2] = palette[i * 3];
        table[i][3] = 255;
    }
    for (int32_t i = 0; i < count; ++i) std::memcpy(dst + i * 4, table[src[i]], 4);
}

void ConvertRow15To16(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 2; ++i) {
        uint32_t p = ReadLE16(src + i * 2);
        // Green grows from five to six bits by a shift alone, so its lowest bit is 0 and 31
        // becomes 62. The alpha bit is lost: 0xFFFF turns into 0xFFDF.
        WriteLE16(dst + i * 2, ((p >> 10) & 31) << 11 | ((p >> 5) & 31) << 6 | (p & 31));
    }
}

void ConvertRow15To24(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 2; ++i) {
        uint32_t p = ReadLE16(src + i * 2);
        // The low three bits stay 0 instead of repeating the high ones, so a full component of 31
        // becomes 248, not 255. Packing back with a shift by 3 restores the same 31.
        dst[i * 3] = uint8_t((p & 31) << 3);
        dst[i * 3 + 1] = uint8_t(((p >> 5) & 31) << 3);
        dst[i * 3 + 2] = uint8_t(((p >> 10) & 31) << 3);
    }
}

void ConvertRow15To32(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 2; ++i) {
        uint32_t p = ReadLE16(src + i * 2);
        dst[i * 4] = uint8_t((p & 31) << 3);
        dst[i * 4 + 1] = uint8_t(((p >> 5) & 31) << 3);
        dst[i * 4 + 2] = uint8_t(((p >> 10) & 31) << 3);
        // The single alpha bit becomes 0 or 255, and ConvertRow32To15 reads the top bit back, so
        // it survives a round trip through 32 bits.
        dst[i * 4 + 3] = (p & 0x8000) ? 255 : 0;
    }
}

void ConvertRow16To15(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 2; ++i) {
        uint32_t p = ReadLE16(src + i * 2);
        // Green drops its lowest bit (shift by 6, not 5) to fit five bits, and bit 15 is set
        // because the source has no alpha to carry over.
        WriteLE16(dst + i * 2, 0x8000 | (p >> 11) << 10 | ((p >> 6) & 31) << 5 | (p & 31));
    }
}

void ConvertRow16To24(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 2; ++i) {
        uint32_t p = ReadLE16(src + i * 2);
        dst[i * 3] = uint8_t((p & 31) << 3);
        dst[i * 3 + 1] = uint8_t(((p >> 5) & 63) << 2);
        dst[i * 3 + 2] = uint8_t((p >> 11) << 3);
    }
}

void ConvertRow16To32(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 2; ++i) {
        uint32_t p = ReadLE16(src + i * 2);
        dst[i * 4] = uint8_t((p & 31) << 3);
        dst[i * 4 + 1] = uint8_t(((p >> 5) & 63) << 2);
        dst[i * 4 + 2] = uint8_t((p >> 11) << 3);
        dst[i * 4 + 3] = 255;
    }
}

void ConvertRow24To15(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 3; ++i) {
        const uint8_t* p = src + i * 3;
        WriteLE16(dst + i * 2, Pack15(p[2], p[1], p[0]));
    }
}

void ConvertRow24To16(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 3; ++i) {
        const uint8_t* p = src + i * 3;
        WriteLE16(dst + i * 2, Pack16(p[2], p[1], p[0]));
    }
}

void ConvertRow24To32(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 3; ++i) {
        dst[i * 4] = src[i * 3];
        dst[i * 4 + 1] = src[i * 3 + 1];
        dst[i * 4 + 2] = src[i * 3 + 2];
        dst[i * 4 + 3] = 255;
    }
}

void ConvertRow32To15(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 4; ++i) {
        const uint8_t* p = src + i * 4;
        // Pack15 would force the pixel opaque, so the word is put together here with alpha taken
        // from its top bit: 128 and above gives 1, 127 and below gives 0.
        WriteLE16(dst + i * 2,
                  uint32_t(p[3] >> 7) << 15 | uint32_t(p[2] >> 3) << 10 | uint32_t(p[1] >> 3) << 5 | p[0] >> 3);
    }
}

void ConvertRow32To16(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 4; ++i) {
        const uint8_t* p = src + i * 4;
        WriteLE16(dst + i * 2, Pack16(p[2], p[1], p[0]));
    }
}

void ConvertRow32To24(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 4; ++i) {
        dst[i * 3] = src[i * 4];
        dst[i * 3 + 1] = src[i * 4 + 1];
        dst[i * 3 + 2] = src[i * 4 + 2];
    }
}

void ExpandRowGray8To32(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        dst[i * 4] = dst[i * 4 + 1] = dst[i * 4 + 2] = src[i];
        dst[i * 4 + 3] = 255;
    }
}

void ExpandRow332To32(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        uint32_t p = src[i];
        dst[i * 4] = uint8_t((p & 3) << 6);
        dst[i * 4 + 1] = uint8_t(((p >> 2) & 7) << 5);
        dst[i * 4 + 2] = uint8_t((p >> 5) << 5);
        dst[i * 4 + 3] = 255;
    }
}

void ExpandRowX1555To32(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 2; ++i) {
        uint32_t p = ReadLE16(src + i * 2);
        uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
        // Kept bit for bit: each component takes its low bits from the next one down.
        dst[i * 4] = uint8_t(b << 3);
        // Pure blue, 0x001F, therefore becomes blue 248, green 7 and red 0.
        dst[i * 4 + 1] = uint8_t(g << 3 | b >> 2);
        dst[i * 4 + 2] = uint8_t(r << 3 | g >> 2);
        dst[i * 4 + 3] = 255;
    }
}

void ExpandRow4444To32(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 2; ++i) {
        uint32_t p = ReadLE16(src + i * 2);
        // The low nibble of green, red and alpha is filled from the component below it, so 0xF800
        // opens into alpha 0xF8, red 0x80, green 0 and blue 0.
        uint32_t a = p >> 12, r = (p >> 8) & 15, g = (p >> 4) & 15, b = p & 15;
        dst[i * 4] = uint8_t(b << 4);
        dst[i * 4 + 1] = uint8_t(g << 4 | b);
        dst[i * 4 + 2] = uint8_t(r << 4 | g);
        dst[i * 4 + 3] = uint8_t(a << 4 | r);
    }
}

void PackRow32ToGray8(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 4; ++i) {
        const uint8_t* p = src + i * 4;
        // Exact integer part of 0.587 G + 0.299 R + 0.114 B (white stays 255).
        dst[i] = uint8_t((587u * p[1] + 299u * p[2] + 114u * p[0]) / 1000u);
    }
}

void PackRow32To332(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 4; ++i) {
        const uint8_t* p = src + i * 4;
        // Three bits of red, three of green and two of blue, cut off without rounding: red 255,
        // green 128, blue 64 gives 0xE0 | 0x10 | 0x01 = 0xF1.
        dst[i] = uint8_t((p[2] & 0xE0) | ((p[1] >> 3) & 0x1C) | (p[0] >> 6));
    }
}

void PackRow32ToX1555(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 4; ++i) {
        const uint8_t* p = src + i * 4;
        WriteLE16(dst + i * 2, Pack15(p[2], p[1], p[0]));
    }
}

void PackRow32To4444(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / 4; ++i) {
        const uint8_t* p = src + i * 4;
        WriteLE16(dst + i * 2,
                  uint32_t(p[3] >> 4) << 12 | uint32_t(p[2] >> 4) << 8 | uint32_t(p[1] >> 4) << 4 | p[0] >> 4);
    }
}

// Carries the part that four bits cannot hold to the next pixel on the right; nothing is passed
// down to the row below. `count` may cover many rows, and `width` tells where they begin. Alpha is
// cut to four bits without dithering.
void PackRow32To4444Dithered(uint8_t* dst, const uint8_t* src, int32_t count, int32_t width) {
    int32_t eR = 0, eG = 0, eB = 0;
    for (int32_t i = 0; i < count / 4; ++i) {
        const uint8_t* p = src + i * 4;
        int32_t r = Clamp255(p[2] + eR), g = Clamp255(p[1] + eG), b = Clamp255(p[0] + eB);
        // The lost low nibble, 0 to 15, is centred by the -7, so the running error can move both
        // ways. From zero error, a red of 0x8F leaves +8, and a following 0x88 is then raised to
        // 0x90 and stored as 9 instead of 8.
        eR += (r & 15) - 7;
        eG += (g & 15) - 7;
        eB += (b & 15) - 7;
        // One component out of range clears all three errors, which keeps the offset added to a
        // pixel within 16 either way.
        if (eR < -16 || eR > 16 || eG < -16 || eG > 16 || eB < -16 || eB > 16) eR = eG = eB = 0;
        // Testing `width` first keeps a zero away from the modulo.
        if (width > 0 && i % width == 0) eR = eG = eB = 0;
        WriteLE16(dst + i * 2,
                  uint32_t(p[3] >> 4) << 12 | uint32_t(r >> 4) << 8 | uint32_t(g >> 4) << 4 | uint32_t(b >> 4));
    }
}

void CopyRow(uint8_t* dst, const uint8_t* src, int32_t count) {
    // memmove allows the two rows to overlap. The test matters because a negative count would turn
    // into a huge size_t.
    if (count > 0) std::memmove(dst, src, size_t(count));
}

namespace {
// N is the pixel size in bytes. `dst` needs room for twice `count` bytes and must not overlap
// `src`; an incomplete pixel at the end is dropped by the division.
template <int N> void DoubleRow(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count / N; ++i) {
        std::memcpy(dst + i * 2 * N, src + i * N, N);
        std::memcpy(dst + i * 2 * N + N, src + i * N, N);
    }
}
}  // namespace

void DoubleRow8(uint8_t* dst, const uint8_t* src, int32_t count) { DoubleRow<1>(dst, src, count); }
void DoubleRow16(uint8_t* dst, const uint8_t* src, int32_t count) { DoubleRow<2>(dst, src, count); }
void DoubleRow24(uint8_t* dst, const uint8_t* src, int32_t count) { DoubleRow<3>(dst, src, count); }
void DoubleRow32(uint8_t* dst, const uint8_t* src, int32_t count) { DoubleRow<4>(dst, src, count); }

namespace {

// Hue, lightness and saturation share one fixed-point scale on which 32768 is 1.0, or a full turn
// for hue. The sixth and the thirds are rounded down.
constexpr int32_t HLS_ONE = 32768;
constexpr int32_t HLS_SIXTH = 5461;
constexpr int32_t HLS_THIRD = 10922;
constexpr int32_t HLS_HALF = 16384;
constexpr int32_t HLS_TWO_THIRDS = 21845;

int32_t ClampHls(int32_t v) { return v < 0 ? 0 : v > HLS_ONE ? HLS_ONE : v; }

// Gives one colour component for a hue: it climbs from n1 to n2 over the first sixth of the
// circle, holds n2 up to the half, falls back to n1 by two thirds and stays there. Two thirds
// minus the half is exactly HLS_SIXTH, so the fall starts at n2 without a jump.
int32_t HlsValue(int32_t n1, int32_t n2, int32_t hue) {
    hue %= HLS_ONE;
    // The remainder keeps the sign of a negative hue, as when a third is subtracted for blue, so
    // one turn is added back.
    if (hue < 0) hue += HLS_ONE;
    if (hue < HLS_SIXTH) return n1 + int32_t(int64_t(n2 - n1) * hue / HLS_SIXTH);
    if (hue < HLS_HALF) return n2;
    if (hue < HLS_TWO_THIRDS) return n1 + int32_t(int64_t(n2 - n1) * (HLS_TWO_THIRDS - hue) / HLS_SIXTH);
    return n1;
}

// Adding 16384, half of the divisor, rounds to nearest: 32768 gives 255 and 16384 gives 128.
uint8_t HlsToByte(int32_t x) { return uint8_t((ClampHls(x) * 255 + 16384) >> 15); }

}  // namespace

// Takes each pixel to hue, lightness and saturation, adds the offsets and goes back; the alpha
// byte is left alone. Pure red has h 0, l 16384 and s 32768; with a hue offset of 10922, m1 is 0
// and m2 is 32768, and the pixel comes out as pure green.
void AdjustHlsPixels(uint8_t* pixels, int32_t count, int32_t hue, int32_t lightness, int32_t saturation) {
    if (!pixels) return;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* p = pixels + i * 4;
        int32_t r = p[2] * HLS_ONE / 255, g = p[1] * HLS_ONE / 255, b = p[0] * HLS_ONE / 255;
        int32_t mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
        int32_t mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
        int32_t l = (mx + mn) / 2, h = 0, s = 0;
        // A grey has no hue, and skipping it also keeps both divisors from being zero: with mx
        // above mn, neither mx + mn nor 2 * HLS_ONE - mx - mn can be 0. Its h and s stay 0, so a
        // positive saturation offset tints greys with the hue given by `hue` alone.
        if (mx != mn) {
            int32_t d = mx - mn;
            s = l <= HLS_HALF ? int32_t(int64_t(d) * HLS_ONE / (mx + mn))
                              : int32_t(int64_t(d) * HLS_ONE / (2 * HLS_ONE - mx - mn));
            if (r == mx)
                h = int32_t(int64_t(g - b) * HLS_ONE / (6 * int64_t(d)));
            else if (g == mx)
                h = HLS_THIRD + int32_t(int64_t(b - r) * HLS_ONE / (6 * int64_t(d)));
            else
                h = 2 * HLS_THIRD + int32_t(int64_t(r - g) * HLS_ONE / (6 * int64_t(d)));
            // Reds that lean towards blue have g below b and so a negative hue; this moves them to
            // the top end of the circle.
            if (h < 0) h += HLS_ONE;
        }
        h = (h + hue) % HLS_ONE;
        if (h < 0) h += HLS_ONE;
        l = ClampHls(l + lightness);
        s = ClampHls(s + saturation);
        // Without saturation m1 and m2 would both equal l, so the three components can be written
        // directly.
        if (s == 0) {
            p[0] = p[1] = p[2] = HlsToByte(l);
            continue;
        }
        int32_t m2 =
            l <= HLS_HALF ? int32_t(int64_t(l) * (HLS_ONE + s) / HLS_ONE) : l + s - int32_t(int64_t(l) * s / HLS_ONE);
        // m1 and m2 are the lowest and highest component the colour may reach, placed evenly
        // around l. Red, green and blue read the same curve a third of a turn apart.
        int32_t m1 = 2 * l - m2;
        p[2] = HlsToByte(HlsValue(m1, m2, h + HLS_THIRD));
        p[1] = HlsToByte(HlsValue(m1, m2, h));
        p[0] = HlsToByte(HlsValue(m1, m2, h - HLS_THIRD));
    }
}

// --- Image::Convert -------------------------------------------------------------------

namespace {

// These formats have converters to and from 32 bits only, so Image::Convert must take them through
// PIXEL_ARGB8888.
bool NeedsHub(int32_t format) {
    return format == PIXEL_RGB332 || format == PIXEL_XRGB1555 || format == PIXEL_ARGB4444 || format == PIXEL_GRAY8;
}

bool IsDirectSource(int32_t format) {
    return HasPalette(format) || format == PIXEL_ARGB1555 || format == PIXEL_RGB565 || format == PIXEL_RGB888 ||
           format == PIXEL_ARGB8888;
}

bool IsDirectTarget(int32_t format) {
    return format == PIXEL_ARGB1555 || format == PIXEL_RGB565 || format == PIXEL_RGB888 || format == PIXEL_ARGB8888;
}

using Row = void (*)(uint8_t*, const uint8_t*, int32_t);
using PaletteRow = void (*)(uint8_t*, const uint8_t*, int32_t, const uint8_t*);

// The pixel buffer for `count` pixels of `format`, or null when it cannot be had.
uint8_t* AllocatePixels(size_t count, int32_t format) {
    size_t bytes = count * size_t(BytesPerPixel(format));
    if (int64_t(bytes) > IMAGE_MAX_BYTES) return nullptr;
    return AllocateImageBuffer(bytes);
}

// The key is the decimal pair of format numbers, so 15 to 32 is 1532. It depends on the PIXEL_
// constants having the values 15, 16, 24 and 32. Equal pairs are absent because Image::Convert
// returns before looking them up.
Row DirectConverter(int32_t source, int32_t target) {
    switch (source * 100 + target) {
        case 1516: return ConvertRow15To16;
        case 1524: return ConvertRow15To24;
        case 1532: return ConvertRow15To32;
        case 1615: return ConvertRow16To15;
        case 1624: return ConvertRow16To24;
        case 1632: return ConvertRow16To32;
        case 2415: return ConvertRow24To15;
        case 2416: return ConvertRow24To16;
        case 2432: return ConvertRow24To32;
        case 3215: return ConvertRow32To15;
        case 3216: return ConvertRow32To16;
        case 3224: return ConvertRow32To24;
        default: return nullptr;
    }
}

// Covers the same four targets as IsDirectTarget; keep the two in step, since Image::Convert calls
// the result without testing it.
PaletteRow PaletteConverter(int32_t target) {
    switch (target) {
        case PIXEL_ARGB1555: return ConvertRowPaletteTo15;
        case PIXEL_RGB565: return ConvertRowPaletteTo16;
        case PIXEL_RGB888: return ConvertRowPaletteTo24;
        case PIXEL_ARGB8888: return ConvertRowPaletteTo32;
        default: return nullptr;
    }
}

}  // namespace

// Loops at most twice: a source that needs the 32-bit step is expanded first, and the next turn
// goes on from there. Grey to 565 runs ExpandRowGray8To32, then ConvertRow32To16. Failures are
// reported through errorCode. New buffers are obtained before the old pixels are replaced, so a
// failed allocation leaves the image in the last format it reached.
void Image::Convert(int32_t target) {
    for (;;) {
        // This also ends the second turn when the 32-bit step already was the target.
        if (!IsUsable() || format == target) return;
        if (BytesPerPixel(target) == 0 || BytesPerPixel(format) == 0) {
            errorCode = IMAGE_INVALID_PARAMETERS;
            return;
        }
        if (!pixels) {
            errorCode = IMAGE_INVALID_PARAMETERS;
            return;
        }
        size_t count = size_t(pixelCount);
        if (target == PIXEL_INDEXED8) {
            QuantizeImage(this);
            return;
        }
        if (target == PIXEL_SHARED8) {
            const uint8_t* shared = GetSharedPalette();
            if (!shared) {
                errorCode = IMAGE_INVALID_PARAMETERS;
                return;
            }
            ConvertToSharedPalette(this, shared, GetDitherMode());
            return;
        }
        if (NeedsHub(target)) {
            // The recursion goes one level deep, since PIXEL_ARGB8888 does not need the hub
            // itself. The inner call sets errorCode if it fails, so the check after it only has to
            // leave.
            Convert(PIXEL_ARGB8888);
            if (!IsUsable() || format != PIXEL_ARGB8888) return;
            uint8_t* out = AllocatePixels(count, target);
            if (!out) {
                errorCode = IMAGE_OUT_OF_MEMORY;
                return;
            }
            int32_t bytes = pixelCount * 4;
            switch (target) {
                case PIXEL_RGB332: PackRow32To332(out, pixels, bytes); break;
                case PIXEL_XRGB1555: PackRow32ToX1555(out, pixels, bytes); break;
                case PIXEL_GRAY8: PackRow32ToGray8(out, pixels, bytes); break;
                default:
                    // Only PIXEL_ARGB4444 gets here. The whole image is packed in one call, so the
                    // dithered version needs `width` to find the row starts.
                    if (GetDitherMode())
                        PackRow32To4444Dithered(out, pixels, bytes, width);
                    else
                        PackRow32To4444(out, pixels, bytes);
                    break;
            }
            ReplacePixels(out, target);
            FreeImageBuffer(palette);
            palette = nullptr;
            return;
        }
        if (NeedsHub(format)) {
            uint8_t* out = AllocatePixels(count, PIXEL_ARGB8888);
            if (!out) {
                errorCode = IMAGE_OUT_OF_MEMORY;
                return;
            }
            int32_t bytes = pixelCount * bytesPerPixel;
            switch (format) {
                case PIXEL_GRAY8: ExpandRowGray8To32(out, pixels, bytes); break;
                case PIXEL_RGB332: ExpandRow332To32(out, pixels, bytes); break;
                case PIXEL_XRGB1555: ExpandRowX1555To32(out, pixels, bytes); break;
                default: ExpandRow4444To32(out, pixels, bytes); break;
            }
            // The next turn depends on `format` now being PIXEL_ARGB8888; with the old format
            // still set, the loop would expand the new buffer again.
            ReplacePixels(out, PIXEL_ARGB8888);
            FreeImageBuffer(palette);
            palette = nullptr;
            continue;
        }
        // Lets through only pairs for which the two lookups below have an entry, as neither result
        // is checked for null.
        if (!IsDirectSource(format) || !IsDirectTarget(target)) {
            errorCode = IMAGE_INVALID_PARAMETERS;
            return;
        }
        if (HasPalette(format) && !palette) {
            // An indexed image without its colours cannot be converted.
            errorCode = IMAGE_INVALID_PARAMETERS;
            return;
        }
        uint8_t* out = AllocatePixels(count, target);
        if (!out) {
            errorCode = IMAGE_OUT_OF_MEMORY;
            return;
        }
        // Palette sources are counted in pixels and packed ones in bytes. Either way the image is
        // handled as one long row, which relies on rows following each other without padding.
        if (HasPalette(format))
            PaletteConverter(target)(out, pixels, pixelCount, palette);
        else
            DirectConverter(format, target)(out, pixels, pixelCount * bytesPerPixel);
        ReplacePixels(out, target);
        // The palette may be freed only now, because the conversion above reads it.
        FreeImageBuffer(palette);
        palette = nullptr;
        return;
    }
}

// --- Image::AdjustHLS -----------------------------------------------------------------

void Image::AdjustHLS(float hue, float lightness, float saturation) {
    if (!IsUsable() || !pixels) return;
    // 1.0 becomes 32768, so a hue of 0.5 turns the circle by half, 16384.
    int32_t h = int32_t(hue * 32768.0f), l = int32_t(lightness * 32768.0f), s = int32_t(saturation * 32768.0f);
    // Recolouring the 256 entries changes the whole image without touching the indexes. The
    // entries are turned into 32-bit pixels so that AdjustHlsPixels can be used as it is; the 255
    // is filler and is not copied back.
    if (HasPalette(format)) {
        if (!palette) return;
        uint8_t row[256 * 4];
        for (int i = 0; i < 256; ++i) {
            row[i * 4] = palette[i * 3 + 2];
            row[i * 4 + 1] = palette[i * 3 + 1];
            row[i * 4 + 2] = palette[i * 3];
            row[i * 4 + 3] = 255;
        }
        AdjustHlsPixels(row, 256, h, l, s);
        for (int i = 0; i < 256; ++i) {
            palette[i * 3] = row[i * 4 + 2];
            palette[i * 3 + 1] = row[i * 4 + 1];
            palette[i * 3 + 2] = row[i * 4];
        }
        return;
    }
    Row toHub = nullptr, fromHub = nullptr;
    switch (format) {
        case PIXEL_ARGB1555:
            toHub = ConvertRow15To32;
            fromHub = ConvertRow32To15;
            break;
        case PIXEL_RGB565:
            toHub = ConvertRow16To32;
            fromHub = ConvertRow32To16;
            break;
        case PIXEL_RGB888:
            toHub = ConvertRow24To32;
            fromHub = ConvertRow32To24;
            break;
        case PIXEL_ARGB8888: break;
        // The remaining formats are left unchanged, and no error is set.
        default: return;
    }
    if (!toHub) {
        for (int32_t y = 0; y < height; ++y) AdjustHlsPixels(pixels + size_t(y) * pitch, width, h, l, s);
        return;
    }
    uint8_t* row = AllocateImageBuffer(size_t(width) * 4);
    if (!row) {
        errorCode = IMAGE_OUT_OF_MEMORY;
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* line = pixels + size_t(y) * pitch;
        // `pitch` serves as the source byte count while the scratch row holds `width` pixels, so
        // this relies on a row being exactly `width` pixels long. Padding in `pitch` would write
        // past the end of `row`.
        toHub(row, line, pitch);
        AdjustHlsPixels(row, width, h, l, s);
        fromHub(line, row, width * 4);
    }
    FreeImageBuffer(row);
}
