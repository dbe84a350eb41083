#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <vector>

#include "support/image.h"
#include "support/quantizer.h"
#include "tests/support/image_test_util.h"
#include "tests/support/neuquant_reference.h"

namespace {

std::vector<uint8_t> GreyRamp() {
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i) Append(palette, {uint8_t(i), uint8_t(i), uint8_t(i)});
    return palette;
}

TEST(Quantizer, OneColourImage) {
    auto image = MakeImage(40, 40, PIXEL_RGB888);
    for (int i = 0; i < 1600; ++i) {
        image->pixels[i * 3] = 30;       // blue
        image->pixels[i * 3 + 1] = 140;  // green
        image->pixels[i * 3 + 2] = 220;  // red
    }
    QuantizeImage(image.get());
    ASSERT_TRUE(image->IsOk());
    EXPECT_EQ(image->format, PIXEL_INDEXED8);
    EXPECT_EQ(image->bytesPerPixel, 1);
    EXPECT_EQ(image->pitch, 40);
    ASSERT_NE(image->palette, nullptr);
    for (int i = 1; i < 1600; ++i) ASSERT_EQ(image->pixels[i], image->pixels[0]);
    const uint8_t* c = image->palette + image->pixels[0] * 3;
    EXPECT_NEAR(c[0], 220, 2);
    EXPECT_NEAR(c[1], 140, 2);
    EXPECT_NEAR(c[2], 30, 2);
}

TEST(Quantizer, ManyColoursAndTinyPictures) {
    // A smooth picture: every pixel's palette colour lies close to it.
    auto image = MakeImage(128, 128, PIXEL_ARGB8888);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            uint8_t* p = image->pixels + (y * 128 + x) * 4;
            p[0] = uint8_t(x * 2);
            p[1] = uint8_t(y * 2);
            p[2] = uint8_t(255 - x - y);
            p[3] = 255;
        }
    std::vector<uint8_t> before = PixelBytes(*image);
    QuantizeImage(image.get());
    ASSERT_EQ(image->format, PIXEL_INDEXED8);
    long total = 0;
    for (int i = 0; i < 128 * 128; ++i) {
        const uint8_t* c = image->palette + image->pixels[i] * 3;
        total +=
            std::abs(c[0] - before[i * 4 + 2]) + std::abs(c[1] - before[i * 4 + 1]) + std::abs(c[2] - before[i * 4]);
    }
    EXPECT_LT(total / (128 * 128), 24);

    // Pictures shorter than the sampling step are sampled in place, never past their end.
    for (int n : {1, 20, 100, 249, 500}) {
        auto tiny = MakeImage(n, 1, PIXEL_RGB888);
        for (int i = 0; i < n * 3; ++i) tiny->pixels[i] = uint8_t(i * 7);
        QuantizeImage(tiny.get());
        EXPECT_EQ(tiny->format, PIXEL_INDEXED8) << n;
    }
}

