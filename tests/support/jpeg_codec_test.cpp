/*
 * Checks the JPEG codec against ImageMagick in both directions: files written by ImageMagick are
 * loaded through Image, and files saved by Image are read back by ImageMagick. JPEG is lossy and
 * decoders round differently, so pictures are compared by their largest sample difference, with a
 * limit suited to each case. Other tests feed damaged data and check the size reduction chosen
 * through JpegLoadOptions, which carries settings in and results such as warnings and the chosen
 * denominator back out. Each test works in its own temporary folder, where the fixture first
 * writes the reference pictures the conversions start from.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "support/codecs/jpeg_codec.h"
#include "support/image.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/image_test_util.h"

namespace {

class JpegCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteReference(dir.File("ref.ppm"), w, h, 3, TestPattern(w, h, 3));
        WriteReference(dir.File("ref.pgm"), w, h, 1, TestPattern(w, h, 1));
    }
    // Converts ref.ppm with the given options and returns the full path of the result. The names
    // passed to ImageMagick are relative to the temporary folder. A failed conversion is only an
    // EXPECT, because ASSERT cannot be used in a function that returns a value, so the caller
    // carries on and its own checks fail too.
    std::string Make(const std::vector<std::string>& options, const std::string& name) {
        std::vector<std::string> args = {"ref.ppm"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(name);
        EXPECT_TRUE(Magick(args, dir.path().string()));
        return dir.File(name);
    }
    TempDir dir;
    const int w = 48, h = 32;
};

TEST_F(JpegCodecTest, ColourGreyAndProgressiveFilesDecodeLikeImageMagick) {
    for (auto options :
         {std::vector<std::string>{"-quality", "92"}, std::vector<std::string>{"-quality", "60", "-interlace", "JPEG"},
          std::vector<std::string>{"-sampling-factor", "1x1", "-quality", "98"}}) {
        std::string path = Make(options, "c.jpg");
        Image image(path.c_str());
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.format, PIXEL_RGB888);
        EXPECT_EQ(image.width, w);
        // options[1] labels a failure with the quality or, in the last set, the sampling factor.
        EXPECT_LE(MaxDifference(ImageSamples(image, "rgb"), MagickPixels(path, "rgb")), 2) << options[1];
    }
    // A grey file: every sample three times.
    ASSERT_TRUE(Magick({"ref.pgm", "-quality", "90", "grey.jpeg"}, dir.path().string()));
    Image grey(dir.File("grey.jpeg").c_str());
    ASSERT_TRUE(grey.IsOk());
    EXPECT_EQ(grey.format, PIXEL_RGB888);
    for (int i = 0; i < w * h; ++i) {
        ASSERT_EQ(grey.pixels[i * 3], grey.pixels[i * 3 + 1]);
        ASSERT_EQ(grey.pixels[i * 3], grey.pixels[i * 3 + 2]);
    }
    EXPECT_LE(MaxDifference(ImageSamples(grey, "gray"), MagickPixels(dir.File("grey.jpeg"), "gray")), 2);
    // Four components (CMYK) are not three.
    std::string cmyk = Make({"-colorspace", "CMYK"}, "cmyk.jpg");
    Image refused(cmyk.c_str());
    EXPECT_EQ(refused.errorCode, IMAGE_NOT_RETRIEVED);
}

TEST_F(JpegCodecTest, CutEmptyAndCorruptFiles) {
    std::string good = ReadWholeFile(Make({"-quality", "90"}, "g.jpg"));
    WriteWholeFile(dir.File("cut.jpg"), good.substr(0, good.size() / 2));
    JpegLoadOptions options;
    // The options are passed so that the decoder's warning count can be read afterwards.
    Image cut(dir.File("cut.jpg").c_str(), &options);
    EXPECT_TRUE(cut.IsOk()) << "a file cut in the middle still decodes";
    EXPECT_EQ(cut.width, w);
    EXPECT_GE(options.warnings, 1u);

    WriteWholeFile(dir.File("empty.jpg"), "");
    WriteWholeFile(dir.File("junk.jpg"), std::string(300, 'x'));
    // Twenty bytes end before any frame header, so no picture size is known and, unlike the half
    // file, nothing can be decoded. The last name in the loop, missing.jpg, is not written at all.
    WriteWholeFile(dir.File("header.jpg"), good.substr(0, 20));
    for (const char* name : {"empty.jpg", "junk.jpg", "header.jpg", "missing.jpg"}) {
        Image image(dir.File(name).c_str());
        EXPECT_EQ(image.errorCode, IMAGE_NOT_RETRIEVED) << name;
    }
    EXPECT_FALSE(DecodeJpegMemory("x", nullptr, nullptr, 10));
    // Fuzzed bytes inside the scan: warnings at most, never a crash.
    std::string noisy = good;
    for (size_t i = good.size() / 3; i < good.size() / 3 + 40; ++i) noisy[i] = char(i * 7);
    Image image;
    // The result is not checked, since either outcome is acceptable; the test is that the call
    // returns.
    LoadJpegMemory(&image, nullptr, reinterpret_cast<const uint8_t*>(noisy.data()), noisy.size());
}

TEST_F(JpegCodecTest, Reduction) {
    // The ratio is the decoded size in whole kilobytes divided by the budget, both as integers.
    // 160 x 120 x 3 is 57600 bytes or 56 KB, and 56 / 24 = 2. Ratio 0 gives denominator 1, 1 gives
    // 2, 2 gives 4, and 37 gives 8.
    struct Case {
        int width, height, mode, budget, denominator;
    } cases[] = {
        {640, 480, JPEG_SCALE_BUDGET, 24, 8},  // 921600 bytes, ratio 37
        {640, 480, JPEG_SCALE_BUDGET, 10, 8},  // below 24 counts as 24
        {100, 80, JPEG_SCALE_BUDGET, 24, 1},   // 24000 bytes, ratio 0
        {100, 80, JPEG_SCALE_BUDGET, 23, 1},   // counted as 24: ratio 0, not 1
        {100, 80, JPEG_SCALE_BUDGET, 1, 1},    // counted as 24: ratio 0, not 23
        {100, 80, JPEG_SCALE_BUDGET, 0, 1},    // counted as 24: no division by zero
        {100, 80, JPEG_SCALE_BUDGET, -40, 1},  // counted as 24
        {160, 120, JPEG_SCALE_BUDGET, 30, 2},  // 57600 bytes: a budget above 24 is kept, ratio 1
        {160, 120, JPEG_SCALE_BUDGET, 24, 4},  // ratio 2
        {120, 80, JPEG_SCALE_BUDGET, 24, 2},   // ratio 1
        {640, 480, JPEG_SCALE_PREVIEW, 0, 8}, {640, 480, JPEG_SCALE_FULL, 0, 1},
    };
    for (const Case& c : cases) {
        std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + ".jpg";
        // Dropping the four characters of ".jpg" leaves the geometry, such as 640x480. Cases of
        // equal size write the same file again.
        ASSERT_TRUE(Magick({"-size", name.substr(0, name.size() - 4), "gradient:red-blue", name}, dir.path().string()));
        JpegLoadOptions options;
        options.scaleMode = c.mode;
        options.budgetKilobytes = c.budget;
        Image image(dir.File(name).c_str(), &options);
        ASSERT_TRUE(image.IsOk()) << name;
        EXPECT_EQ(options.scaleDenominator, c.denominator) << name << " mode " << c.mode << " budget " << c.budget;
        // Reduced sizes round up, though the sizes in the table divide evenly: 640 / 8 = 80.
        EXPECT_EQ(image.width, (c.width + c.denominator - 1) / c.denominator) << name;
        EXPECT_EQ(image.height, (c.height + c.denominator - 1) / c.denominator) << name;
    }
    JpegLoadOptions wrong;
    // A size field of 24 makes the load fail instead of falling back to default options.
    wrong.size = 24;
    Image refused(Make({}, "r.jpg").c_str(), &wrong);
    EXPECT_EQ(refused.errorCode, IMAGE_NOT_RETRIEVED);
}

TEST_F(JpegCodecTest, SavedFilesReadBackThroughImageMagick) {
    auto image = MakeImage(w, h, PIXEL_RGB888);
    // A smooth picture, so that quality 100 stays within a few levels.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // No channel wraps at 48 x 32: red reaches 235, green 217, and blue stays between 97
            // and 175. A wrap would put a hard edge into the smooth picture.
            uint8_t* p = image->pixels + (y * w + x) * 3;
            p[0] = uint8_t(x * 5);
            p[1] = uint8_t(y * 7);
            p[2] = uint8_t(128 + x - y);
        }
    // Quality 100 still halves the colour resolution, so a few levels of difference remain.
    ASSERT_TRUE(image->Save(dir.File("out.jpg").c_str()));
    EXPECT_LE(MaxDifference(MagickPixels(dir.File("out.jpg"), "rgb"), ImageSamples(*image, "rgb")), 6);
    Image back(dir.File("out.jpg").c_str());
    EXPECT_LE(MaxDifference(ImageSamples(back, "rgb"), ImageSamples(*image, "rgb")), 6);

    // Other formats are written from a converted copy; an indexed image writes its palette colours.
    // Bands of 16 rows, so that each colour fills whole blocks.
    auto indexed = MakeImage(16, 64, PIXEL_INDEXED8);
    // A row is 16 pixels, so 256 pixels make one band of 16 rows, and the four bands take palette
    // entries 0 to 3.
    for (int i = 0; i < 16 * 64; ++i) indexed->pixels[i] = uint8_t(i / 256);
    for (int i = 0; i < 4; ++i) SetPaletteEntry(*indexed, i, uint8_t(i * 60), uint8_t(200 - i * 50), 40);
    ASSERT_TRUE(indexed->Save(dir.File("indexed.jpeg").c_str()));
    // The conversion for saving must leave the source image indexed.
    EXPECT_EQ(indexed->format, PIXEL_INDEXED8);
    // The middle row of each band carries its palette colour (the edges blur with the
    // halved colour resolution).
    std::vector<uint8_t> read = MagickPixels(dir.File("indexed.jpeg"), "rgb");
    // An ASSERT, because the loop below indexes into the samples.
    ASSERT_EQ(read.size(), size_t(16 * 64 * 3));
    // Samples column 8 of row 8 in each band: for band 2 that is row 40, pixel 648, byte 1944.
    for (int band = 0; band < 4; ++band)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(read[((band * 16 + 8) * 16 + 8) * 3 + c], indexed->palette[band * 3 + c], 4) << band;
    for (int32_t format : {PIXEL_ARGB8888, PIXEL_RGB565, PIXEL_GRAY8}) {
        // A fresh clone for each format keeps conversion losses from adding up. The file is
        // compared with the converted copy, not the original, so what RGB565 or grey loses is not
        // blamed on the codec.
        std::unique_ptr<Image> copy(image->Clone());
        copy->Convert(format);
        ASSERT_TRUE(copy->Save(dir.File("f.jpg").c_str())) << format;
        EXPECT_LE(MaxDifference(MagickPixels(dir.File("f.jpg"), "rgb"), ImageSamples(*copy, "rgb")), 8) << format;
    }
    EXPECT_FALSE(image->Save(dir.File("no/such/folder.jpg").c_str()));
    EXPECT_TRUE(EncodeJpegFile(dir.File("q.jpg").c_str(), 20, image->pixels, w, h));
    // Null pixels are reported as failure, with the same path and size that just succeeded.
    EXPECT_FALSE(EncodeJpegFile(dir.File("q.jpg").c_str(), 20, nullptr, w, h));
}

}  // namespace
