/*
 * Resizes, crops and tiles images. Image::Scale picks the nearest source pixel for one-byte
 * formats and blends four neighbours for the others, working in 32 bits and converting back at the
 * end. Its inner loop uses two tables, where an entry of the weight table is already the offset of
 * a row in the product table. Image::Crop copies a rectangle into a new image, and
 * Image::FillTiled repeats a source over a rectangle, clipping each tile and passing its rows to
 * BlendRow, BlendRowMixed or a plain copy.
 */
#include "support/image_scale.h"

#include <cstring>
#include <new>

#include "support/image.h"
#include "support/byte_order.h"

namespace {

// Four groups of 256 entries, for the top left, top right, bottom left and bottom right neighbour,
// each indexed by fy * 16 + fx.
constexpr std::array<uint32_t, 1024> MakeWeights() {
    std::array<uint32_t, 1024> w{};
    for (uint32_t fy = 0; fy < 16; ++fy)
        for (uint32_t fx = 0; fx < 16; ++fx) {
            // weight x 255.5 = (n / 256) x (511 / 2) for the product n of the two sixteenths,
            // taken exactly in integers.
            const uint32_t n[4] = {(16 - fy) * (16 - fx), (16 - fy) * fx, fy * (16 - fx), fy * fx};
            // The product n runs from 0 to 256 and is scaled to 0 to 255, so 256 gives 255 and 64
            // gives 63. Rounding down keeps the four weights of a position at 255 or less in
            // total. The shift by 8 makes the value a row offset into the products.
            for (uint32_t g = 0; g < 4; ++g) w[g * 256 + fy * 16 + fx] = ((n[g] * 511) / 512) << 8;
        }
    return w;
}

constexpr std::array<uint8_t, 65536> MakeProducts() {
    std::array<uint8_t, 65536> p{};
    // Row a is a weight and column b a component, so weight offset plus component finds the scaled
    // value; 255 with 255 gives 254.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t b = 0; b < 256; ++b) p[a * 256 + b] = uint8_t((a * b) >> 8);
    return p;
}

// A 16-bit pixel opened into 8-bit components and its alpha on a scale of 0..15.
struct Wide {
    uint32_t r, g, b, a;
};

// Alpha of every source format ends on the same 0 to 15 scale, so BlendRowMixed needs one rule
// only: a set 1555 bit counts as 15, and 565 is opaque throughout.
Wide Widen(int32_t format, uint32_t p) {
    switch (format) {
        case PIXEL_ARGB1555:
            return {((p >> 10) & 31) << 3, ((p >> 5) & 31) << 3, (p & 31) << 3, (p & 0x8000) ? 15u : 0u};
        case PIXEL_ARGB4444: return {((p >> 8) & 15) << 4, ((p >> 4) & 15) << 4, (p & 15) << 4, p >> 12};
        case PIXEL_RGB565: return {(p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3, 15};
        default:  // 14: bit 15 is always set
            return {((p >> 10) & 31) << 3, ((p >> 5) & 31) << 3, (p & 31) << 3, 15};
    }
}

// The result is opaque: the formats with alpha bits get them all set.
uint32_t Narrow(int32_t format, uint32_t r, uint32_t g, uint32_t b) {
    switch (format) {
        case PIXEL_ARGB4444: return 0xF000 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
        case PIXEL_RGB565: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        default: return 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    }
}

}  // namespace

// Built by the compiler, so they exist before any code runs and need no freeing.
constinit const std::array<uint32_t, 1024> scale_weights = MakeWeights();
constinit const std::array<uint8_t, 65536> scale_products = MakeProducts();

// Draws a row over another of the same format; `count` is in bytes. Formats other than these three
// are left untouched, so the caller copies them itself.
void BlendRow(int32_t format, uint8_t* dst, const uint8_t* src, int32_t count) {
    switch (format) {
        case PIXEL_ARGB1555:
            for (int32_t i = 0; i + 1 < count; i += 2)
                if (src[i + 1] & 0x80) {
                    dst[i] = src[i];
                    dst[i + 1] = src[i + 1];
                }
            break;
        case PIXEL_ARGB4444:
            for (int32_t i = 0; i + 1 < count; i += 2) {
                uint32_t s = ReadLE16(src + i), a = s >> 12;
                if (a == 0) continue;
                if (a == 15) {
                    WriteLE16(dst + i, s);
                    continue;
                }
                uint32_t d = ReadLE16(dst + i);
                float f = float(a) * 0.06666667f;
                uint32_t out = 0xF000;
                // Visits the blue, green and red nibbles; alpha was set to 15 above. With a = 8, a
                // source nibble of 15 over 4 gives 8 + 1.87 = 9.87, stored as 9.
                for (int shift = 0; shift <= 8; shift += 4) {
                    float v = float((s >> shift) & 15) * f + float((d >> shift) & 15) * (1.0f - f);
                    out |= (uint32_t(v) & 15) << shift;
                }
                WriteLE16(dst + i, out);
            }
            break;
        case PIXEL_ARGB8888:
            for (int32_t i = 0; i + 3 < count; i += 4) {
                uint32_t a = src[i + 3];
                if (a == 0) continue;
                if (a == 255) {
                    std::memcpy(dst + i, src + i, 4);
                    continue;
                }
                // The factor is 1/255. With a = 128, 200 over 100 gives about 150.2 and is stored
                // as 150.
                float f = float(a) * 0.003921569f;
                for (int c = 0; c < 3; ++c)
                    dst[i + c] = uint8_t(float(src[i + c]) * f + float(dst[i + c]) * (1.0f - f));
                dst[i + 3] = 255;
            }
            break;
        default: break;
    }
}

// Both sides are opened to 8-bit components, mixed there and packed in the destination's format.
// The destination's own alpha is ignored.
void BlendRowMixed(int32_t srcFormat, int32_t dstFormat, uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i + 1 < count; i += 2) {
        Wide s = Widen(srcFormat, ReadLE16(src + i));
        if (s.a == 0) continue;
        if (s.a == 15) {
            WriteLE16(dst + i, Narrow(dstFormat, s.r, s.g, s.b));
            continue;
        }
        Wide d = Widen(dstFormat, ReadLE16(dst + i));
        float f = float(s.a) / 15.0f;
        uint32_t r = uint32_t(float(s.r) * f + float(d.r) * (1.0f - f));
        uint32_t g = uint32_t(float(s.g) * f + float(d.g) * (1.0f - f));
        uint32_t b = uint32_t(float(s.b) * f + float(d.b) * (1.0f - f));
        WriteLE16(dst + i, Narrow(dstFormat, r, g, b));
    }
}

