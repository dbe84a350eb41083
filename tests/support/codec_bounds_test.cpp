// Pictures that cost far more than they hold: a few bytes declaring a picture their data
// cannot fill, even at the format's densest packing, are refused before anything of the
// picture's size is allocated, by every codec that reads from memory; and where a file cut
// short still loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/run_program.h"
#include "common/temp_dir.h"
#include "support/codecs/bmp_codec.h"
#include "support/codecs/cel_codec.h"
#include "support/codecs/gif_codec.h"
#include "support/codecs/jpeg_codec.h"
#include "support/codecs/pcx_codec.h"
#include "support/codecs/ppm_codec.h"
#include "support/codecs/ras_codec.h"
#include "support/codecs/tga_codec.h"
#include "support/codecs/x_codecs.h"
#include "support/image.h"

namespace {

std::string LE16(uint32_t v) { return {char(v), char(v >> 8)}; }
std::string LE32(uint32_t v) { return LE16(v) + LE16(v >> 16); }
std::string BE32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

constexpr uint32_t SIDE = 8000;  // 64 million pixels: inside the image size limit

std::string Ras(uint32_t type, const std::string& body) {
    return BE32(0x59A66A95) + BE32(SIDE) + BE32(SIDE) + BE32(8) + BE32(0) + BE32(type) + BE32(0) + BE32(0) + body;
}

std::string Bmp() {
    std::string info = LE32(40) + LE32(SIDE) + LE32(SIDE) + LE16(1) + LE16(24) + std::string(24, '\0');
    std::string body(16, '\x55');
    return "BM" + LE32(uint32_t(14 + info.size() + body.size())) + LE32(0) + LE32(54) + info + body;
}

std::string Pcx() {
    std::string header(128, '\0');
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    header.replace(8, 2, LE16(SIDE - 1));
    header.replace(10, 2, LE16(SIDE - 1));
    header[65] = 1;
    header.replace(66, 2, LE16(SIDE));
    return header + std::string("\xFF\x01\xFF\x02", 4);
}

std::string Tga(uint8_t type) {
    std::string header(18, '\0');
    header[2] = char(type);
    header.replace(12, 2, LE16(SIDE));
    header.replace(14, 2, LE16(SIDE));
    header[16] = 24;
    return header + std::string(type == 10 ? "\xFF\x01\x02\x03" : "\x01\x02\x03", type == 10 ? 4 : 3);
}

std::string Cel() {
    std::string header = "KiSS" + std::string(1, '\x20') + std::string(1, 8) + std::string(2, '\0') + LE16(SIDE) +
                         LE16(SIDE) + std::string(20, '\0');
    return header + "\x01\x02\x03";
}

std::string Gif() {
    return std::string("GIF89a") + LE16(1) + LE16(1) + std::string("\x80\x00\x00", 3) + std::string(6, '\0') + "," +
           LE16(0) + LE16(0) + LE16(SIDE) + LE16(SIDE) + std::string(1, '\0') + std::string("\x02\x02\x4C\x01\x00;", 6);
}

bool LoadJpeg(Image* image, const uint8_t* data, size_t size) {
    JpegLoadOptions options;
    return LoadJpegMemory(image, &options, data, size);
}

// A small JPEG by ImageMagick, its frame header saying it is SIDE x SIDE.
std::string Jpeg() {
    TempDir dir;
    ProgramResult made =
        RunProgram("/usr/bin/convert", {"-size", "16x16", "xc:#808080", dir.File("small.jpg")}, dir.path().string());
    EXPECT_EQ(made.exitCode, 0) << made.err;
    std::string file = ReadWholeFile(dir.File("small.jpg"));
    size_t frame = file.find("\xFF\xC0");
    EXPECT_NE(frame, std::string::npos);
    if (frame == std::string::npos) return file;
    file.replace(frame + 5, 4, std::string{char(SIDE >> 8), char(SIDE), char(SIDE >> 8), char(SIDE)});
    return file;
}

TEST(CodecBounds, APictureItsDataCannotFillIsRefusedBeforeItIsAllocated) {
    using Loader = bool (*)(Image*, const uint8_t*, size_t);
    struct Case {
        const char* name;
        Loader load;
        std::string file;
    } cases[] = {
        {"Sun raster, 43 bytes, run-length", LoadRasMemory,
         Ras(2, std::string("\x80\xFF\x01\x80\xFF\x02\x80\xFF\x03\x04\x05", 11))},
        {"Sun raster, stored rows", LoadRasMemory, Ras(1, std::string(11, '\x07'))},
        {"bitmap", LoadBmpMemory, Bmp()},
        {"PCX", LoadPcxMemory, Pcx()},
        {"Targa, stored", LoadTgaMemory, Tga(2)},
        {"Targa, run-length", LoadTgaMemory, Tga(10)},
        {"KiSS cell", LoadCelMemory, Cel()},
        {"GIF", LoadGifMemory, Gif()},
        {"pixmap, raw", LoadPpmMemory, "P6 8000 8000 255 abcdef"},
        {"pixmap, plain", LoadPpmMemory, "P3 8000 8000 255 1 2 3 4 5 6"},
        {"X bitmap", LoadXbmMemory,
         "#define x_width 8000\n#define x_height 8000\nstatic char x_bits[] = {0x00, 0x01};"},
        {"JPEG", LoadJpeg, Jpeg()},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(c.load(&image, reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size())) << c.name;
        EXPECT_EQ(image.pixels, nullptr) << c.name << ": nothing of the picture's size is allocated";
    }
    EXPECT_EQ(Ras(2, std::string(11, '\0')).size(), 43u);
}

// A 4 x 4 picture whose stored row r is all r + 1, in the file as far as `bytes` of its
// rows go: a bitmap of 8 bits (bottom-up, a grey table), a raw and a plain pixmap of grey
// samples, a Sun raster stored and run-length coded.
std::string ShortBmp(size_t bytes) {
    std::string table;
    for (uint32_t i = 0; i < 256; ++i) table += std::string(3, char(i)) + '\0';
    std::string rows;
    for (char r = 1; r <= 4; ++r) rows += std::string(4, r);
    std::string info = LE32(40) + LE32(4) + LE32(4) + LE16(1) + LE16(8) + std::string(24, '\0');
    std::string body = table + rows.substr(0, bytes);
    return "BM" + LE32(uint32_t(54 + body.size())) + LE32(0) + LE32(54 + 1024) + info + body;
}

std::string ShortPpm(bool plain, size_t samples) {
    std::string file = plain ? "P3\n4 4\n255\n" : "P6\n4 4\n255\n";
    for (size_t n = 0; n < samples; ++n) {
        const char value = char(n / 12 + 1);
        file += plain ? std::to_string(int(value)) + ' ' : std::string(1, value);
    }
    return file;
}

std::string ShortRas(uint32_t type, const std::string& body) {
    return BE32(0x59A66A95) + BE32(4) + BE32(4) + BE32(8) + BE32(16) + BE32(type) + BE32(0) + BE32(0) + body;
}

std::string StoredRows(size_t bytes) {
    std::string rows;
    for (char r = 1; r <= 4; ++r) rows += std::string(4, r);
    return rows.substr(0, bytes);
}

TEST(CodecBounds, AFileShortBySomeRowsLoadsTheRestZero) {
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        std::vector<uint8_t> rows;  // each row's value from the top; none: refused
    } cases[] = {
        {"bitmap, three rows of four", "short.bmp", ShortBmp(12), {0, 3, 2, 1}},
        {"bitmap, half the rows", "short.bmp", ShortBmp(8), {0, 0, 2, 1}},
        {"bitmap, a quarter", "short.bmp", ShortBmp(4), {0, 0, 0, 1}},
        {"raw pixmap, three rows", "short.ppm", ShortPpm(false, 36), {1, 2, 3, 0}},
        {"raw pixmap, half the samples", "short.ppm", ShortPpm(false, 24), {1, 2, 0, 0}},
        {"raw pixmap, a quarter", "short.ppm", ShortPpm(false, 12), {1, 0, 0, 0}},
        {"plain pixmap, three rows", "short.ppm", ShortPpm(true, 36), {1, 2, 3, 0}},
        {"plain pixmap, a quarter", "short.ppm", ShortPpm(true, 12), {1, 0, 0, 0}},
        {"Sun raster, three rows", "short.ras", ShortRas(1, StoredRows(12)), {1, 2, 3, 0}},
        {"Sun raster, a quarter", "short.ras", ShortRas(1, StoredRows(4)), {1, 0, 0, 0}},
        {"Sun raster, run-length, three rows", "short.ras", ShortRas(2, std::string("\x80\x0B\x05", 3)), {5, 5, 5, 0}},
        {"Sun raster, run-length, a quarter", "short.ras", ShortRas(2, std::string("\x80\x03\x05", 3)), {5, 0, 0, 0}},
        {"Sun raster, no rows", "short.ras", ShortRas(1, ""), {0, 0, 0, 0}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        WriteWholeFile(dir.File(c.file), c.bytes);
        Image image(dir.File(c.file).c_str());
        if (c.rows.empty()) {
            EXPECT_FALSE(image.IsOk()) << c.name;
            EXPECT_EQ(image.pixels, nullptr) << c.name;
            continue;
        }
        ASSERT_TRUE(image.IsOk()) << c.name;
        ASSERT_EQ(image.width, 4) << c.name;
        ASSERT_EQ(image.height, 4) << c.name;
        std::vector<uint8_t> expected;
        for (uint8_t value : c.rows) expected.insert(expected.end(), size_t(image.pitch), value);
        EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + 4 * size_t(image.pitch)), expected) << c.name;
    }
}

