// The bitmap loader: the file layouts the system's loader reads, and files it refuses; and
// what the page's loaders do with a path that names no file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "common/run_program.h"
#include "common/temp_dir.h"
#include "launcher/wav_file.h"
#include "platform/bitmap_file.h"
#include "tools/lib/byte_writer.h"
#include "tools/lib/wav_file.h"

namespace {

// A bitmap file with a 40-byte header; rows as given (already padded), palette optional.
std::string BmpFile(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const std::string& extra,
                    const std::string& rows, uint32_t colours = 0) {
    content::ByteWriter out;
    uint32_t offset = 14 + 40 + uint32_t(extra.size());
    out.Raw("BM");
    out.U32(offset + uint32_t(rows.size()));
    out.U32(0);
    out.U32(offset);
    out.U32(40);
    out.I32(width);
    out.I32(height);
    out.U16(1);
    out.U16(bits);
    out.U32(compression);
    out.U32(uint32_t(rows.size()));
    out.U32(2835);
    out.U32(2835);
    out.U32(colours);
    out.U32(0);
    out.Raw(extra);
    out.Raw(rows);
    return out.Take();
}

platform::Bitmap Decode(const std::string& bytes) {
    return platform::DecodeBitmapFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// 0xRRGGBB of one pixel.
uint32_t Rgb(platform::Bitmap b, int x, int y) {
    platform::Colour c = platform::GetBitmapPixel(b, x, y);
    return (uint32_t(platform::RedOf(c)) << 16) | (uint32_t(platform::GreenOf(c)) << 8) | platform::BlueOf(c);
}

std::vector<uint32_t> Pixels(platform::Bitmap b) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < platform::GetBitmapHeight(b); ++y)
        for (int x = 0; x < platform::GetBitmapWidth(b); ++x) pixels.push_back(Rgb(b, x, y));
    return pixels;
}

TEST(BitmapFile, LayoutsDecodeToTheSamePixels) {
    // 3 x 2: top row red, green, blue; bottom row white, black, grey.
    const std::vector<uint32_t> expected = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    // 24 bits, bottom-up, rows padded to four bytes.
    std::string rows24 = std::string("\xff\xff\xff\x00\x00\x00\x80\x80\x80", 9) + std::string(3, '\0') +
                         std::string("\x00\x00\xff\x00\xff\x00\xff\x00\x00", 9) + std::string(3, '\0');
    // 24 bits top-down (negative height).
    std::string top24 = rows24.substr(12, 12) + rows24.substr(0, 12);
    // 8 bits with a palette of six colours (blue, green, red, 0).
    std::string palette = std::string("\x00\x00\xff\x00\x00\xff\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00", 16) +
                          std::string("\x00\x00\x00\x00\x80\x80\x80\x00", 8);
    std::string rows8 = std::string("\x03\x04\x05\x00\x00\x01\x02\x00", 8);
    // 4 bits, the same palette.
    std::string rows4 = std::string("\x34\x50\x00\x00\x01\x20\x00\x00", 8);
    // 32 bits with bit-field masks in the other order (red low).
    std::string masks = std::string("\xff\x00\x00\x00\x00\xff\x00\x00\x00\x00\xff\x00", 12);
    std::string rows32 = std::string("\xff\xff\xff\x00\x00\x00\x00\x00\x80\x80\x80\x00", 12) +
                         std::string("\xff\x00\x00\x00\x00\xff\x00\x00\x00\x00\xff\x00", 12);
    // 16 bits 5-5-5: white 7fff, black 0, grey 10000 10000 10000 = 0x4210 (reads as 0x848484).
    std::string rows16 =
        std::string("\xff\x7f\x00\x00\x10\x42\x00\x00", 8) + std::string("\x00\x7c\xe0\x03\x1f\x00\x00\x00", 8);
    struct Case {
        const char* name;
        std::string file;
        uint32_t grey;
    } cases[] = {
        {"24-bit", BmpFile(3, 2, 24, 0, "", rows24), 0x808080},
        {"24-bit top-down", BmpFile(3, -2, 24, 0, "", top24), 0x808080},
        {"8-bit", BmpFile(3, 2, 8, 0, palette, rows8, 6), 0x808080},
        {"4-bit", BmpFile(3, 2, 4, 0, palette, rows4, 6), 0x808080},
        {"32-bit bit fields", BmpFile(3, 2, 32, 3, masks, rows32), 0x808080},
        {"16-bit", BmpFile(3, 2, 16, 0, "", rows16), 0x848484},
    };
    for (const Case& c : cases) {
        platform::Bitmap b = Decode(c.file);
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(platform::GetBitmapWidth(b), 3) << c.name;
        EXPECT_EQ(platform::GetBitmapHeight(b), 2) << c.name;
        std::vector<uint32_t> want = expected;
        want[5] = c.grey;
        EXPECT_EQ(Pixels(b), want) << c.name;
        platform::DeleteBitmap(b);
    }
}