void Image::Scale(int32_t newWidth, int32_t newHeight) {
    if (!IsUsable() || (newWidth == width && newHeight == height)) return;
    if (newWidth < 1 || newHeight < 1 || !pixels || width < 1 || height < 1) {
        errorCode = IMAGE_INVALID_PARAMETERS;
        return;
    }
    int64_t outCount = int64_t(newWidth) * newHeight;
    // Anything but a one-byte image is scaled in 32 bits, so the limit counts four bytes per pixel
    // even for a 16-bit image.
    if (outCount > IMAGE_MAX_BYTES / (bytesPerPixel == 1 ? 1 : 4)) {
        errorCode = IMAGE_OUT_OF_MEMORY;
        return;
    }
    // Source pixels per output pixel in 16.16 fixed point. Rounding down keeps the last position
    // inside the source, so no index needs clamping. Going from 100 to 200 columns gives 32768,
    // and column 3 reads source column 1.
    const int64_t sx = (int64_t(width) << 16) / newWidth;
    const int64_t sy = (int64_t(height) << 16) / newHeight;

    // Palette indexes cannot be averaged, so the nearest pixel is taken and the format stays. Grey
    // and 332 images take this path too.
    if (bytesPerPixel == 1) {
        uint8_t* out = AllocateImageBuffer(size_t(outCount));
        if (!out) {
            errorCode = IMAGE_OUT_OF_MEMORY;
            return;
        }
        for (int32_t k = 0; k < newHeight; ++k) {
            const uint8_t* row = pixels + size_t((k * sy) >> 16) * size_t(width);
            uint8_t* line = out + size_t(k) * size_t(newWidth);
            for (int32_t x = 0; x < newWidth; ++x) line[x] = row[(x * sx) >> 16];
        }
        width = newWidth;
        height = newHeight;
        pixelCount = int32_t(outCount);
        ReplacePixels(out, format);
        return;
    }

    // Convert overwrites `format`, so the way back has to be remembered here.
    int32_t original = format;
    Convert(PIXEL_ARGB8888);
    if (!IsUsable() || format != PIXEL_ARGB8888) return;
    uint8_t* out = AllocateImageBuffer(size_t(outCount) * 4);
    // Per output column: the source column, its right neighbour and the fraction.
    auto* columns = new (std::nothrow) int32_t[size_t(newWidth) * 3];
    if (!out || !columns) {
        FreeImageBuffer(out);
        delete[] columns;
        errorCode = IMAGE_OUT_OF_MEMORY;
        return;
    }
    for (int32_t x = 0; x < newWidth; ++x) {
        int64_t u = x * sx;
        int32_t c = int32_t(u >> 16);
        // Offsets are stored in bytes, hence the 4. The last column is its own right neighbour.
        // Scaling 3 columns to 4 gives a step of 49152, so column 1 mixes source columns 0 and 1
        // with a fraction of 12 sixteenths.
        columns[x * 3] = c * 4;
        columns[x * 3 + 1] = (c < width - 1 ? c + 1 : c) * 4;
        columns[x * 3 + 2] = int32_t((u >> 12) & 15);
    }
    const uint8_t* products = scale_products.data();
    for (int32_t k = 0; k < newHeight; ++k) {
        int64_t y = k * sy;
        int32_t r = int32_t(y >> 16);
        int32_t fy = int32_t((y >> 12) & 15);
        // The source row of the next output row is never above r, so when it lies before the last
        // row, r + 1 still exists. Otherwise the row is blended with itself.
        int32_t below = (((k + 1) * sy) >> 16) < height - 1 ? r + 1 : r;
        const uint8_t* top = pixels + size_t(r) * size_t(pitch);
        const uint8_t* bottom = pixels + size_t(below) * size_t(pitch);
        uint8_t* line = out + size_t(k) * size_t(newWidth) * 4;
        const uint32_t* wrow = scale_weights.data() + fy * 16;
        for (int32_t x = 0; x < newWidth; ++x) {
            const int32_t* col = columns + x * 3;
            int32_t fx = col[2];
            uint32_t w00 = wrow[fx], w01 = wrow[256 + fx], w10 = wrow[512 + fx], w11 = wrow[768 + fx];
            const uint8_t* p00 = top + col[0];
            const uint8_t* p01 = top + col[1];
            const uint8_t* p10 = bottom + col[0];
            const uint8_t* p11 = bottom + col[1];
            // The weights add up to at most 255, so the sum of the four products fits in a byte.
            // Alpha is blended like the colours.
            for (int c = 0; c < 4; ++c)
                line[x * 4 + c] = uint8_t(products[w00 + p00[c]] + products[w01 + p01[c]] + products[w10 + p10[c]] +
                                          products[w11 + p11[c]]);
        }
    }
    delete[] columns;
    width = newWidth;
    height = newHeight;
    pixelCount = int32_t(outCount);
    ReplacePixels(out, PIXEL_ARGB8888);
    Convert(original);
}