// A bitmap and a Sun raster of `bits` per pixel and the given size, `body` bytes of their
// rows in the file.
std::string Bitmap(uint32_t width, uint32_t height, uint32_t bits, size_t body) {
    std::string info = LE32(40) + LE32(width) + LE32(height) + LE16(1) + LE16(bits) + std::string(24, '\0');
    return "BM" + LE32(uint32_t(54 + body)) + LE32(0) + LE32(54) + info + std::string(body, '\x21');
}

std::string Raster(uint32_t width, uint32_t height, uint32_t depth, size_t body) {
    return BE32(0x59A66A95) + BE32(width) + BE32(height) + BE32(depth) + BE32(0) + BE32(1) + BE32(0) + BE32(0) +
           std::string(body, '\x21');
}

// A picture larger than a few MiB whose file brings less than half of its data is refused
// (it would cost more than twice the data), one that brings half loads; a smaller picture
// loads from any part of its file, and 1-bit data half there fills a picture eight times
// its size.
TEST(CodecBounds, OnlyAPictureOfMoreThanAFewMiBMustBeHalfInItsFile) {
    auto pixmap = [](int width, int height, double part) {
        const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        return header + std::string(size_t(double(width) * height * 3 * part), '\x40');
    };
    auto bitmap = [](int side, double part) {
        const size_t rowBytes = size_t(side + 31) / 32 * 4;
        std::string info = LE32(40) + LE32(uint32_t(side)) + LE32(uint32_t(side)) + LE16(1) + LE16(1) +
                           std::string(24, '\0') + std::string(8, '\0');
        std::string body(size_t(double(rowBytes) * side * part), '\x0F');
        return "BM" + LE32(uint32_t(62 + body.size())) + LE32(0) + LE32(62) + info + body;
    };
    using Loader = bool (*)(Image*, const uint8_t*, size_t);
    struct Case {
        const char* name;
        Loader load;
        std::string file;
        bool loads;
    } cases[] = {
        {"pixmap of 3 MB cut at 40 %", LoadPpmMemory, pixmap(1000, 1000, 0.4), true},
        {"pixmap of 3 MB cut at 5 %", LoadPpmMemory, pixmap(1000, 1000, 0.05), true},
        {"pixmap of 12 MB cut at 40 %", LoadPpmMemory, pixmap(2000, 2000, 0.4), false},
        {"pixmap of 12 MB cut at 55 %", LoadPpmMemory, pixmap(2000, 2000, 0.55), true},
        {"1-bit bitmap of 16 MB cut at 60 %", LoadBmpMemory, bitmap(4000, 0.6), true},
        {"1-bit bitmap of 16 MB cut at 40 %", LoadBmpMemory, bitmap(4000, 0.4), false},
        // At the free allowance, counted in the picture's own bytes per pixel (four for a
        // 32-bit bitmap, three for a 32-bit Sun raster): a few bytes of data load a picture of
        // exactly 8 MiB and no larger.
        {"32-bit bitmap of 8 MiB, 16 bytes", LoadBmpMemory, Bitmap(1024, 2048, 32, 16), true},
        {"32-bit bitmap of a row past 8 MiB, 16 bytes", LoadBmpMemory, Bitmap(1024, 2049, 32, 16), false},
        {"32-bit Sun raster of 8 MiB less 2 KiB, 16 bytes", LoadRasMemory, Raster(1024, 2730, 32, 16), true},
        {"32-bit Sun raster of 8 MiB and 1 KiB, 16 bytes", LoadRasMemory, Raster(1024, 2731, 32, 16), false},
        // Data at least half the picture's bytes loads it even where the format's rows hold
        // more than the picture (a 24-bit bitmap pads each row of one pixel to four bytes, a
        // 32-bit raster keeps a byte the picture drops): 9 MB pictures, half is 4.5 MB.
        {"24-bit bitmap of 9 MB, 4.6 MB of rows", LoadBmpMemory, Bitmap(1, 3000000, 24, 4600000), true},
        {"24-bit bitmap of 9 MB, 4.4 MB of rows", LoadBmpMemory, Bitmap(1, 3000000, 24, 4400000), false},
        {"32-bit Sun raster of 9 MB, 4.6 MB of rows", LoadRasMemory, Raster(1, 3000000, 32, 4600000), true},
        {"32-bit Sun raster of 9 MB, 4.4 MB of rows", LoadRasMemory, Raster(1, 3000000, 32, 4400000), false},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_EQ(c.load(&image, reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size()), c.loads) << c.name;
        EXPECT_EQ(image.pixels != nullptr, c.loads) << c.name;
    }
}

}  // namespace
