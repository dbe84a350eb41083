/*
 * Tests the cell and Sun raster codecs in both directions and the X bitmap reader in one. Small
 * files are put together from little-endian or big-endian fields and passed to the memory loaders
 * through LoadWith, which pins each layout rule to a few bytes. Saved files are then read by
 * ImageMagick and by the project's own loader, and both must agree with a converted copy of the
 * source image. Cells are the exception, since ImageMagick only gets their raw samples.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "support/codecs/cel_codec.h"
#include "support/codecs/ras_codec.h"
#include "support/codecs/x_codecs.h"
#include "support/image.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/image_test_util.h"

namespace {

// Accepts any loader taking an image, a byte pointer and a length, so one helper serves all three
// formats. The bytes are borrowed from the string for the duration of the call.
template <typename F> bool LoadWith(F loader, Image& image, const std::string& file) {
    return loader(&image, reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

// Cell headers store sizes low byte first, raster headers high byte first, hence the two helpers
// with opposite order.
std::string LE16(uint32_t v) { return {char(v), char(v >> 8)}; }
std::string BE32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

TEST(CelCodec, OldAndNewCells) {
    Image image;
    // An old-style cell of width 3 reads 2 bytes per row; the odd width drops the last nibble.
    std::string old = LE16(3) + LE16(2) + std::string("\x12\x3F\xAB\xCD", 4);
    // Three 4-bit pixels round up to two bytes per row. 12 3F gives nibbles 1, 2, 3 and a spare F;
    // each value goes into the high half of its byte, so 1 loads as 0x10 and not as 0x11.
    ASSERT_TRUE(LoadWith(LoadCelMemory, image, old));
    EXPECT_EQ(image.format, PIXEL_GRAY8);
    EXPECT_EQ(image.palette, nullptr);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0}));

    // The new-style header is 32 bytes: 4 + 2 + 2 + 2 + 2 + 20. Byte 5 is the bits per pixel, here
    // 4, followed by width 4 and height 1 after two zeros.
    std::string header =
        "KiSS" + std::string{'\x20', '\x04'} + std::string(2, '\0') + LE16(4) + LE16(1) + std::string(20, '\0');
    ASSERT_TRUE(LoadWith(LoadCelMemory, image, header + "\x9A\x01"));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{0x90, 0xA0, 0x00, 0x10}));
    std::string eight = header;
    eight[5] = 8;
    // Eight-bit samples are taken as they are, without the shift applied to nibbles.
    ASSERT_TRUE(LoadWith(LoadCelMemory, image, eight + "\x01\x02\x03\x04"));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{1, 2, 3, 4}));

    // Read failures fail the load.
    EXPECT_FALSE(LoadWith(LoadCelMemory, image, eight + "\x01\x02\x03"));
    EXPECT_FALSE(LoadWith(LoadCelMemory, image, old.substr(0, 6)));
    EXPECT_FALSE(LoadWith(LoadCelMemory, image, header.substr(0, 20)));
    std::string sixteen = header;
    sixteen[5] = 16;
    EXPECT_FALSE(LoadWith(LoadCelMemory, image, sixteen + std::string(16, '\0')));
    EXPECT_FALSE(LoadWith(LoadCelMemory, image, LE16(0) + LE16(4)));
}

// Saving an ARGB image has to go through grey, so the expected samples come from converting a
// clone in the same way.
TEST(CelCodec, SavesGreyCells) {
    TempDir dir;
    const int w = 9, h = 4;
    auto image = MakeImage(w, h, PIXEL_ARGB8888);
    std::vector<uint8_t> rgba = TestPattern(w, h, 4);
    // Swaps red and blue into the image's byte order and fixes alpha at 255 in place of the
    // pattern's own alpha.
    for (int i = 0; i < w * h; ++i) {
        image->pixels[i * 4] = rgba[i * 4 + 2];
        image->pixels[i * 4 + 1] = rgba[i * 4 + 1];
        image->pixels[i * 4 + 2] = rgba[i * 4];
        image->pixels[i * 4 + 3] = 255;
    }
    ASSERT_TRUE(image->Save(dir.File("out.cel").c_str()));
    EXPECT_EQ(image->format, PIXEL_ARGB8888) << "written from a converted copy";
    std::string file = ReadWholeFile(dir.File("out.cel"));
    // 32 header bytes plus 9 x 4 samples with no row padding, even though the width is odd.
    ASSERT_EQ(file.size(), 32u + w * h);
    std::string header =
        "KiSS" + std::string{'\x20', '\x08'} + std::string(2, '\0') + LE16(w) + LE16(h) + std::string(20, '\0');
    EXPECT_EQ(file.substr(0, 32), header);
    std::unique_ptr<Image> grey(image->Clone());
    grey->Convert(PIXEL_GRAY8);
    EXPECT_EQ(file.substr(32), std::string(grey->pixels, grey->pixels + w * h));

    // ImageMagick has no cell reader: it reads the samples after the header as raw grey.
    WriteWholeFile(dir.File("samples.gray"), file.substr(32));
    // Raw grey data carries no dimensions, so the size given here must be kept in step with w and
    // h.
    ASSERT_TRUE(Magick({"-size", "9x4", "-depth", "8", "gray:samples.gray", "samples.pgm"}, dir.path().string()));
    EXPECT_EQ(MagickPixels(dir.File("samples.pgm"), "gray"), PixelBytes(*grey));
    Image back(dir.File("out.cel").c_str());
    EXPECT_EQ(PixelBytes(back), PixelBytes(*grey));

    // A default-constructed image has no picture loaded, and Save must report that as failure.
    Image empty;
    EXPECT_FALSE(empty.Save(dir.File("e.cel").c_str()));
}

// Builds eight big-endian words, 32 bytes in all. The low byte of the depth therefore sits at
// offset 15 and that of the type at 23, which the save test relies on.
std::string RasHeader(uint32_t w, uint32_t h, uint32_t depth, uint32_t length, uint32_t type, uint32_t mapType,
                      uint32_t mapLength) {
    return BE32(0x59A66A95) + BE32(w) + BE32(h) + BE32(depth) + BE32(length) + BE32(type) + BE32(mapType) +
           BE32(mapLength);
}

// Several headers here give a data length of 0 and still load, so the loader must not depend on
// that field.
TEST(RasCodec, DepthsMapsAndRuns) {
    Image image;
    // Depth 1, no map: a set bit is black, a clear bit white; rows padded to 16 bits.
    ASSERT_TRUE(LoadWith(LoadRasMemory, image, RasHeader(3, 2, 1, 4, 1, 0, 0) + std::string("\xA0\x00\x40\x00", 4)));
    EXPECT_EQ(image.format, PIXEL_GRAY8);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{0, 255, 0, 255, 0, 255}));

    // Depth 8 with a map of all reds, then all greens, then all blues.
    std::string map = std::string("\x10\x20", 2) + std::string("\x30\x40", 2) + std::string("\x50\x60", 2);
    // Six map bytes make two entries, so entry 1 is 20 40 60, one byte from each plane. Rows of
    // one pixel are padded to two bytes, which puts the pixels at data bytes 0 and 2.
    ASSERT_TRUE(
        LoadWith(LoadRasMemory, image, RasHeader(1, 2, 8, 4, 1, 1, 6) + map + std::string("\x01\x00\x00\x00", 4)));
    EXPECT_EQ(image.format, PIXEL_INDEXED8);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(image.palette[3], 0x20);
    EXPECT_EQ(image.palette[4], 0x40);
    EXPECT_EQ(image.palette[5], 0x60);
    // Map type 2 is skipped: grey.
    ASSERT_TRUE(LoadWith(LoadRasMemory, image, RasHeader(1, 1, 8, 2, 1, 2, 6) + map + std::string("\x07\x00", 2)));
    EXPECT_EQ(image.format, PIXEL_GRAY8);
    EXPECT_EQ(image.pixels[0], 7);

    // Depth 24: type 3 holds red, green, blue, the others blue, green, red.
    ASSERT_TRUE(LoadWith(LoadRasMemory, image, RasHeader(1, 1, 24, 4, 3, 0, 0) + std::string("\x01\x02\x03\x00", 4)));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{3, 2, 1}));
    ASSERT_TRUE(LoadWith(LoadRasMemory, image, RasHeader(1, 1, 24, 4, 1, 0, 0) + std::string("\x01\x02\x03\x00", 4)));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{1, 2, 3}));
    // A colour map on a 24-bit raster does not make it indexed.
    ASSERT_TRUE(
        LoadWith(LoadRasMemory, image, RasHeader(1, 1, 24, 4, 1, 1, 6) + map + std::string("\x01\x02\x03\x00", 4)));
    EXPECT_EQ(image.format, PIXEL_RGB888);
    EXPECT_EQ(image.pitch, 3);
    // Depth 32: the last three bytes of each pixel.
    ASSERT_TRUE(LoadWith(LoadRasMemory, image, RasHeader(1, 1, 32, 4, 3, 0, 0) + std::string("\x7F\x0A\x0B\x0C", 4)));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{0x0C, 0x0B, 0x0A}));

    // Type 2: a run that ends a row carries on into the next; 0x80 0 is a literal 0x80.
    ASSERT_TRUE(LoadWith(LoadRasMemory, image,
                         RasHeader(3, 2, 8, 0, 2, 0, 0) + std::string("\x07\x80\x03\x05\x80\x00\x09", 7)));
    // Rows are 4 bytes (3 padded to 16 bits): 07 05 05 | 05 05 80 09 -> the run crosses the row.
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{7, 5, 5, 5, 0x80, 9}));
    // A run longer than the image stops at its end.
    ASSERT_TRUE(LoadWith(LoadRasMemory, image, RasHeader(2, 1, 8, 0, 2, 0, 0) + std::string("\x80\xFF\x04", 3)));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{4, 4}));

    struct Bad {
        const char* what;
        std::string file;
    } bad[] = {
        {"magic", BE32(0x59A66A96) + RasHeader(1, 1, 8, 0, 1, 0, 0).substr(4)},
        {"depth 4", RasHeader(1, 1, 4, 0, 1, 0, 0)},
        {"type 4", RasHeader(1, 1, 8, 0, 4, 0, 0)},
        {"map type 3", RasHeader(1, 1, 8, 0, 1, 3, 0)},
        {"map of 771 bytes", RasHeader(1, 1, 8, 0, 1, 1, 771) + std::string(771, '\0')},
        {"map past the end", RasHeader(1, 1, 8, 0, 1, 1, 300)},
        {"no width", RasHeader(0, 1, 8, 0, 1, 0, 0)},
        {"absurd size", RasHeader(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, 1, 0, 0)},
    };
    // Eight spare zeros follow each file so that the small cases have pixel data and fail for the
    // listed reason. They don't rescue the 300-byte map. 771 is 257 entries of three, one more
    // than 8-bit indices can address.
    for (const Bad& b : bad) EXPECT_FALSE(LoadWith(LoadRasMemory, image, b.file + std::string(8, '\0'))) << b.what;
}

TEST(RasCodec, AgreesWithImageMagickBothWays) {
    TempDir dir;
    const int w = 7, h = 5;  // odd rows need padding
    WriteReference(dir.File("ref.ppm"), w, h, 3, TestPattern(w, h, 3));
    WriteReference(dir.File("ref.pam"), w, h, 4, TestPattern(w, h, 4));
    for (auto args : {std::vector<std::string>{"ref.ppm", "a.ras"},
                      std::vector<std::string>{"ref.ppm", "-colors", "40", "-type", "Palette", "a.ras"},
                      std::vector<std::string>{"ref.pam", "a.ras"}}) {
        ASSERT_TRUE(Magick(args, dir.path().string()));
        Image image(dir.File("a.ras").c_str());
        ASSERT_TRUE(image.IsOk()) << args[1];
        EXPECT_EQ(ImageSamples(image, "rgb"), MagickPixels(dir.File("a.ras"), "rgb")) << args[1];
    }

    // The source picture is read by the PPM loader, so a fault there would show up here as well.
    Image truecolour(dir.File("ref.ppm").c_str());
    ASSERT_TRUE(truecolour.IsOk());
    const std::vector<uint8_t> rgb = ImageSamples(truecolour, "rgb");
    struct Case {
        int32_t format;
        uint32_t depth;
    } cases[] = {{PIXEL_RGB888, 24}, {PIXEL_GRAY8, 8}, {PIXEL_INDEXED8, 8}, {PIXEL_ARGB8888, 24}, {PIXEL_RGB565, 24}};
    for (const Case& c : cases) {
        std::unique_ptr<Image> copy(truecolour.Clone());
        copy->Convert(c.format);
        ASSERT_TRUE(copy->Save(dir.File("out.sun").c_str())) << c.format;
        EXPECT_EQ(copy->format, c.format);
        std::string file = ReadWholeFile(dir.File("out.sun"));
        EXPECT_EQ(uint8_t(file[15]), c.depth) << c.format;
        // Rows are padded to an even length. With w = 7 that is always one byte, 21 to 22 or 7 to
        // 8; an even w would need none and this formula would have to change.
        const uint32_t rowBytes = c.depth == 24 ? w * 3 + 1 : w + 1;
        // Both 8-bit formats, grey included, are written with a full 768-byte map: 32 + 768 + 40 =
        // 840 bytes, against 32 + 110 = 142 at depth 24.
        EXPECT_EQ(file.size(), 32 + (c.depth == 8 ? 768u : 0u) + rowBytes * h) << c.format;
        EXPECT_EQ(uint8_t(file[23]), 1) << "type 1";
        EXPECT_EQ(MagickPixels(dir.File("out.sun"), "rgb"), ImageSamples(*copy, "rgb")) << c.format;
        Image back(dir.File("out.sun").c_str());
        EXPECT_EQ(ImageSamples(back, "rgb"), ImageSamples(*copy, "rgb")) << c.format;
    }
}

TEST(XbmCodec, ReadsImageMagickBitmapsButIsNotRegistered) {
    TempDir dir;
    const int w = 13, h = 4;
    WriteReference(dir.File("ref.pgm"), w, h, 1, TestPattern(w, h, 1));
    ASSERT_TRUE(Magick({"ref.pgm", "-monochrome", "bits.xbm"}, dir.path().string()));
    // The codec object is called directly because opening the same file through Image's
    // constructor is expected to fail, as checked further down.
    XbmCodec codec;
    Image image;
    ASSERT_TRUE(codec.Load(&image, dir.File("bits.xbm").c_str(), nullptr));
    EXPECT_EQ(image.format, PIXEL_GRAY8);
    EXPECT_EQ(image.width, w);
    // X bitmaps set a bit for black.
    std::vector<uint8_t> magick = MagickPixels(dir.File("bits.xbm"), "gray");
    ASSERT_EQ(magick.size(), size_t(w * h));
    // Set bits load as 255, so a pixel ImageMagick reports as black is white in this image: the
    // two results are expected to be inverses.
    for (int i = 0; i < w * h; ++i) EXPECT_EQ(image.pixels[i], magick[size_t(i)] ? 0 : 255) << i;

    Image viaRegistry(dir.File("bits.xbm").c_str());
    EXPECT_EQ(viaRegistry.errorCode, IMAGE_NOT_RETRIEVED);
    XpmCodec xpm;
    XwdCodec xwd;
    EXPECT_FALSE(xpm.Load(&image, dir.File("bits.xbm").c_str(), nullptr));
    EXPECT_FALSE(xwd.Load(&image, dir.File("bits.xbm").c_str(), nullptr));
    // Without width and height definitions the bits alone don't determine a picture, so the load
    // must fail.
    std::string noSize = "static char x_bits[] = { 0x01 };";
    EXPECT_FALSE(LoadWith(LoadXbmMemory, image, noSize));
}

}  // namespace