// Returns a new image that the caller must delete, or null for an empty rectangle or a failure.
// Parts of the rectangle outside this image come out as zero bytes.
Image* Image::Crop(const Rect& rect) const {
    if (!IsUsable() || !pixels) return nullptr;
    if (rect.x1 == rect.x2 || rect.y1 == rect.y2) return nullptr;
    Rect r = rect.Normalize();
    int64_t w = int64_t(r.x2) - r.x1, h = int64_t(r.y2) - r.y1;
    if (w > INT32_MAX || h > INT32_MAX) return nullptr;
    Image* out = new (std::nothrow) Image(int32_t(w), int32_t(h), format);
    if (!out) return nullptr;
    // The nothrow new covers the object only; a failure inside the constructor shows up here.
    if (out->Failed()) {
        delete out;
        return nullptr;
    }
    if (HasPalette(format) && palette) std::memcpy(out->palette, palette, PALETTE_BYTES);
    const size_t bpp = size_t(bytesPerPixel);
    // The columns of the rectangle that lie inside this image.
    int64_t first = r.x1 < 0 ? -int64_t(r.x1) : 0;
    // With a width of 100, x1 = -10 and w = 30, first is 10 and last is 30: twenty columns are
    // copied, starting at source column 0.
    int64_t last = int64_t(width) - r.x1;
    if (last > w) last = w;
    for (int64_t j = 0; j < h; ++j) {
        uint8_t* line = out->pixels + size_t(j) * size_t(out->pitch);
        // Clearing comes before the test that skips a row, so rows outside the image are zero as
        // well.
        std::memset(line, 0, size_t(out->pitch));
        int64_t sy = r.y1 + j;
        if (sy < 0 || sy >= height || first >= last) continue;
        const uint8_t* src = pixels + size_t(sy) * size_t(pitch) + size_t(r.x1 + first) * bpp;
        std::memcpy(line + size_t(first) * bpp, src, size_t(last - first) * bpp);
    }
    return out;
}

