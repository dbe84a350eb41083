/*
 * Checks the TGA and PCX decoders in two ways. Hand-built files, a header followed by a few data
 * bytes, go through the in-memory loaders and are compared byte for byte with the expected pixels.
 * Files converted by ImageMagick are opened by name through Image, and their samples are compared
 * with what ImageMagick itself reads from the same file. The refusal cases change header fields so
 * that loading must return false.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "support/codecs/pcx_codec.h"
#include "support/codecs/tga_codec.h"
#include "support/image.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/image_test_util.h"

namespace {

// Builds the 18-byte TGA header; fields without a parameter, such as the first map entry and the
// origin, stay zero. Two-byte values are stored low byte first, so a map length of 257 becomes
// 0x01, 0x01. The identifier, the colour map and the pixels must be appended in that order.
std::string TgaHeader(uint8_t type, uint8_t mapType, uint16_t mapLength, uint8_t mapBits, uint16_t width,
                      uint16_t height, uint8_t depth, uint8_t descriptor, uint8_t idLength = 0) {
    std::string h(18, '\0');
    h[0] = char(idLength);
    h[1] = char(mapType);
    h[2] = char(type);
    h[5] = char(mapLength);
    h[6] = char(mapLength >> 8);
    h[7] = char(mapBits);
    h[12] = char(width);
    h[13] = char(width >> 8);
    h[14] = char(height);
    h[15] = char(height >> 8);
    h[16] = char(depth);
    h[17] = char(descriptor);
    return h;
}

// Decodes straight from the string, so no file or codec lookup is involved. The image may already
// hold an earlier picture, as the tests below load into the same one repeatedly.
bool LoadTga(Image& image, const std::string& file) {
    return LoadTgaMemory(&image, reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

TEST(TgaCodec, RowOrderAndPackets) {
    // Descriptor bit 5 clear: the first stored row is the image's last.
    Image image;
    std::string bottomUp =
        TgaHeader(2, 0, 0, 0, 2, 2, 24, 0) + std::string("\x01\x01\x01\x02\x02\x02\x03\x03\x03\x04\x04\x04", 12);
    ASSERT_TRUE(LoadTga(image, bottomUp));
    EXPECT_EQ(image.format, PIXEL_RGB888);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2}));
    std::string topDown = bottomUp;
    // Byte 17 is the descriptor and 0x20 is its bit 5. The stored bytes are unchanged, so only the
    // row order of the result may differ.
    topDown[17] = 0x20;
    ASSERT_TRUE(LoadTga(image, topDown));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}));

    // A run-length colour-mapped packet 0x83 repeats one index 4 times, running on into the
    // next row; the identifier is skipped and the map read as blue, green, red.
    std::string mapped = TgaHeader(9, 1, 2, 24, 3, 2, 8, 0x20, 3) + "abc" + std::string("\x10\x20\x30\x40\x50\x60", 6) +
                         std::string("\x83\x01\x01\x00\x01", 5);
    // The top bit of 0x83 marks a run and the low bits hold the count less one, 3 + 1 = 4. Three
    // pixels fill the first row and the fourth opens the second. The next packet, 0x01, has no top
    // bit and so brings two literal indices, 0 and 1.
    ASSERT_TRUE(LoadTga(image, mapped));
    EXPECT_EQ(image.format, PIXEL_INDEXED8);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{1, 1, 1, 1, 0, 1}));
    // The first map entry is stored as 0x10, 0x20, 0x30. The palette keeps red first, so its third
    // byte ends up in front.
    EXPECT_EQ(image.palette[0], 0x30);
    EXPECT_EQ(image.palette[3], 0x60);
    EXPECT_EQ(image.palette[6], 0) << "entries beyond the map stay zero";

    // A packet that would run past the image stops at its end.
    std::string overrun = TgaHeader(10, 0, 0, 0, 2, 1, 32, 0x20) + std::string("\xFF\x01\x02\x03\x80", 5);
    // 0xFF asks for 128 pixels where only two are left. The load still succeeds, with both pixels
    // filled.
    ASSERT_TRUE(LoadTga(image, overrun));
    EXPECT_EQ(image.format, PIXEL_ARGB8888);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{1, 2, 3, 0x80, 1, 2, 3, 0x80}));

    // 16-bit pixels are 1-5-5-5 with their alpha bit; true-colour maps are skipped.
    std::string sixteen = TgaHeader(2, 1, 2, 16, 1, 1, 16, 0) + std::string("\xAA\xAA\xBB\xBB\x1F\x80", 6);
    // The map takes 2 entries of 2 bytes, so 0xAA to 0xBB are stepped over and the pixel is 0x1F,
    // 0x80. Reading the map as pixels would give 0xAA, 0xAA instead.
    ASSERT_TRUE(LoadTga(image, sixteen));
    EXPECT_EQ(image.format, PIXEL_ARGB1555);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{0x1F, 0x80}));
}

TEST(TgaCodec, LoadsThroughTheReadStreamByAPathWithFolders) {
    // An archive-style path; where no archive of that name exists the read stream opens the
    // whole path as a plain file.
    TempDir dir;
    // The path below is relative, so the working directory must be the temporary one. Declared
    // after dir, this object is destroyed before it.
    ScopedWorkingDir cwd(dir.path());
    std::filesystem::create_directories("menu.dat/menu");
    WriteWholeFile("menu.dat/menu/font1.tga", TgaHeader(2, 0, 0, 0, 1, 1, 24, 0) + "abc");
    Image image("menu.dat/menu/font1.tga");
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{'a', 'b', 'c'}));
}

TEST(TgaCodec, Refusals) {
    struct Case {
        const char* what;
        std::string header;
    } cases[] = {
        {"grey image type 3", TgaHeader(3, 0, 0, 0, 1, 1, 8, 0)},
        {"type 11", TgaHeader(11, 0, 0, 0, 1, 1, 8, 0)},
        {"depth 15", TgaHeader(2, 0, 0, 0, 1, 1, 15, 0)},
        {"colour-map type 2", TgaHeader(2, 2, 0, 0, 1, 1, 24, 0)},
        {"16-bit map entries", TgaHeader(1, 1, 2, 16, 1, 1, 8, 0)},
        {"257 map entries", TgaHeader(1, 1, 257, 24, 1, 1, 8, 0)},
        {"16-bit indices", TgaHeader(1, 1, 2, 24, 1, 1, 16, 0)},
        {"zero width", TgaHeader(2, 0, 0, 0, 0, 1, 24, 0)},
        {"map cut short", TgaHeader(1, 1, 200, 24, 1, 1, 8, 0) + "abc"},
    };
    for (const Case& c : cases) {
        Image image;
        // The zeros put pixel data behind the header, so that a case such as depth 15 is refused
        // for its header and not for a missing pixel. They do not help the last case: its map
        // needs 200 * 3 = 600 bytes and finds 67.
        EXPECT_FALSE(LoadTga(image, c.header + std::string(64, '\0'))) << c.what;
    }
    TempDir dir;
    // The image has pixels and no error, so a false from Save comes from the format and not from
    // the check on the error code.
    auto image = MakeImage(2, 2, PIXEL_ARGB8888);
    for (const char* name : {"a.tga", "a.pcx", "a.iff", "a.gif", "a.png", "a.lbm"})
        EXPECT_FALSE(image->Save(dir.File(name).c_str())) << name;
}

TEST(TgaCodec, ReadsWhatImageMagickWrites) {
    TempDir dir;
    const int w = 11, h = 6;
    // Two references are needed because a PPM holds no alpha; the four-channel cases start from
    // the PAM.
    WriteReference(dir.File("ref.ppm"), w, h, 3, TestPattern(w, h, 3));
    WriteReference(dir.File("ref.pam"), w, h, 4, TestPattern(w, h, 4));
    struct Case {
        std::vector<std::string> args;
        uint8_t type, depth;
        const char* map;
    } cases[] = {
        {{"ref.ppm", "-type", "TrueColor", "-compress", "None"}, 2, 24, "rgb"},
        {{"ref.ppm", "-type", "TrueColor", "-compress", "RLE"}, 10, 24, "rgb"},
        {{"ref.pam", "-compress", "None"}, 2, 32, "rgba"},
        {{"ref.pam", "-compress", "RLE"}, 10, 32, "rgba"},
        {{"ref.ppm", "-colors", "60", "-type", "Palette", "-compress", "None"}, 1, 8, "rgb"},
        {{"ref.ppm", "-colors", "60", "-type", "Palette", "-compress", "RLE"}, 9, 8, "rgb"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("out.tga");
        // The command runs inside the temporary folder, which is why the arguments are bare file
        // names while the reads below use full paths.
        ASSERT_TRUE(Magick(args, dir.path().string()));
        std::string file = ReadWholeFile(dir.File("out.tga"));
        // Confirms that ImageMagick wrote the variant this case is meant to cover. Otherwise a
        // run-length case could pass on an uncompressed file.
        ASSERT_EQ(uint8_t(file[2]), c.type);
        ASSERT_EQ(uint8_t(file[16]), c.depth);
        Image image(dir.File("out.tga").c_str());
        ASSERT_TRUE(image.IsOk()) << int(c.type);
        // ImageMagick keeps the stored row order and records the origin; turned upright it
        // must agree with the image.
        EXPECT_EQ(ImageSamples(image, c.map),
                  MagickPixels(dir.File("out.tga"), c.map, nullptr, nullptr, {"-auto-orient"}))
            << "type " << int(c.type);
    }
}

// Builds the 128-byte PCX header for run-length data with 8 bits per plane. The bounds are
// inclusive, so the width is xmax - xmin + 1, and lineBytes counts the stored bytes of one plane's
// line, padding included.
std::string PcxHeader(uint16_t xmin, uint16_t ymin, uint16_t xmax, uint16_t ymax, uint8_t planes, uint16_t lineBytes) {
    std::string h(128, '\0');
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    // Stores a 16-bit field low byte first, whatever the host's byte order.
    auto put = [&h](size_t at, uint16_t v) {
        h[at] = char(v);
        h[at + 1] = char(v >> 8);
    };
    put(4, xmin);
    put(6, ymin);
    put(8, xmax);
    put(10, ymax);
    h[65] = char(planes);
    put(66, lineBytes);
    return h;
}

bool LoadPcx(Image& image, const std::string& file) {
    return LoadPcxMemory(&image, reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

TEST(PcxCodec, PlanesRunsAndPalette) {
    Image image;
    // Three planes, 2 x 1: runs of red, a literal green row, blue; alpha 255.
    std::string rgb = PcxHeader(0, 0, 1, 0, 3, 2) + std::string("\xC2\x80\x11\x22\xC2\x33", 6);
    // A byte with its top two bits set is a run count: 0xC2 means the next byte twice. 0x11 and
    // 0x22 are below 0xC0 and stand for themselves. The planes arrive as red, green, blue, while
    // each pixel is stored as blue, green, red, alpha, so 0x33 comes first.
    ASSERT_TRUE(LoadPcx(image, rgb));
    EXPECT_EQ(image.format, PIXEL_ARGB8888);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{0x33, 0x11, 0x80, 255, 0x33, 0x22, 0x80, 255}));

    // One plane, 3 x 2 from (10, 20) to (12, 21); a run crosses the row; the palette
    // follows one marker byte.
    std::string palette(768, '\0');
    // Sets red and blue of entry 1, with green left at zero, so swapped channels would show.
    palette[3] = 'r';
    palette[5] = 'b';
    std::string indexed = PcxHeader(10, 20, 12, 21, 1, 3) + std::string("\x05\xC4\x01\x07\x0C", 5) + palette;
    // The size is 12 - 10 + 1 = 3 by 21 - 20 + 1 = 2. 0xC4 repeats index 1 four times: two pixels
    // finish the first row after the 5, two begin the second, and the 7 ends it.
    ASSERT_TRUE(LoadPcx(image, indexed));
    EXPECT_EQ(image.format, PIXEL_INDEXED8);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{5, 1, 1, 1, 1, 7}));
    EXPECT_EQ(image.palette[3], 'r');
    EXPECT_EQ(image.palette[5], 'b');

    // A run longer than what is left stops at the end of the image.
    std::string overrun = PcxHeader(0, 0, 1, 0, 1, 2) + std::string("\xFF\x09", 2);
    // 0xFF asks for 63 pixels and the image takes 2. No palette follows the data, and the file is
    // accepted all the same.
    ASSERT_TRUE(LoadPcx(image, overrun));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{9, 9}));

    // Padded lines: a line length above the width skips the padding byte.
    std::string padded = PcxHeader(0, 0, 0, 1, 1, 2) + std::string("\x01\x63\x02\x63\x0C", 5) + palette;
    // Each line stores two bytes for one pixel. Both 0x63 bytes are padding, and counting them as
    // pixels would give 1, 0x63 instead of 1, 2.
    ASSERT_TRUE(LoadPcx(image, padded));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{1, 2}));

    // Two planes are not supported, and bounds from 5 to 4 give a width of 0.
    for (const std::string& bad : {PcxHeader(0, 0, 1, 0, 2, 2), PcxHeader(5, 0, 4, 0, 1, 2)})
        EXPECT_FALSE(LoadPcx(image, bad));
    // Differs from the file that loaded above in its first byte only, so that byte alone causes
    // the refusal.
    std::string notPcx = rgb;
    notPcx[0] = 11;
    EXPECT_FALSE(LoadPcx(image, notPcx));
}

TEST(PcxCodec, ReadsWhatImageMagickWrites) {
    TempDir dir;
    // PCX lines normally have an even number of bytes, so a width of 9 brings a padding byte and a
    // width of 10 does not.
    for (int w : {10, 9}) {  // even and odd widths
        const int h = 7;
        WriteReference(dir.File("ref.ppm"), w, h, 3, TestPattern(w, h, 3, uint32_t(w)));
        ASSERT_TRUE(Magick({"ref.ppm", "-type", "TrueColor", "true.pcx"}, dir.path().string()));
        ASSERT_TRUE(Magick({"ref.ppm", "-colors", "100", "-type", "Palette", "indexed.pcx"}, dir.path().string()));
        Image truecolour(dir.File("true.pcx").c_str());
        ASSERT_TRUE(truecolour.IsOk());
        EXPECT_EQ(truecolour.format, PIXEL_ARGB8888);
        // Compares alpha as well, which checks the 255 the decoder fills in for files without an
        // alpha plane.
        EXPECT_EQ(ImageSamples(truecolour, "rgba"), MagickPixels(dir.File("true.pcx"), "rgba")) << w;
        Image indexed(dir.File("indexed.pcx").c_str());
        ASSERT_TRUE(indexed.IsOk());
        EXPECT_EQ(indexed.format, PIXEL_INDEXED8);
        EXPECT_EQ(ImageSamples(indexed, "rgb"), MagickPixels(dir.File("indexed.pcx"), "rgb")) << w;
    }
}

}  // namespace
