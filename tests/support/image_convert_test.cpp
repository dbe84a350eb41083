/*
 * Checks Image::Convert between ten pixel formats, along with two row converters, dithering and
 * AdjustHLS. Most tests build a small image with MakeImage, convert it in place and compare its
 * raw bytes with values worked out by hand; others walk through every pair of formats, make round
 * trips or provoke an error. Sixteen-bit pixels are written low byte first and true-colour pixels
 * as blue, green, red, alpha, while palette entries start with red. The dither mode is set outside
 * any image, so a test that turns it on must turn it off again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/app_window.h"
#include "support/image.h"
#include "support/image_convert.h"
#include "tests/support/image_test_util.h"

namespace {

// These are the codes stored in image->format. 8 and 11 are the two that carry a palette. 12 and
// 13 are absent, and a later test uses them as codes that Convert must refuse.
const int32_t ALL_FORMATS[] = {8, 9, 10, 11, 14, 15, 16, 17, 24, 32};

// One pixel of `format` converted to `target`: the pixel bytes afterwards.
std::vector<uint8_t> ConvertOne(int32_t format, std::vector<uint8_t> bytes, int32_t target) {
    // The checks use EXPECT because ASSERT returns without a value, which does not compile in a
    // function returning a vector. After a failure the bytes still go back to the caller for
    // comparison.
    auto image = MakeImage(1, 1, format, bytes);
    image->Convert(target);
    EXPECT_TRUE(image->IsOk()) << format << " -> " << target;
    EXPECT_EQ(image->format, target);
    return PixelBytes(*image);
}

// Each row of the table is one pixel. In the first, {0x23, 0xF1} is the value 0xF123: alpha 15,
// red 1, green 2, blue 3. Blue widens to 0x30, but green becomes 0x23 because the blue digit
// slides in below it, and red becomes 0x12 in the same way. Narrowing cuts the low bits off. Grey
// is a weighted sum cut to a whole number: for blue 0x10, green 0x20, red 0x30 it is 34960 / 1000,
// so 34.
TEST(ImageConvert, ExpansionsAndPackingsThroughThirtyTwoBits) {
    struct Case {
        int32_t from;
        std::vector<uint8_t> in;
        int32_t to;
        std::vector<uint8_t> out;
    } cases[] = {
        // The expansions keep their exact bits, low bits leaking from the next component.
        {PIXEL_ARGB4444, {0x23, 0xF1}, PIXEL_ARGB8888, {0x30, 0x23, 0x12, 0xF1}},
        {PIXEL_XRGB1555, {0xFF, 0xFF}, PIXEL_ARGB8888, {0xF8, 0xFF, 0xFF, 0xFF}},
        {PIXEL_XRGB1555, {0x00, 0xFC}, PIXEL_ARGB8888, {0x00, 0x00, 0xF8, 0xFF}},  // red 31 alone
        {PIXEL_XRGB1555, {0xE0, 0x03}, PIXEL_ARGB8888, {0x00, 0xF8, 0x07, 0xFF}},  // green 31 leaks into red
        {PIXEL_RGB332, {0xFF}, PIXEL_ARGB8888, {0xC0, 0xE0, 0xE0, 0xFF}},
        {PIXEL_RGB332, {0x24}, PIXEL_ARGB8888, {0x00, 0x20, 0x20, 0xFF}},
        {PIXEL_GRAY8, {0x80}, PIXEL_ARGB8888, {0x80, 0x80, 0x80, 0xFF}},
        {PIXEL_GRAY8, {0xFF}, PIXEL_RGB565, {0xFF, 0xFF}},                // grey 255 through 32 bits
        {PIXEL_ARGB8888, {0xFF, 0xFF, 0xFF, 0xFF}, PIXEL_GRAY8, {0xFF}},  // white stays white
        {PIXEL_ARGB8888,
         {0x10, 0x20, 0x30, 0xFF},
         PIXEL_GRAY8,
         {uint8_t((587 * 0x20 + 299 * 0x30 + 114 * 0x10) / 1000)}},
        {PIXEL_ARGB8888, {0x40, 0x80, 0xE0, 0xFF}, PIXEL_RGB332, {0xE0 | 0x10 | 0x01}},
        {PIXEL_ARGB8888, {0xF8, 0x08, 0x80, 0x00}, PIXEL_XRGB1555, {0x3F, 0xC0}},  // bit 15 always set
        {PIXEL_ARGB8888, {0x30, 0x20, 0x10, 0xF0}, PIXEL_ARGB4444, {0x23, 0xF1}},
        // Direct pairs.
        {PIXEL_ARGB8888, {0, 0, 0, 0x80}, PIXEL_ARGB1555, {0x00, 0x80}},
        {PIXEL_ARGB8888, {0, 0, 0, 0x7F}, PIXEL_ARGB1555, {0x00, 0x00}},
        {PIXEL_ARGB8888, {0xFF, 0x00, 0x00, 0xFF}, PIXEL_RGB565, {0x1F, 0x00}},
        {PIXEL_ARGB8888, {0x11, 0x22, 0x33, 0x44}, PIXEL_RGB888, {0x11, 0x22, 0x33}},
        {PIXEL_RGB888, {0x11, 0x22, 0x33}, PIXEL_ARGB8888, {0x11, 0x22, 0x33, 0xFF}},
        {PIXEL_RGB888, {0x00, 0x00, 0xFF}, PIXEL_ARGB1555, {0x00, 0xFC}},
        {PIXEL_RGB888, {0x00, 0xFF, 0x00}, PIXEL_RGB565, {0xE0, 0x07}},
        {PIXEL_ARGB1555, {0xFF, 0x7F}, PIXEL_ARGB8888, {0xF8, 0xF8, 0xF8, 0x00}},  // alpha bit clear: transparent
        {PIXEL_ARGB1555, {0x1F, 0x80}, PIXEL_ARGB8888, {0xF8, 0x00, 0x00, 0xFF}},
        {PIXEL_ARGB1555, {0xFF, 0xFF}, PIXEL_RGB565, {0xDF, 0xFF}},  // lowest green bit 0
        {PIXEL_ARGB1555, {0x00, 0xFC}, PIXEL_RGB888, {0x00, 0x00, 0xF8}},
        {PIXEL_RGB565, {0xFF, 0xFF}, PIXEL_ARGB1555, {0xFF, 0xFF}},
        {PIXEL_RGB565, {0xE0, 0x07}, PIXEL_ARGB1555, {0xE0, 0x83}},  // six green bits lose the lowest
        {PIXEL_RGB565, {0xE0, 0x07}, PIXEL_RGB888, {0x00, 0xFC, 0x00}},
        {PIXEL_RGB565, {0x1F, 0x00}, PIXEL_ARGB8888, {0xF8, 0x00, 0x00, 0xFF}},
    };
    // The printed pair of codes names the row that failed, and the loop still runs the rows after
    // it.
    for (const Case& c : cases) EXPECT_EQ(ConvertOne(c.from, c.in, c.to), c.out) << c.from << " -> " << c.to;
}

TEST(ImageConvert, PaletteSourcesReadTheirEntries) {
    // Both palette formats must look colours up in the image's own palette, so one table of
    // results serves them both.
    for (int32_t source : {PIXEL_INDEXED8, PIXEL_SHARED8}) {
        struct Case {
            int32_t to;
            std::vector<uint8_t> out;
        } cases[] = {
            {PIXEL_ARGB1555, {0x2F, 0xFC}},  // red 0xF8 -> 31, green 0x08 -> 1, blue 0x7F -> 15
            {PIXEL_RGB565, {0x4F, 0xF8}},
            {PIXEL_RGB888, {0x7F, 0x08, 0xF8}},
            {PIXEL_ARGB8888, {0x7F, 0x08, 0xF8, 0xFF}},
        };
        for (const Case& c : cases) {
            // Two pixels with the same index show that the converter moves on by the target's
            // pixel size: the expected bytes are simply one pixel's bytes twice.
            auto image = MakeImage(2, 1, source, {3, 3});
            SetPaletteEntry(*image, 3, 0xF8, 0x08, 0x7F);
            image->Convert(c.to);
            ASSERT_TRUE(image->IsOk());
            EXPECT_EQ(image->palette, nullptr) << "a conversion out of 8 bits frees the palette";
            std::vector<uint8_t> both = c.out;
            both.insert(both.end(), c.out.begin(), c.out.end());
            EXPECT_EQ(PixelBytes(*image), both) << source << " -> " << c.to;
        }
    }
}

TEST(ImageConvert, EveryPairEndsInTheTargetFormat) {
    for (int32_t from : ALL_FORMATS)
        for (int32_t to : ALL_FORMATS) {
            auto image = MakeImage(5, 3, from);
            // 37 is odd, so the products differ modulo 256 for the first 256 bytes; the largest
            // image here has 60 bytes, and no two of them are equal.
            for (int i = 0; i < image->pixelCount * image->bytesPerPixel; ++i) image->pixels[i] = uint8_t(i * 37);
            image->Convert(to);
            EXPECT_TRUE(image->IsOk()) << from << " -> " << to;
            EXPECT_EQ(image->format, to);
            EXPECT_EQ(image->bytesPerPixel, BytesPerPixel(to));
            // Rows carry no padding. Five pixels of three bytes give a pitch of 15, not 16.
            EXPECT_EQ(image->pitch, 5 * BytesPerPixel(to));
            EXPECT_EQ(image->pixelCount, 15);
            // The palette has to appear, stay or go according to the target alone, including 8 to
            // 11 and pairs of equal formats.
            EXPECT_EQ(image->palette != nullptr, to == 8 || to == 11) << from << " -> " << to;
        }
}

TEST(ImageConvert, LosslessRoundTrips) {
    std::vector<uint8_t> bgr;
    for (int i = 0; i < 7 * 3; ++i) bgr.push_back(uint8_t(i * 41 + 3));
    auto image = MakeImage(7, 1, PIXEL_RGB888, bgr);
    // Widening adds an alpha byte of 255 and narrowing drops it, so the three colour bytes must
    // come back unchanged.
    image->Convert(PIXEL_ARGB8888);
    image->Convert(PIXEL_RGB888);
    EXPECT_EQ(PixelBytes(*image), bgr);

    // Every 1-5-5-5 value with its alpha bit set and every 5-6-5 value survive the way through
    // 32 and through 24 bits and back.
    struct Sixteen {
        int32_t format;
        // 1-5-5-5 starts at 0x8000 because 24 bits have no room for alpha: a pixel with a clear
        // alpha bit would come back with the bit set. 5-6-5 has no alpha and can start at 0.
        uint32_t first;
    } sixteens[] = {{PIXEL_ARGB1555, 0x8000}, {PIXEL_RGB565, 0}};
    for (const Sixteen& s : sixteens) {
        std::vector<uint8_t> all;
        for (uint32_t v = s.first; v < 0x10000; ++v) Append(all, {uint8_t(v), uint8_t(v >> 8)});
        for (int32_t hub : {PIXEL_ARGB8888, PIXEL_RGB888}) {
            // With 256 pixels to a row, the 0x8000 values of 1-5-5-5 fill 128 rows and the 0x10000
            // values of 5-6-5 fill 256.
            auto wide = MakeImage(256, int32_t((0x10000 - s.first) / 256), s.format, all);
            wide->Convert(hub);
            wide->Convert(s.format);
            EXPECT_EQ(PixelBytes(*wide), all) << s.format << " through " << hub;
        }
    }
    // Every grey level survives 9 -> 32 -> 9 (the weights sum to exactly one).
    std::vector<uint8_t> greys;
    for (int v = 0; v < 256; ++v) greys.push_back(uint8_t(v));
    auto grey = MakeImage(16, 16, PIXEL_GRAY8, greys);
    grey->Convert(PIXEL_ARGB8888);
    grey->Convert(PIXEL_GRAY8);
    EXPECT_EQ(PixelBytes(*grey), greys);
}

TEST(ImageConvert, EveryPixelOfAnOddSixteenBitRow) {
    // Three pixels, blue, green and red at full strength; the odd count leaves one over for code
    // that takes them in pairs. Green 31 becomes 62 in the six-bit field, which gives 0x07C0.
    auto image = MakeImage(3, 1, PIXEL_ARGB1555, {0x1F, 0x80, 0xE0, 0x83, 0x00, 0xFC});
    image->Convert(PIXEL_RGB565);
    EXPECT_EQ(PixelBytes(*image), (std::vector<uint8_t>{0x1F, 0x00, 0xC0, 0x07, 0x00, 0xF8}));
    // No bit of one pixel reaches its neighbour.
    uint8_t dst[6] = {};
    // White, black, white. The black pixel in the middle must become 0x8000, the alpha bit alone,
    // so a bit carried over from either side would show in dst[2] or dst[3].
    const uint8_t src[6] = {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF};
    ConvertRow16To15(dst, src, 6);
    EXPECT_EQ(dst[2], 0x00);
    EXPECT_EQ(dst[3], 0x80);
    uint8_t untouched[4] = {9, 9, 9, 9};
    ConvertRow24To32(untouched, src, 0);
    EXPECT_EQ(untouched[0], 9) << "a count of 0 converts nothing";
}

TEST(ImageConvert, DitheredFourBitPacking) {
    // Rows of red 12: the running error passes 16 in the third pixel and restarts with each row.
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 8; ++i) Append(bytes, {0, 0, 12, 0xFF});
    // The mode takes effect when Convert runs, so it is set before the conversion and belongs to
    // no image.
    SetDitherMode(1);
    auto dithered = MakeImage(4, 2, PIXEL_ARGB8888, bytes);
    dithered->Convert(PIXEL_ARGB4444);
    // Without this reset the plain image below would be dithered too, and so could images in later
    // tests.
    SetDitherMode(0);
    auto plain = MakeImage(4, 2, PIXEL_ARGB8888, bytes);
    plain->Convert(PIXEL_ARGB4444);
    std::vector<uint32_t> reds, plainReds;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            reds.push_back((Pixel16(*dithered, x, y) >> 8) & 15);
            plainReds.push_back((Pixel16(*plain, x, y) >> 8) & 15);
            EXPECT_EQ(Pixel16(*dithered, x, y) >> 12, 15u) << "alpha is not diffused";
        }
    // The first pixel of a row passes no error on. The second, 12, packs to 0 and leaves 12 - 7 =
    // 5. The third is 12 + 5 = 17, which packs to 1 and changes the error to 5 + 1 - 7 = -1. The
    // fourth is 11 and packs to 0.
    EXPECT_EQ(reds, (std::vector<uint32_t>{0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(plainReds, std::vector<uint32_t>(8, 0));
}

TEST(ImageConvert, DitheredFourBitPackingCarriesEachRemainderLessSeven) {
    // Green and blue 7 carry no error ((7 AND 15) - 7 = 0), so only red's remainders run
    // along the rows; the error restarts at the first pixel of each row. Worked by hand:
    // after 200 the error is 1, after 30 + 1 it is 9, after 45 + 9 it is 8, and so on.
    const uint8_t reds[12] = {12, 200, 30, 45, 100, 3, 250, 17, 88, 64, 129, 31};
    std::vector<uint8_t> bytes;
    for (uint8_t red : reds) Append(bytes, {7, 7, red, 0xFF});
    SetDitherMode(1);
    auto image = MakeImage(6, 2, PIXEL_ARGB8888, bytes);
    image->Convert(PIXEL_ARGB4444);
    SetDitherMode(0);
    // The error adds up: the new one is the old one plus the remainder less 7. In the second row
    // 17 leaves -6, 88 - 6 = 82 packs to 5 and leaves -11, 64 - 11 = 53 packs to 3 and leaves -13,
    // 129 - 13 = 116 packs to 7 and leaves -16, and 31 - 16 = 15 packs to 0.
    std::vector<uint32_t> packed;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) {
            // The mask takes out red alone, so this holds alpha at 15 and green and blue at 0 for
            // each pixel.
            EXPECT_EQ(Pixel16(*image, x, y) & 0xF0FF, 0xF000u) << x << ", " << y;
            packed.push_back((Pixel16(*image, x, y) >> 8) & 15);
        }
    // Plain packing would give 0 12 1 2 6 0 / 15 1 5 4 8 1.
    EXPECT_EQ(packed, (std::vector<uint32_t>{0, 12, 1, 3, 6, 1, 15, 1, 5, 3, 7, 0}));
}

TEST(ImageConvert, IndexedToTrueColourAndBackQuantizes) {
    // Large enough for the learner's one-in-ten sampling to see both colours often.
    auto image = MakeImage(64, 64, PIXEL_INDEXED8);
    for (int i = 0; i < 64 * 64; ++i) image->pixels[i] = uint8_t(i % 2);
    SetPaletteEntry(*image, 0, 200, 10, 10);
    SetPaletteEntry(*image, 1, 10, 10, 200);
    image->Convert(PIXEL_RGB888);
    EXPECT_EQ(image->palette, nullptr);
    image->Convert(PIXEL_INDEXED8);
    ASSERT_TRUE(image->IsOk());
    ASSERT_NE(image->palette, nullptr);
    EXPECT_EQ(image->pitch, 64);
    for (int i = 0; i < 64 * 64; ++i) {
        // The quantizer may number its colours in any order, so the test follows each index to its
        // palette entry instead of comparing indexes. An entry is three bytes, red first, which is
        // why c[0] is red although 24-bit pixels begin with blue.
        const uint8_t* c = image->palette + image->pixels[i] * 3;
        int wantRed = i % 2 ? 10 : 200, wantBlue = i % 2 ? 200 : 10;
        EXPECT_NEAR(c[0], wantRed, 16) << i;
        EXPECT_NEAR(c[2], wantBlue, 16) << i;
    }
}

TEST(ImageConvert, SharedPaletteTarget) {
    // In blue, green, red order the first pixel is red and the second blue.
    auto image = MakeImage(2, 1, PIXEL_RGB888, {0, 0, 255, 255, 0, 0});
    image->Convert(PIXEL_SHARED8);
    ASSERT_TRUE(image->IsOk());
    EXPECT_EQ(image->format, PIXEL_SHARED8);
    ASSERT_NE(image->palette, nullptr);
    // Compares the contents, not the pointers, so the test does not depend on whether the image
    // holds a copy.
    EXPECT_EQ(0, std::memcmp(image->palette, GetSharedPalette(), PALETTE_BYTES));
    const uint8_t* red = image->palette + image->pixels[0] * 3;
    const uint8_t* blue = image->palette + image->pixels[1] * 3;
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[1], 0);
    // The ordered search looks at a few neighbours only: blue finds a darker blue.
    EXPECT_GT(blue[2], 128);
    EXPECT_EQ(blue[0], 0);
    EXPECT_EQ(blue[1], 0);
}

TEST(ImageConvert, NothingHappensForTheSameFormatOrAfterAnError) {
    auto image = MakeImage(2, 2, PIXEL_RGB888, {1, 2, 3});
    // A pending error that the conversion itself did not cause. The first Convert asks for the
    // format the image already has and must return before touching the code; the second asks for a
    // real change and must be refused because of the error.
    image->errorCode = IMAGE_OUT_OF_MEMORY;
    uint8_t* before = image->pixels;
    image->Convert(PIXEL_RGB888);
    EXPECT_EQ(image->errorCode, IMAGE_OUT_OF_MEMORY) << "not even a pending error changes";
    image->Convert(PIXEL_ARGB8888);
    EXPECT_EQ(image->format, PIXEL_RGB888);
    // The same pointer shows that the pixel buffer was not replaced.
    EXPECT_EQ(image->pixels, before);

    // An image without size keeps format 0, and Convert must leave it so.
    Image invalid(0, 0, PIXEL_RGB888);
    invalid.Convert(PIXEL_ARGB8888);
    EXPECT_EQ(invalid.format, 0);
}

TEST(ImageConvert, ImpossibleConversionsFailInsteadOfReadingNullOrLooping) {
    auto unknown = MakeImage(2, 2, PIXEL_RGB888);
    // A target that is not a known format is reported, and the image keeps its old format.
    unknown->Convert(12);
    EXPECT_EQ(unknown->errorCode, IMAGE_INVALID_PARAMETERS);
    EXPECT_EQ(unknown->format, PIXEL_RGB888);

    auto noPalette = MakeImage(2, 2, PIXEL_INDEXED8);
    // The pointer is cleared right after the buffer is released, so that nothing can read or free
    // it a second time. Format 8 without a palette then has no colours to look up.
    FreeImageBuffer(noPalette->palette);
    noPalette->palette = nullptr;
    noPalette->Convert(PIXEL_RGB888);
    EXPECT_EQ(noPalette->errorCode, IMAGE_INVALID_PARAMETERS);
    EXPECT_EQ(noPalette->format, PIXEL_INDEXED8);

    auto strange = MakeImage(2, 2, PIXEL_RGB888);
    strange->format = 13;  // a caller wrote a code of its own
    strange->Convert(PIXEL_ARGB8888);
    EXPECT_EQ(strange->errorCode, IMAGE_INVALID_PARAMETERS);
}

// The arguments are offsets for hue, lightness and saturation, in that order, with hue counted in
// whole turns.
TEST(ImageConvert, AdjustHls) {
    // Zero offsets keep the colours (within rounding).
    std::vector<uint8_t> bytes = {10, 200, 40, 255, 255, 255, 255, 255, 0, 0, 0, 255, 90, 30, 230, 255};
    auto same = MakeImage(4, 1, PIXEL_ARGB8888, bytes);
    same->AdjustHLS(0, 0, 0);
    // White and black are among the four pixels because they have no hue of their own. The loop
    // covers the alpha bytes as well, which must stay at 255.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(same->pixels[i], bytes[i], 1) << i;

    // Full lightness is white; a third of a turn takes red to green.
    auto light = MakeImage(1, 1, PIXEL_RGB888, {10, 200, 40});
    light->AdjustHLS(0, 1.0f, 0);
    EXPECT_EQ(PixelBytes(*light), (std::vector<uint8_t>{255, 255, 255}));
    auto red = MakeImage(1, 1, PIXEL_RGB565, {0x00, 0xF8});
    red->AdjustHLS(1.0f / 3.0f, 0, 0);
    uint32_t p = Pixel16(*red, 0, 0);
    // One step of tolerance on red and green leaves room for rounding on the way through HLS and
    // back to 5-6-5.
    EXPECT_LE(p >> 11, 1u);
    EXPECT_GE((p >> 5) & 63, 62u);

    // Indexed images adjust their palette; less saturation greys a colour.
    auto indexed = MakeImage(1, 1, PIXEL_INDEXED8, {5});
    SetPaletteEntry(*indexed, 5, 255, 0, 0);
    indexed->AdjustHLS(0, 0, -1.0f);
    EXPECT_EQ(indexed->pixels[0], 5);
    // Entry 5 starts at byte 15. Pure red has lightness (255 + 0) / 2 = 127.5, so without
    // saturation all three bytes land near 128, while the pixel keeps its index.
    EXPECT_NEAR(indexed->palette[15], 128, 1);
    EXPECT_EQ(indexed->palette[15], indexed->palette[16]);
    EXPECT_EQ(indexed->palette[16], indexed->palette[17]);
}

}  // namespace