TEST(BitmapFile, RefusedFilesGiveNoBitmap) {
    std::string rows24(12 * 2, '\0');
    std::string good = BmpFile(3, 2, 24, 0, "", rows24);
    std::string wrongMagic = good;
    wrongMagic[0] = 'X';
    std::string rle = BmpFile(3, 2, 8, 1, std::string(1024, '\0'), rows24);
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"short pixel data", good.substr(0, good.size() - 1)},
        {"header only", good.substr(0, 20)},
        {"wrong signature", wrongMagic},
        {"zero width", BmpFile(0, 2, 24, 0, "", rows24)},
        {"huge height", BmpFile(3, 100000, 24, 0, "", rows24)},
        {"run-length packed", rle},
        {"odd depth", BmpFile(3, 2, 7, 0, "", rows24)},
        {"palette past the end", BmpFile(3, 2, 8, 0, "", std::string(8, '\0'), 256)},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.file), nullptr) << c.name;
    EXPECT_EQ(platform::LoadBitmapFile("no such file.bmp"), nullptr);
}

// A file another encoder wrote (ImageMagick, as an old-style 8-bit palette file).
TEST(BitmapFile, AnotherEncodersFileLoads) {
    TempDir dir;
    ProgramResult made = RunProgram("/usr/bin/convert",
                                    {"-size", "5x3", "xc:#204080", "-fill", "#ff0000", "-draw", "point 4,0", "-type",
                                     "Palette", "BMP3:" + dir.File("x.bmp")},
                                    dir.path().string());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    platform::Bitmap b = platform::LoadBitmapFile(dir.File("x.bmp").c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(platform::GetBitmapWidth(b), 5);
    EXPECT_EQ(platform::GetBitmapHeight(b), 3);
    EXPECT_EQ(Rgb(b, 0, 0), 0x204080u);
    EXPECT_EQ(Rgb(b, 4, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(b, 4, 2), 0x204080u);
    platform::DeleteBitmap(b);
}

// A page's image or sound may name a folder, or nothing there: the loaders refuse it as
// they refuse a file they cannot read, where reading a folder used to end the program.
TEST(BitmapFile, APathThatNamesNoFileLoadsNothing) {
    TempDir dir;
    std::ofstream(dir.File("good.bmp"), std::ios::binary) << BmpFile(1, 1, 24, 0, "", std::string(4, '\0'));
    std::ofstream(dir.File("good.wav"), std::ios::binary) << content::EncodeWav({0.0f, 0.5f, -0.5f}, 22050);
    platform::Bitmap good = platform::LoadBitmapFile(dir.File("good.bmp").c_str());
    EXPECT_NE(good, nullptr);
    platform::DeleteBitmap(good);
    launcher::WavData wav;
    EXPECT_TRUE(launcher::ReadWavFile(dir.File("good.wav").c_str(), &wav));
    for (const std::string& path : {dir.path().string(), std::string("/"), dir.File("missing.bmp"), std::string()}) {
        EXPECT_EQ(platform::LoadBitmapFile(path.c_str()), nullptr) << path;
        EXPECT_FALSE(launcher::ReadWavFile(path.c_str(), &wav)) << path;
    }
}

// A file whose length no picture or sound can have, or that is no regular file, is refused
// as a missing one before anything is read: a device that never ends (a page naming
// /dev/zero used to end the launcher out of memory), a pipe (the open would wait for a
// writer), and sparse files one byte past the largest picture and sound. Each begins like a
// good file of its kind.
TEST(BitmapFile, FilesNoPageCanUseLoadNothing) {
    TempDir dir;
    const std::string bmp = BmpFile(1, 1, 24, 0, "", std::string(4, '\0'));
    const std::string wav = content::EncodeWav({0.0f, 0.5f, -0.5f}, 22050);
    auto sparse = [&](const std::string& name, const std::string& head, off_t length) {
        WriteWholeFile(dir.File(name), head);
        int fd = ::open(dir.File(name).c_str(), O_WRONLY);
        EXPECT_EQ(::ftruncate(fd, length), 0);
        ::close(fd);
        return dir.File(name);
    };
    const std::string bigBmp = sparse("big.bmp", bmp, off_t(16384) * 16384 * 4 + 65536 + 1);
    const std::string bigWav = sparse("big.wav", wav, off_t(platform::SOUND_BUFFER_MAX_BYTES) + 65536 + 1);
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), dir.File("pipe"), bigBmp}) {
        EXPECT_EQ(platform::LoadBitmapFile(path.c_str()), nullptr) << path;
    }
    launcher::WavData wav_data;
    for (const std::string& path : {std::string("/dev/zero"), dir.File("pipe"), bigWav})
        EXPECT_FALSE(launcher::ReadWavFile(path.c_str(), &wav_data)) << path;
}

}  // namespace