// Palette and indices exactly as the published algorithm gives them, on fixed pictures: one
// whose length picks the first prime step, one divisible by 499 (the second prime), and one
// shorter than the step, whose position wraps within the picture.
TEST(Quantizer, MatchesThePublishedAlgorithmExactly) {
    struct Case {
        const char* what;
        int width, height;
    } cases[] = {
        {"64 x 48", 64, 48}, {"1996 x 1: 499 divides the length", 1996, 1}, {"40 x 3: shorter than a step", 40, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = MakeImage(c.width, c.height, PIXEL_RGB888);
        uint32_t state = 99;
        for (int i = 0; i < c.width * c.height; ++i) {
            state = state * 1103515245u + 12345u;
            int x = i % c.width, y = i / c.width;
            image->pixels[i * 3] = uint8_t(x * 255 / c.width);                   // blue: a ramp
            image->pixels[i * 3 + 1] = uint8_t((state >> 16) & 0xFF);            // green: noise
            image->pixels[i * 3 + 2] = uint8_t((x / 8 + y / 8) % 2 ? 220 : 30);  // red: a checker
        }
        std::vector<uint8_t> picture(image->pixels, image->pixels + size_t(c.width) * size_t(c.height) * 3);
        NeuQuantReference reference;
        reference.Run(picture);
        std::vector<uint8_t> palette = reference.Palette();
        reference.BuildIndex();
        QuantizeImage(image.get());
        ASSERT_EQ(image->format, PIXEL_INDEXED8);
        EXPECT_EQ(std::vector<uint8_t>(image->palette, image->palette + 768), palette);
        for (size_t i = 0; i < size_t(c.width) * size_t(c.height); ++i)
            ASSERT_EQ(image->pixels[i], reference.Search(picture[i * 3], picture[i * 3 + 1], picture[i * 3 + 2])) << i;
    }
}

TEST(Remap, AlphaTest) {
    std::vector<uint8_t> palette = GreyRamp();
    palette[255 * 3] = 255;  // index 255 stays white
    std::vector<uint8_t> opaque(64 * 4), clear(64 * 4);
    for (int i = 0; i < 64; ++i) {
        opaque[i * 4] = opaque[i * 4 + 1] = opaque[i * 4 + 2] = uint8_t(i);
        opaque[i * 4 + 3] = 255;
        clear[i * 4] = clear[i * 4 + 1] = clear[i * 4 + 2] = uint8_t(i);
        clear[i * 4 + 3] = 0;
    }
    std::vector<uint8_t> out(64);
    SeedQuantizerRandom(1);
    RemapToPalette(8, 8, opaque.data(), out.data(), palette.data(), 2, 0);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], i) << "an opaque pixel always passes";

    SeedQuantizerRandom(12345);
    RemapToPalette(8, 8, clear.data(), out.data(), palette.data(), 2, 0);
    SeedQuantizerRandom(12345);
    int passed = 0;
    for (int i = 0; i < 64; ++i) {
        bool drawnZero = (QuantizerRandom() & 255) == 0;
        EXPECT_EQ(out[i], drawnZero ? i : 255) << i;
        passed += drawnZero;
    }
    EXPECT_LT(passed, 8);

    // The boundary: a pixel passes when the drawn value is at most its alpha. Alphas equal to
    // the values drawn pass; one less fails (unless the value is 0).
    std::vector<uint8_t> draws(64);
    SeedQuantizerRandom(777);
    for (uint8_t& d : draws) d = uint8_t(QuantizerRandom() & 255);
    for (int below : {0, 1}) {
        std::vector<uint8_t> edge(64 * 4);
        for (int i = 0; i < 64; ++i) {
            edge[i * 4] = edge[i * 4 + 1] = edge[i * 4 + 2] = uint8_t(i);
            edge[i * 4 + 3] = uint8_t(std::max(0, draws[size_t(i)] - below));
        }
        SeedQuantizerRandom(777);
        RemapToPalette(8, 8, edge.data(), out.data(), palette.data(), 2, 0);
        for (int i = 0; i < 64; ++i) {
            bool passes = below == 0 || draws[size_t(i)] == 0;
            EXPECT_EQ(out[size_t(i)], passes ? i : 255)
                << "pixel " << i << (below ? ", alpha one below" : ", alpha equal");
        }
    }
}

TEST(Remap, SearchWindowAndLastPosition) {
    // On a grey ramp the keys are in index order. White's search lands on position 254 and
    // position 255 is never a candidate, so white becomes 254.
    std::vector<uint8_t> palette = GreyRamp();
    uint8_t white[4] = {255, 255, 255, 255};
    uint8_t out = 0;
    RemapToPalette(1, 1, white, &out, palette.data(), 2, 0);
    EXPECT_EQ(out, 254);
    // Radius 0 takes the binary search's position as it is.
    uint8_t grey[4] = {100, 100, 100, 255};
    RemapToPalette(1, 1, grey, &out, palette.data(), 0, 0);
    EXPECT_NEAR(out, 100, 1);
    RemapToPalette(1, 1, grey, &out, palette.data(), 2, 0);
    EXPECT_EQ(out, 100);
    // Missing buffers: nothing happens.
    out = 7;
    RemapToPalette(1, 1, grey, &out, nullptr, 2, 0);
    RemapToPalette(1, 1, nullptr, &out, palette.data(), 2, 0);
    EXPECT_EQ(out, 7);
}

TEST(Remap, DitherCarriesTheErrorAlongTheRow) {
    // A palette of even greys only: an odd grey misses by one each time.
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i) {
        uint8_t v = uint8_t((i / 2) * 2);
        Append(palette, {v, v, v});
    }
    std::vector<uint8_t> row;
    for (int i = 0; i < 6; ++i) Append(row, {101, 101, 101, 255});
    std::vector<uint8_t> plain(6), dithered(6);
    RemapToPalette(6, 1, row.data(), plain.data(), palette.data(), 2, 0);
    RemapToPalette(6, 1, row.data(), dithered.data(), palette.data(), 2, 1);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(palette[plain[i] * 3], palette[plain[0] * 3]) << "same colour, same index";
    bool differs = false;
    for (int i = 1; i < 6; ++i) differs |= palette[dithered[i] * 3] != palette[dithered[0] * 3];
    EXPECT_TRUE(differs) << "with dither the left neighbours matter";
    // The error is taken off the next pixel: after 100 for 101 (one too dark) the next wants
    // 102, gets it exactly, and the one after is 101 again: 100 and 102 alternate. With the
    // error added instead, every pixel would stay at 100.
    for (int i = 1; i < 6; ++i) {
        int left = palette[dithered[i - 1] * 3], here = palette[dithered[i] * 3];
        EXPECT_EQ(left + here, 202) << "pixels " << i - 1 << " and " << i << ": " << left << ", " << here;
    }
}

