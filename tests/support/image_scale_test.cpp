/*
 * Checks Image::Scale with its lookup tables, Crop and FillTiled. Expected values come from small
 * formulas written out again in the tests, such as Bilinear, or from bytes worked out by hand.
 * Scale changes the image in place, Crop returns a new image that the caller must delete, and
 * FillTiled draws a source image repeatedly into a rectangle of its target. The error cases also
 * check that a refused Scale leaves the old image usable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "support/image.h"
#include "support/image_scale.h"
#include "tests/support/image_test_util.h"

namespace {

// The byte the bilinear filter gives for four neighbours at sixteenths (fx, fy), from the
// weights written out in floating point.
uint8_t Bilinear(int fx, int fy, uint8_t p00, uint8_t p01, uint8_t p10, uint8_t p11) {
    // fx and fy count sixteenths of a pixel to the right and down, and the weights run top left,
    // top right, bottom left, bottom right.
    double x = fx / 16.0, y = fy / 16.0;
    double w[4] = {(1 - y) * (1 - x), (1 - y) * x, y * (1 - x), y * x};
    uint8_t p[4] = {p00, p01, p10, p11};
    int sum = 0;
    // Each product is cut to a whole number before it is added, just as the tables do it, so the
    // result may fall slightly short. Halfway between 0 and 200 the weight is int(127.75) = 127
    // and the byte 127 * 200 >> 8 = 99. Even a lone pixel of 255 gives 255 * 255 >> 8 = 254.
    for (int i = 0; i < 4; ++i) sum += (int(w[i] * 255.5) * p[i]) >> 8;
    return uint8_t(sum);
}

// scale_weights holds four groups of 256, one per neighbour, indexed by the vertical sixteenths
// times 16 plus the horizontal ones. A weight is stored shifted left by 8, so adding a colour byte
// to it gives the index of their product in scale_products.
TEST(ImageScaleTables, WeightsAndProducts) {
    EXPECT_EQ(scale_weights[0], 255u << 8);        // the pixel itself at (0, 0)
    EXPECT_EQ(scale_weights[256 + 8], 127u << 8);  // right neighbour at half a pixel
    EXPECT_EQ(scale_weights[768 + 8 * 16 + 8], 63u << 8);
    EXPECT_EQ(scale_weights[768], 0u);
    for (int g = 0; g < 4; ++g)
        for (int f = 0; f < 256; ++f) {
            double x = (f % 16) / 16.0, y = (f / 16) / 16.0;
            double w[4] = {(1 - y) * (1 - x), (1 - y) * x, y * (1 - x), y * x};
            ASSERT_EQ(scale_weights[g * 256 + f], uint32_t(w[g] * 255.5) << 8) << g << " " << f;
        }
    // An entry is weight times byte, divided by 256 and cut: 255 * 255 gives 254 and 128 * 2 gives
    // exactly 1.
    EXPECT_EQ(scale_products[255 * 256 + 255], 254);
    EXPECT_EQ(scale_products[128 * 256 + 2], 1);
    EXPECT_EQ(scale_products[7 * 256 + 0], 0);
}

TEST(ImageScale, SameSizeAndBadSizes) {
    auto image = MakeImage(3, 2, PIXEL_RGB888, {1, 2, 3, 4, 5, 6});
    uint8_t* before = image->pixels;
    image->Scale(3, 2);
    // The same size returns early, with the very same buffer.
    EXPECT_EQ(image->pixels, before);
    EXPECT_TRUE(image->IsOk());
    // A zero width, a zero height and a negative width; each must set the error and leave pixels
    // and size alone.
    for (auto size : {std::pair{0, 2}, std::pair{3, 0}, std::pair{-4, 4}}) {
        auto bad = MakeImage(3, 2, PIXEL_RGB888, {1, 2, 3});
        std::vector<uint8_t> bytes = PixelBytes(*bad);
        bad->Scale(size.first, size.second);
        EXPECT_EQ(bad->errorCode, IMAGE_INVALID_PARAMETERS);
        EXPECT_EQ(PixelBytes(*bad), bytes);
        EXPECT_EQ(bad->width, 3);
    }
    auto huge = MakeImage(2, 2, PIXEL_ARGB8888);
    // At four bytes a pixel this would need 40,000,000,000 bytes, more than 32 bits can count. The
    // old size must survive the failure.
    huge->Scale(100000, 100000);
    EXPECT_EQ(huge->errorCode, IMAGE_OUT_OF_MEMORY);
    EXPECT_EQ(huge->width, 2);
    Image empty;
    empty.Scale(4, 4);
    EXPECT_EQ(empty.errorCode, IMAGE_INVALID_PARAMETERS) << "no pixels to scale";
}

TEST(ImageScale, TwoByTwoToFourByFourBlendsAndRepeatsTheEdges) {
    // Blue bytes 0, 200 / 100, 40; the other bytes follow the same pattern.
    std::vector<uint8_t> src;
    const uint8_t values[4] = {0, 200, 100, 40};
    // The four bytes of a pixel take different values, so a mix-up between components shows.
    for (uint8_t v : values) Append(src, {v, uint8_t(v / 2), uint8_t(255 - v), 255});
    auto image = MakeImage(2, 2, PIXEL_ARGB8888, src);
    image->Scale(4, 4);
    ASSERT_TRUE(image->IsOk());
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 4);
    EXPECT_EQ(image->pixelCount, 16);
    EXPECT_EQ(image->pitch, 16);
    // Source rows and columns and fractions per output index (steps of half a pixel); the
    // row below is the row itself once the next output row reaches the last source row.
    const int col[4] = {0, 0, 1, 1}, right[4] = {1, 1, 1, 1}, frac[4] = {0, 8, 0, 8};
    // Output row 1 lies half a pixel below source row 0, yet blends that row with itself. At x = 2
    // the blue byte is therefore 99 + 99 = 198; a blend with the 40 underneath would give 99 + 19
    // = 118.
    const int row[4] = {0, 0, 1, 1}, below[4] = {1, 0, 1, 1};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int sx, int sy) { return src[(sy * 2 + sx) * 4 + c]; };
                // Alpha goes through the same filter as the colours, so a source alpha of 255
                // comes out slightly lower, as 254 where no blending takes place.
                uint8_t want = Bilinear(frac[x], frac[y], at(col[x], row[y]), at(right[x], row[y]),
                                        at(col[x], below[y]), at(right[x], below[y]));
                EXPECT_EQ(PixelAt(*image, x, y)[c], want) << x << "," << y << " byte " << c;
            }
    // The blend is visible: between blue 0 and 200 lies about 100.
    EXPECT_NEAR(PixelAt(*image, 1, 0)[0], 100, 2);
}

TEST(ImageScale, OtherFormatsComeBackInTheirOwnFormat) {
    for (int32_t format : {PIXEL_RGB565, PIXEL_ARGB1555, PIXEL_ARGB4444, PIXEL_XRGB1555, PIXEL_RGB888}) {
        auto image = MakeImage(4, 4, format);
        for (int i = 0; i < 16 * image->bytesPerPixel; ++i) image->pixels[i] = uint8_t(i * 13);
        // One axis shrinks while the other grows. The pixel count stays at 16, so the pitch is
        // what shows that the shape changed.
        image->Scale(2, 8);
        EXPECT_TRUE(image->IsOk()) << format;
        EXPECT_EQ(image->format, format);
        EXPECT_EQ(image->pitch, 2 * BytesPerPixel(format));
        EXPECT_EQ(image->pixelCount, 16);
    }
}

TEST(ImageScale, IndexedImagesPickPixelsAndKeepThePalette) {
    auto image = MakeImage(4, 2, PIXEL_INDEXED8, {1, 2, 3, 4, 5, 6, 7, 8});
    SetPaletteEntry(*image, 7, 9, 8, 7);
    uint8_t* palette = image->palette;
    // Indexes cannot be blended, because the number between two of them may stand for any colour.
    // Columns advance by 2 and pick 0 and 2; rows advance by a half and each appears twice.
    image->Scale(2, 4);
    ASSERT_TRUE(image->IsOk());
    EXPECT_EQ(image->palette, palette);
    EXPECT_EQ(image->palette[21], 9);
    EXPECT_EQ(PixelBytes(*image), (std::vector<uint8_t>{1, 3, 1, 3, 5, 7, 5, 7}));
    // Two columns spread over five give steps of 0.4, so the source columns are 0, 0, 0, 1, 1.
    image->Scale(5, 1);
    EXPECT_EQ(PixelBytes(*image), (std::vector<uint8_t>{1, 1, 1, 3, 3}));
    EXPECT_EQ(image->format, PIXEL_INDEXED8);
}

TEST(ImageCrop, OutsidePartsAreZero) {
    std::vector<uint8_t> src;
    for (int i = 1; i <= 16; ++i) src.push_back(uint8_t(i));
    auto image = MakeImage(4, 4, PIXEL_GRAY8, src);
    // Right and bottom edges are excluded, so -2 to 2 is four pixels wide. Only the lower right
    // quarter overlaps the source and receives its top left pixels 1, 2, 5, 6.
    std::unique_ptr<Image> cut(image->Crop(Rect(-2, -2, 2, 2)));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->width, 4);
    EXPECT_EQ(cut->height, 4);
    EXPECT_EQ(PixelBytes(*cut), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 5, 6}));

    // Left and right are exchanged here; Crop puts the edges in order before it measures. The last
    // row lies below the image and is zero.
    std::unique_ptr<Image> swapped(image->Crop(Rect(3, 1, 1, 5)));
    std::unique_ptr<Image> normal(image->Crop(Rect(1, 1, 3, 5)));
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(PixelBytes(*swapped), PixelBytes(*normal));
    EXPECT_EQ(PixelBytes(*normal), (std::vector<uint8_t>{6, 7, 10, 11, 14, 15, 0, 0}));

    std::unique_ptr<Image> right(image->Crop(Rect(3, 0, 6, 1)));
    EXPECT_EQ(PixelBytes(*right), (std::vector<uint8_t>{4, 0, 0}));
    // A rectangle wholly outside still yields an image of its size, filled with zeros; only one
    // without width or height gives null.
    std::unique_ptr<Image> away(image->Crop(Rect(10, 10, 12, 11)));
    EXPECT_EQ(PixelBytes(*away), (std::vector<uint8_t>{0, 0}));

    EXPECT_EQ(image->Crop(Rect(1, 0, 1, 4)), nullptr);
    EXPECT_EQ(image->Crop(Rect(0, 2, 4, 2)), nullptr);
    EXPECT_EQ(image->Crop(Rect(INT32_MIN, 0, INT32_MAX, 1)), nullptr) << "too large to hold";
}

TEST(ImageCrop, PaletteTravelsWithIndexedImages) {
    auto image = MakeImage(2, 2, PIXEL_INDEXED8, {1, 2, 3, 4});
    SetPaletteEntry(*image, 4, 40, 50, 60);
    std::unique_ptr<Image> cut(image->Crop(Rect(1, 1, 2, 2)));
    ASSERT_NE(cut, nullptr);
    ASSERT_NE(cut->palette, nullptr);
    // The crop needs a palette of its own, because the two images are destroyed independently.
    EXPECT_NE(cut->palette, image->palette);
    EXPECT_EQ(cut->pixels[0], 4);
    EXPECT_EQ(cut->palette[12], 40);
    EXPECT_EQ(cut->palette[14], 60);
}

TEST(ImageFillTiled, TilesRepeatAndAreCutAtTheRectangle) {
    std::vector<uint8_t> tile;
    for (int i = 1; i <= 9; ++i) tile.push_back(uint8_t(i));
    auto source = MakeImage(3, 3, PIXEL_GRAY8, tile);
    auto image = MakeImage(8, 6, PIXEL_GRAY8);
    // Seven columns are two whole tiles and one column more, five rows one tile and two rows more.
    // The last column and row of the image lie outside and must stay 0.
    ASSERT_TRUE(image->FillTiled(Rect(0, 0, 7, 5), source.get()));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t want = (x < 7 && y < 5) ? tile[(y % 3) * 3 + x % 3] : 0;
            EXPECT_EQ(*PixelAt(*image, x, y), want) << x << "," << y;
        }

    // Negative and oversized rectangles draw only the part inside, entering the tile at
    // the matching offset.
    auto small = MakeImage(4, 4, PIXEL_GRAY8);
    // Put in order, the rectangle runs from -1 to 5. The tiling starts at its corner and not at
    // the image's, so pixel (0, 0) shows tile pixel (1, 1), which is 5.
    ASSERT_TRUE(small->FillTiled(Rect(5, 5, -1, -1), source.get()));
    EXPECT_EQ(PixelBytes(*small), (std::vector<uint8_t>{5, 6, 4, 5, 8, 9, 7, 8, 2, 3, 1, 2, 5, 6, 4, 5}));
}

TEST(ImageFillTiled, RefusalsAndEmptyRectangles) {
    auto image = MakeImage(4, 4, PIXEL_RGB888);
    auto other = MakeImage(2, 2, PIXEL_ARGB8888);
    EXPECT_FALSE(image->FillTiled(Rect(0, 0, 2, 2), nullptr));
    EXPECT_FALSE(image->FillTiled(Rect(0, 0, 2, 2), other.get())) << "formats differ";
    auto same = MakeImage(2, 2, PIXEL_RGB888);
    // A source with a pending error is refused even though its format matches.
    same->errorCode = IMAGE_NOT_RETRIEVED;
    EXPECT_FALSE(image->FillTiled(Rect(0, 0, 2, 2), same.get()));
    auto fine = MakeImage(2, 2, PIXEL_RGB888, {7});
    // An empty rectangle is no error: the call succeeds and draws nothing.
    EXPECT_TRUE(image->FillTiled(Rect(1, 1, 1, 3), fine.get()));
    EXPECT_EQ(image->pixels[0], 0);
    Image empty;
    // Format and pixel size are set to match, so only the missing width and height can cause the
    // refusal.
    empty.format = PIXEL_RGB888;
    empty.bytesPerPixel = 3;
    EXPECT_FALSE(image->FillTiled(Rect(0, 0, 2, 2), &empty)) << "a source without size never advances";
}

TEST(ImageFillTiled, AlphaBlending) {
    // 32 bits: alpha 0 keeps, 255 replaces, 128 mixes with f = 128/255 and ends opaque.
    auto dst = MakeImage(3, 1, PIXEL_ARGB8888, {10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40});
    auto src = MakeImage(3, 1, PIXEL_ARGB8888, {200, 100, 0, 0, 200, 100, 0, 255, 200, 100, 0, 128});
    ASSERT_TRUE(dst->FillTiled(Rect(0, 0, 3, 1), src.get()));
    // The factor is close to 1 / 255. Blue becomes 200 * 0.502 + 10 * 0.498 = 105.4 and is cut to
    // 105.
    float f = 128 * 0.003921569f;
    std::vector<uint8_t> want = {10,
                                 20,
                                 30,
                                 40,
                                 200,
                                 100,
                                 0,
                                 255,
                                 uint8_t(200 * f + 10 * (1 - f)),
                                 uint8_t(100 * f + 20 * (1 - f)),
                                 uint8_t(0 * f + 30 * (1 - f)),
                                 255};
    EXPECT_EQ(PixelBytes(*dst), want);

    // 1-5-5-5: only pixels with the alpha bit are drawn.
    auto d15 = MakeImage(2, 1, PIXEL_ARGB1555, {0x11, 0x11, 0x11, 0x11});
    auto s15 = MakeImage(2, 1, PIXEL_ARGB1555, {0xFF, 0x7F, 0x00, 0x80});
    // 0x7FFF is white with a clear alpha bit and is skipped; 0x8000 is black with the bit set and
    // replaces the pixel.
    d15->FillTiled(Rect(0, 0, 2, 1), s15.get());
    EXPECT_EQ(PixelBytes(*d15), (std::vector<uint8_t>{0x11, 0x11, 0x00, 0x80}));

    // 4-4-4-4 with alpha 5: each component mixes in four bits, alpha becomes 15.
    auto d17 = MakeImage(1, 1, PIXEL_ARGB4444, {0x48, 0x02});
    auto s17 = MakeImage(1, 1, PIXEL_ARGB4444, {0xF0, 0x5C});
    d17->FillTiled(Rect(0, 0, 1, 1), s17.get());
    // The source is 0x5CF0 over 0x0248 and the factor a third: red 5.33, green 7.67 and blue 5.33
    // are cut to 5, 7 and 5, giving 0xF575.
    float g = 5 * 0.06666667f;
    uint32_t r = uint32_t(12 * g + 2 * (1 - g)), gr = uint32_t(15 * g + 4 * (1 - g)), b = uint32_t(0 * g + 8 * (1 - g));
    EXPECT_EQ(Pixel16(*d17, 0, 0), 0xF000 | r << 8 | gr << 4 | b);
}

// 4-4-4-4 over 4-4-4-4 for every partial alpha: each component is s x a / 15 + d x (15 - a) / 15,
// cut to a whole number (cases whose exact value lies within a hair of a whole number are
// left out: the float factor may land on either side there).
TEST(ImageFillTiled, FourBitBlendFactor) {
    int checked = 0;
    // Alpha 0 and 15 are left out because they mean keep and replace, not mix.
    for (uint32_t a = 1; a < 15; ++a)
        for (uint32_t sv : {0u, 3u, 7u, 12u, 15u})
            for (uint32_t dv : {0u, 2u, 9u, 15u}) {
                double exact = (double(sv) * a + double(dv) * (15 - a)) / 15;
                double frac = exact - std::floor(exact);
                // Exact values are multiples of 1 / 15, so this skips just the whole ones. With
                // alpha 5, 12 over 9 is exactly 10 and is skipped, while 7 over 2 is 3.67 and is
                // expected as 3.
                if (frac < 0.01 || frac > 0.99) continue;
                uint32_t source = a << 12 | sv << 8 | sv << 4 | sv, dest = 0xF000 | dv << 8 | dv << 4 | dv;
                auto d = MakeImage(1, 1, PIXEL_ARGB4444, {uint8_t(dest), uint8_t(dest >> 8)});
                auto s = MakeImage(1, 1, PIXEL_ARGB4444, {uint8_t(source), uint8_t(source >> 8)});
                ASSERT_TRUE(d->FillTiled(Rect(0, 0, 1, 1), s.get()));
                uint32_t v = uint32_t(std::floor(exact));
                EXPECT_EQ(Pixel16(*d, 0, 0), 0xF000 | v << 8 | v << 4 | v)
                    << "alpha " << a << ", " << sv << " over " << dv;
                ++checked;
            }
    // The loops make 280 combinations; this keeps the test from passing because nearly all were
    // skipped.
    EXPECT_GT(checked, 100);
}

TEST(ImageFillTiled, MixedSixteenBitFormats) {
    // A full 4-4-4-4 pixel over 5-6-5: widened and narrowed again.
    auto d16 = MakeImage(2, 1, PIXEL_RGB565, {0x00, 0x00, 0x34, 0x12});
    auto s17 = MakeImage(2, 1, PIXEL_ARGB4444, {0x9F, 0xF4, 0xFF, 0x0F});
    ASSERT_TRUE(d16->FillTiled(Rect(0, 0, 2, 1), s17.get()));
    // red 4 -> 0x40 -> 8, green 9 -> 0x90 -> 36, blue 15 -> 0xF0 -> 30
    EXPECT_EQ(Pixel16(*d16, 0, 0), 8u << 11 | 36u << 5 | 30u);
    EXPECT_EQ(Pixel16(*d16, 1, 0), 0x1234u) << "alpha 0 leaves the destination";

    // Partial alpha mixes in 8 bits.
    auto d15 = MakeImage(1, 1, PIXEL_ARGB1555, {0x00, 0x80});
    auto half = MakeImage(1, 1, PIXEL_ARGB4444, {0x00, 0x7F});
    d15->FillTiled(Rect(0, 0, 1, 1), half.get());
    // The destination is black, so only the source term is left. Red 15 widens to 0xF0, is scaled
    // by 7 / 15 to about 112 and then loses three bits.
    uint32_t red = uint32_t(0xF0 * (7 / 15.0f));
    EXPECT_EQ(Pixel16(*d15, 0, 0), 0x8000 | (red >> 3) << 10);

    // A 1-5-5-5 source onto 4-4-4-4 sets the full alpha field.
    auto d17 = MakeImage(1, 1, PIXEL_ARGB4444, {0, 0});
    auto s15 = MakeImage(1, 1, PIXEL_ARGB1555, {0x1F, 0x80});
    d17->FillTiled(Rect(0, 0, 1, 1), s15.get());
    // The destination began with alpha 0, so the leading 15 comes from the drawing; blue 31
    // narrows to 15.
    EXPECT_EQ(Pixel16(*d17, 0, 0), 0xF00Fu);

    // 5-6-5 has no alpha of its own and is drawn opaque.
    auto d = MakeImage(1, 1, PIXEL_ARGB1555, {0, 0});
    auto s16 = MakeImage(1, 1, PIXEL_RGB565, {0x00, 0xF8});
    d->FillTiled(Rect(0, 0, 1, 1), s16.get());
    EXPECT_EQ(Pixel16(*d, 0, 0), 0xFC00u);
}

}  // namespace