// Formats must match, or both be two bytes wide. An empty rectangle counts as done and returns
// true.
bool Image::FillTiled(const Rect& rect, const Image* source) {
    if (!source || source->Failed()) return false;
    bool mixed = source->format != format;
    if (mixed && !(source->bytesPerPixel == 2 && bytesPerPixel == 2)) return false;
    if (rect.x1 == rect.x2 || rect.y1 == rect.y2) return true;
    // Nothing to draw from or into; a source without size would never advance.
    if (!IsUsable() || !pixels || !source->pixels || source->width < 1 || source->height < 1) return false;
    Rect r = rect.Normalize();
    const int64_t bpp = bytesPerPixel;
    const bool blend = format == PIXEL_ARGB1555 || format == PIXEL_ARGB4444 || format == PIXEL_ARGB8888;
    // Tiles are laid from the rectangle's corner even when it lies outside the image, so clipping
    // does not shift the pattern.
    for (int64_t ty = r.y1; ty < r.y2; ty += source->height) {
        int64_t tileH = r.y2 - ty < source->height ? r.y2 - ty : source->height;
        for (int64_t tx = r.x1; tx < r.x2; tx += source->width) {
            int64_t tileW = r.x2 - tx < source->width ? r.x2 - tx : source->width;
            int64_t skip = tx < 0 ? -tx : 0;
            // With a width of 100, a 32-pixel tile at tx = 90 ends after 10 columns.
            int64_t end = tx + tileW > width ? width - tx : tileW;
            if (skip >= end) continue;
            for (int64_t j = 0; j < tileH; ++j) {
                int64_t dy = ty + j;
                // Rows below the image end the tile, while rows above it are only skipped, because
                // later ones may be visible.
                if (dy >= height) break;
                if (dy < 0) continue;
                uint8_t* dst = pixels + dy * pitch + (tx + skip) * bpp;
                const uint8_t* src = source->pixels + j * source->pitch + skip * bpp;
                int32_t bytes = int32_t((end - skip) * bpp);
                if (mixed)
                    BlendRowMixed(source->format, format, dst, src, bytes);
                else if (blend)
                    BlendRow(format, dst, src, bytes);
                else
                    std::memcpy(dst, src, size_t(bytes));
            }
        }
    }
    return true;
}