// A palette of the given entries, the rest white, far from every pixel of these tests.
std::vector<uint8_t> FewColours(const std::vector<std::vector<uint8_t>>& entries) {
    std::vector<uint8_t> palette(768, 255);
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t k = 0; k < 3; ++k) palette[i * 3 + k] = entries[i][k];
    return palette;
}

TEST(Remap, DistanceWeighsRedAndGreenTwiceBlue) {
    // Grey 100 between a red that is 10 off (20 by the weights) and a blue that is 15 or 25
    // off: the blue wins at 15, the red at 25.
    struct Case {
        const char* what;
        std::vector<uint8_t> near, far;
        int chosen;
    } cases[] = {
        {"red 10 off against blue 15 off", {110, 100, 100}, {100, 100, 115}, 1},
        {"red 10 off against blue 25 off", {110, 100, 100}, {100, 100, 125}, 0},
        {"green 10 off against blue 15 off", {100, 110, 100}, {100, 100, 115}, 1},
        {"green 10 off against blue 25 off", {100, 110, 100}, {100, 100, 125}, 0},
    };
    const uint8_t grey[4] = {100, 100, 100, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> palette = FewColours({c.near, c.far});
        uint8_t out = 9;
        RemapToPalette(1, 1, grey, &out, palette.data(), 2, 0);
        EXPECT_EQ(int(out), c.chosen);
    }
}

TEST(Remap, DitherClampsTheRedErrorTo128EitherWay) {
    // The first pixel of each row is forced onto an entry 250 off in red; the second pixel
    // then wants its red less the clamped error, and its palette tells 127, 128 and 129
    // apart (green 200 keeps the first pixel away from them).
    struct Case {
        const char* what;
        std::vector<uint8_t> first;
        uint8_t firstRed, secondRed;
        int wantRed;
    } cases[] = {
        {"error -250 taken as -128", {0, 0, 0}, 250, 0, 128},
        {"error 250 taken as 128", {255, 0, 0}, 5, 255, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> palette =
            FewColours({c.first, {126, 200, 0}, {127, 200, 0}, {128, 200, 0}, {129, 200, 0}});
        const uint8_t row[8] = {0, 0, c.firstRed, 255, 0, 200, c.secondRed, 255};
        uint8_t out[2] = {9, 9};
        RemapToPalette(2, 1, row, out, palette.data(), 2, 1);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(int(palette[out[1] * 3]), c.wantRed);
        EXPECT_EQ(int(palette[out[1] * 3 + 1]), 200);
    }
}

TEST(SharedPalette, LevelChainsAreRemappedLevelByLevel) {
    // 4 x 4 with its 2 x 2 and 1 x 1 levels behind it (21 pixels), all pure green.
    auto image = MakeImage(4, 4, PIXEL_ARGB8888);
    FreeImageBuffer(image->pixels);
    image->pixels = AllocateImageBuffer(21 * 4);
    image->pixelCount = 21;
    for (int i = 0; i < 21; ++i) {
        uint8_t* p = image->pixels + i * 4;
        p[0] = 0;
        p[1] = 255;
        p[2] = 0;
        p[3] = 255;
    }
    std::vector<uint8_t> palette = GreyRamp();
    palette[7 * 3] = 0;  // index 7 is green, the rest greys
    palette[7 * 3 + 1] = 255;
    palette[7 * 3 + 2] = 0;
    ConvertToSharedPalette(image.get(), palette.data(), 0);
    ASSERT_TRUE(image->IsOk());
    EXPECT_EQ(image->format, PIXEL_SHARED8);
    EXPECT_EQ(image->pitch, 4);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(image->pixels[i], 7) << i;
    EXPECT_EQ(image->palette[22], 255);

    // A block whose last level would pass its end leaves that level at 0.
    auto odd = MakeImage(4, 4, PIXEL_ARGB8888);
    FreeImageBuffer(odd->pixels);
    odd->pixels = AllocateImageBuffer(18 * 4);
    odd->pixelCount = 18;
    for (int i = 0; i < 18 * 4; ++i) odd->pixels[i] = (i % 4 == 1 || i % 4 == 3) ? 255 : 0;
    ConvertToSharedPalette(odd.get(), palette.data(), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(odd->pixels[i], 7);
    EXPECT_EQ(odd->pixels[16], 0);
    EXPECT_EQ(odd->pixels[17], 0);
}

}  // namespace
