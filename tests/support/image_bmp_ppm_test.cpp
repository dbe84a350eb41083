/*
 * Pins down the BMP and PPM codecs from two sides: files assembled by hand fix exact bytes,
 * refusals and short-file behaviour, and ImageMagick serves as an independent reader and writer.
 * Bytes go in through LoadBmpMemory or LoadPpmMemory, or are written to a temporary directory and
 * opened by Image's constructor, which reports failure through the object's state instead of a
 * return value. Loaded 24-bit pixels are compared in blue, green, red order, while the reference
 * samples run red, green, blue, so those comparisons go through ImageSamples with a named channel
 * order. The tests that call ImageMagick need that program on the machine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "support/codecs/bmp_codec.h"
#include "support/codecs/ppm_codec.h"
#include "support/image.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/image_test_util.h"

namespace {

// Overwrites two bytes in place and never grows the string, so the caller must have sized it to at
// least at + 2. Bits above the low 16 are dropped: 0x12345678 stores 78 56.
void PutLE16(std::string& s, size_t at, uint32_t v) {
    s[at] = char(v);
    s[at + 1] = char(v >> 8);
}
// The low half goes first, and PutLE16 discards the high bits itself, so no mask is needed. 1078
// (0x436) becomes 36 04 00 00.
void PutLE32(std::string& s, size_t at, uint32_t v) {
    PutLE16(s, at, v);
    PutLE16(s, at + 2, v >> 16);
}

// A bitmap written here field by field: 40-byte header, `bits` per pixel, the rows given
// (already padded) in stored order.
std::string HandBmp(int32_t width, int32_t height, uint32_t bits, const std::string& table, const std::string& rows) {
    // 54 bytes are the 14-byte file header plus the 40-byte info header. Starting from zeros
    // leaves every field not set below, such as compression, at 0.
    std::string file(54, '\0');
    file[0] = 'B';
    file[1] = 'M';
    // Pixel data starts after the colour table, so an 8-byte table puts it at 62.
    PutLE32(file, 10, uint32_t(54 + table.size()));
    PutLE32(file, 14, 40);
    // The cast keeps the two's complement bits, so a negative width or height reaches the file
    // intact: -2 is stored as FE FF FF FF.
    PutLE32(file, 18, uint32_t(width));
    PutLE32(file, 22, uint32_t(height));
    PutLE16(file, 26, 1);
    PutLE16(file, 28, bits);
    file += table + rows;
    // Filled in last because it holds the whole length, table and rows included; HeaderChecks
    // shows that a file whose size field is off by one is refused.
    PutLE32(file, 2, uint32_t(file.size()));
    return file;
}

// Starts from a one-pixel file that loads, so that each later refusal can be put down to the
// single field that was changed.
TEST(BmpCodec, HeaderChecks) {
    TempDir dir;
    // The explicit length 4 keeps the trailing zero, the row's padding byte, which a plain C
    // string conversion would drop.
    std::string good = HandBmp(1, 1, 24, "", std::string("\x01\x02\x03\x00", 4));
    WriteWholeFile(dir.File("good.bmp"), good);
    Image ok(dir.File("good.bmp").c_str());
    ASSERT_TRUE(ok.IsOk());
    EXPECT_EQ(ok.format, PIXEL_RGB888);
    EXPECT_EQ(PixelBytes(ok), (std::vector<uint8_t>{1, 2, 3}));

    // Each case overwrites one field at offset `at`. The width must match the field: writing four
    // bytes at 26 would also change the bit depth at 28.
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int width;  // 2 or 4 bytes
    } cases[] = {
        {"file-size field differs from the length", 2, uint32_t(good.size() + 1), 4},
        {"header size 108", 14, 108, 4},
        {"two planes", 26, 2, 2},
        {"2 bits per pixel", 28, 2, 2},
        {"type BA", 1, 'A', 1},
    };
    // Every pass works on a fresh copy of the good file, so damage from one case can't hide a
    // missing check in the next.
    for (const Case& c : cases) {
        std::string bad = good;
        if (c.width == 4)
            PutLE32(bad, c.at, c.value);
        else if (c.width == 2)
            PutLE16(bad, c.at, c.value);
        else
            bad[c.at] = char(c.value);
        WriteWholeFile(dir.File("bad.bmp"), bad);
        Image image(dir.File("bad.bmp").c_str());
        EXPECT_EQ(image.errorCode, IMAGE_NOT_RETRIEVED) << c.what;
        EXPECT_EQ(image.valid, 0) << c.what;
    }
    Image missing(dir.File("missing.bmp").c_str());
    EXPECT_EQ(missing.errorCode, IMAGE_NOT_RETRIEVED);
    // Absurd sizes fail before anything is allocated.
    std::string huge = good;
    PutLE32(huge, 18, 0x7FFFFFFF);
    // As a signed value this height is -2147483648, whose magnitude does not fit in 32 signed
    // bits, so it tests negation as well as the size product.
    PutLE32(huge, 22, 0x80000000);
    Image image;
    EXPECT_FALSE(LoadBmpMemory(&image, reinterpret_cast<const uint8_t*>(huge.data()), huge.size()));
}

// One Image is reloaded throughout, so these cases also show that a load replaces the format, size
// and pixels left by the previous one.
TEST(BmpCodec, RowOrderBitUnpackingAndShortFiles) {
    // 1-bit, 3 x 2, top-down (negative height): rows 101 and 011, most significant first.
    std::string table("\x00\x00\x00\x00\xFF\xFF\xFF\x00", 8);
    // Three pixels need one byte, but stored rows are padded to four, hence three zeros after each
    // of 0xA0 (101) and 0x60 (011).
    std::string rows("\xA0\x00\x00\x00\x60\x00\x00\x00", 8);
    Image image;
    std::string file = HandBmp(3, -2, 1, table, rows);
    ASSERT_TRUE(LoadBmpMemory(&image, reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    EXPECT_EQ(image.format, PIXEL_INDEXED8);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{1, 0, 1, 0, 1, 1}));
    // The palette holds three bytes per entry although the file's table uses four. Index 3 is
    // therefore the first component of entry 1, and index 6 starts entry 2, which the two-entry
    // table lacks.
    EXPECT_EQ(image.palette[3], 255);
    EXPECT_EQ(image.palette[6], 0) << "entries beyond the table are zero";

    // 4-bit bottom-up, and a negative width that fills rows from the end.
    std::string rows4("\x12\x30\x00\x00\x45\x60\x00\x00", 8);
    // The 64 bytes are 16 table entries of four. Stored rows 1 2 3 and 4 5 6 are bottom-up, so 4 5
    // 6 becomes the top row, and the negative width then mirrors it to 6 5 4.
    file = HandBmp(-3, 2, 4, std::string(64, '\x10'), rows4);
    ASSERT_TRUE(LoadBmpMemory(&image, reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{6, 5, 4, 3, 2, 1}));

    // 16-bit pixels load as format 16, bytes as stored; a file cut short leaves zeros (a
    // row cut inside a pixel keeps only its whole pixels), and the last row's padding may be
    // missing. Where a short file stops loading: CodecBounds.
    std::string rows16("\x34\x12\x78\x56", 4);
    file = HandBmp(2, 2, 16, "", rows16 + rows16);
    ASSERT_TRUE(LoadBmpMemory(&image, reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    EXPECT_EQ(image.format, PIXEL_RGB565);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x78, 0x56}));
    // Only one of two rows is present. Bottom-up order makes it the lower one, so the zeros appear
    // at the top of the image.
    file = HandBmp(2, 2, 16, "", rows16);
    ASSERT_TRUE(LoadBmpMemory(&image, reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{0, 0, 0, 0, 0x34, 0x12, 0x78, 0x56}));
    // The second stored row has three of its four bytes: pixel 34 12 is whole and kept, while the
    // lone 78 is dropped.
    file = HandBmp(2, 2, 16, "", rows16 + rows16.substr(0, 3));
    ASSERT_TRUE(LoadBmpMemory(&image, reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{0x34, 0x12, 0, 0, 0x34, 0x12, 0x78, 0x56}));
    file = HandBmp(3, 2, 8, std::string(1024, '\0'), std::string(4 + 3, '\1'));  // no padding after the last row
    ASSERT_TRUE(LoadBmpMemory(&image, reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>(6, 1)));
}

// ImageMagick converts the references to each depth, then decodes its own output again, so the
// loader is compared with the file as written and not with the colours before palette reduction.
TEST(BmpCodec, ReadsWhatImageMagickWrites) {
    TempDir dir;
    const int w = 13, h = 7;
    WriteReference(dir.File("ref.ppm"), w, h, 3, TestPattern(w, h, 3));
    WriteReference(dir.File("ref.pam"), w, h, 4, TestPattern(w, h, 4));
    struct Case {
        std::vector<std::string> options;
        const char* source;
        uint32_t bits;
    } cases[] = {
        {{}, "ref.ppm", 24},
        {{"-colors", "200", "-type", "Palette"}, "ref.ppm", 8},
        {{"-colors", "12", "-type", "Palette"}, "ref.ppm", 4},
        {{"-type", "Bilevel"}, "ref.ppm", 1},
        {{"-define", "bmp3:alpha=true"}, "ref.pam", 32},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {c.source};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The BMP3 prefix asks for the 40-byte header, the size HandBmp uses too; HeaderChecks
        // shows a header of 108 being refused. Compression is turned off so that rows are stored
        // plainly.
        args.insert(args.end(), {"-compress", "None", "BMP3:out.bmp"});
        ASSERT_TRUE(Magick(args, dir.path().string()));
        std::string bytes = ReadWholeFile(dir.File("out.bmp"));
        // Byte 28 is the low byte of the depth field. Without this check a case could pass while
        // exercising a depth other than the one it lists.
        ASSERT_EQ(uint8_t(bytes[28]), c.bits) << "ImageMagick wrote another depth";
        Image image(dir.File("out.bmp").c_str());
        ASSERT_TRUE(image.IsOk()) << c.bits;
        // Depths 1, 4 and 8 all unpack to one index per byte. For 24 and 32 the format value
        // equals the bit count.
        EXPECT_EQ(image.format, c.bits <= 8 ? PIXEL_INDEXED8 : int32_t(c.bits));
        std::string map = c.bits == 32 ? "rgba" : "rgb";
        EXPECT_EQ(ImageSamples(image, map), MagickPixels(dir.File("out.bmp"), map)) << c.bits << " bits";
    }
}

TEST(BmpCodec, WritesWhatImageMagickReads) {
    TempDir dir;
    const int w = 5, h = 3;  // 15 bytes of pixels and 1 of padding per row
    std::vector<uint8_t> rgb = TestPattern(w, h, 3);
    auto image = MakeImage(w, h, PIXEL_RGB888);
    // Index 2 - c swaps the pattern's red, green, blue into the image's blue, green, red.
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 3; ++c) image->pixels[i * 3 + c] = rgb[i * 3 + 2 - c];
    ASSERT_TRUE(image->Save(dir.File("out.bmp").c_str()));
    std::string file = ReadWholeFile(dir.File("out.bmp"));
    // 15 pixel bytes round up to 16 per row, giving 54 + 48 = 102, small enough for the two size
    // bytes read below to be sufficient.
    ASSERT_EQ(file.size(), 54u + 16 * h);
    EXPECT_EQ(uint8_t(file[2]) | uint8_t(file[3]) << 8, int(file.size()));
    EXPECT_EQ(file[10], 54);
    EXPECT_EQ(file[28], 24);
    for (int y = 0; y < h; ++y) EXPECT_EQ(file[54 + y * 16 + 15], 0) << "padding of row " << y;
    // Bottom-up: the first stored row is the image's last.
    EXPECT_EQ(uint8_t(file[54]), image->pixels[(h - 1) * w * 3]);
    EXPECT_EQ(MagickPixels(dir.File("out.bmp"), "rgb"), rgb);
    Image back(dir.File("out.bmp").c_str());
    EXPECT_EQ(PixelBytes(back), PixelBytes(*image));

    // Every accepted format, read back by ImageMagick.
    for (int32_t format : {PIXEL_INDEXED8, PIXEL_ARGB1555, PIXEL_RGB565, PIXEL_ARGB8888}) {
        // Convert changes the image in place, so each format starts from a new copy of the
        // original; otherwise losses from one conversion would carry into the next.
        auto source = MakeImage(w, h, PIXEL_RGB888);
        std::memcpy(source->pixels, image->pixels, size_t(w * h * 3));
        source->Convert(format);
        ASSERT_TRUE(source->Save(dir.File("f.bmp").c_str())) << format;
        // Compared with the converted image and not with rgb, because reducing the colours may
        // already have changed the samples before Save runs.
        EXPECT_EQ(MagickPixels(dir.File("f.bmp"), "rgb"), ImageSamples(*source, "rgb")) << format;
        std::string written = ReadWholeFile(dir.File("f.bmp"));
        if (format == PIXEL_INDEXED8) {
            // 1078 is 54 header bytes plus a full table of 256 entries of four bytes.
            EXPECT_EQ(written[10] | written[11] << 8, 1078);
            EXPECT_EQ(uint8_t(written[34]), w * h) << "the image-size field is the pixel count";
        }
    }
    // Formats the writer must refuse, so that Save reports failure.
    for (int32_t format : {PIXEL_GRAY8, PIXEL_RGB332, PIXEL_XRGB1555, PIXEL_ARGB4444, PIXEL_SHARED8}) {
        auto other = MakeImage(2, 2, format);
        EXPECT_FALSE(other->Save(dir.File("no.bmp").c_str())) << format;
    }
    auto noPalette = MakeImage(2, 2, PIXEL_INDEXED8);
    FreeImageBuffer(noPalette->palette);
    // Clearing the pointer after the free leaves the image with no palette at all, not with a
    // stale address that Save could read.
    noPalette->palette = nullptr;
    EXPECT_FALSE(noPalette->Save(dir.File("no.bmp").c_str()));
}

// The expected bytes are in blue, green, red order. With maximum 127 the factor is the whole
// number 255 / 127 = 2, so 64 becomes 128 and 127 becomes 254. In the separator case the first
// sample is 0x0A, itself a newline, which must be read as data.
TEST(PpmCodec, PlainAndRawFiles) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string file;
        bool ok;
        std::vector<uint8_t> bgr;
    } cases[] = {
        {"P3 with maximum 15 scales 15 to 255 and 8 to 136", "P3 1 1 15\n15 8 0\n", true, {0, 136, 255}},
        {"comment between width and height",
         "P3\n2 # the width\n# a whole line\n1\n255\n1 2 3 4 5 6",
         true,
         {3, 2, 1, 6, 5, 4}},
        {"negative samples are ignored", "P3 1 1 255 -4 10 20 30", true, {30, 20, 10}},
        {"samples beyond the image are ignored", "P3 1 1 255 1 2 3 4 5 6", true, {3, 2, 1}},
        {"samples above the maximum stay at 255", "P3 1 1 15 16 300 1", true, {17, 255, 255}},
        {"P6 after a single separator",
         std::string("P6 2 1 255\n\x0A\x01\x02\x03\x04\x05", 17),
         true,
         {2, 1, 10, 5, 4, 3}},
        {"P6 with maximum 127 (the scale truncates)", std::string("P6 1 1 127 \x7F\x40\x00", 14), true, {0, 128, 254}},
        {"P6 cut short leaves zeros", std::string("P6 2 1 255 \x01\x02\x03\x04", 15), true, {3, 2, 1, 0, 0, 4}},
        {"ends before the maximum", "P6 4 4", false, {}},
        {"P5 is not a pixmap", "P5 1 1 255 a", false, {}},
        {"zero width", "P3 0 1 255", false, {}},
        {"zero maximum", "P3 1 1 0 1 1 1", false, {}},
        {"absurd size", "P6 99999999 99999999 255 ", false, {}},
    };
    for (const Case& c : cases) {
        WriteWholeFile(dir.File("t.ppm"), c.file);
        Image image(dir.File("t.ppm").c_str());
        EXPECT_EQ(image.IsOk(), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(image.format, PIXEL_RGB888) << c.what;
            EXPECT_EQ(PixelBytes(image), c.bgr) << c.what;
        }
    }
    // A token longer than the parser's buffer is cut, not written past it.
    std::string longToken = "P3 1 1 255 " + std::string(5000, '7') + " 1 2";
    Image image;
    // The 5000 sevens are the red sample, stored third in the pixel. Even when cut, the number is
    // far above 255 and ends at the limit.
    EXPECT_TRUE(LoadPpmMemory(&image, reinterpret_cast<const uint8_t*>(longToken.data()), longToken.size()));
    EXPECT_EQ(image.pixels[2], 255);
}

TEST(PpmCodec, AgreesWithImageMagickBothWays) {
    TempDir dir;
    const int w = 17, h = 9;
    std::vector<uint8_t> rgb = TestPattern(w, h, 3);
    WriteReference(dir.File("ref.ppm"), w, h, 3, rgb);
    // Turning compression off makes ImageMagick write the samples as text, so this checks the P3
    // reader against the same pattern.
    ASSERT_TRUE(Magick({"ref.ppm", "-compress", "none", "plain.ppm"}, dir.path().string()));
    Image plain(dir.File("plain.ppm").c_str());
    ASSERT_TRUE(plain.IsOk());
    EXPECT_EQ(ImageSamples(plain, "rgb"), rgb);

    // Saving writes the fixed header and red, green, blue samples.
    ASSERT_TRUE(plain.Save(dir.File("out.ppm").c_str()));
    std::string file = ReadWholeFile(dir.File("out.ppm"));
    std::string header = "P6\n# KESTO PPM\n17 9\n255\n";
    // The header is compared byte for byte, comment line included, so a change to its text in the
    // writer must be made here too.
    ASSERT_EQ(file.substr(0, header.size()), header);
    EXPECT_EQ(file.size(), header.size() + size_t(w * h * 3));
    EXPECT_EQ(MagickPixels(dir.File("out.ppm"), "rgb"), rgb);

    for (int32_t format : {PIXEL_INDEXED8, PIXEL_ARGB1555, PIXEL_RGB565, PIXEL_ARGB8888}) {
        // Clone hands back a raw pointer that the caller owns, so it is wrapped at once to be
        // freed even when an assertion leaves the test early.
        std::unique_ptr<Image> copy(plain.Clone());
        copy->Convert(format);
        ASSERT_TRUE(copy->Save(dir.File("f.ppm").c_str())) << format;
        EXPECT_EQ(copy->format, format) << "the image itself is not converted";
        EXPECT_EQ(MagickPixels(dir.File("f.ppm"), "rgb"), ImageSamples(*copy, "rgb")) << format;
    }
    auto grey = MakeImage(2, 2, PIXEL_GRAY8);
    EXPECT_FALSE(grey->Save(dir.File("g.ppm").c_str()));
}

}  // namespace
