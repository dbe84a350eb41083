/*
 * Checks how a texture is made from a picture: fitted to a power-of-two square, given a mip chain,
 * converted to another pixel format, uploaded to a device and shared by name in a library. Filled
 * computes pictures from a function of position and byte, so expected values can be worked out by
 * hand, while ImageFiles writes real files for the library to read. The library does not own what
 * it hands out, so the tests collect its textures with ToArray and delete them. A missing file
 * ends the process, so that case runs in a forked child through RunFatal before a replacement
 * handler is tried.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "common/recording_device.h"
#include "common/run_program.h"
#include "common/temp_dir.h"
#include "engine/texture.h"
#include "format_pictures.h"

namespace {

// The callback also receives the byte's index inside the pixel, so each channel can have its own
// value. Rows follow each other without padding: in a 64-wide picture of 3 bytes per pixel, pixel
// (1, 2) starts at byte (2 * 64 + 1) * 3 = 387.
std::unique_ptr<Image> Filled(int32_t w, int32_t h, int32_t format, const std::function<uint8_t(int, int, int)>& byte) {
    auto image = std::make_unique<Image>(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < image->bytesPerPixel; ++b)
                image->pixels[(size_t(y) * size_t(w) + size_t(x)) * size_t(image->bytesPerPixel) + size_t(b)] =
                    byte(x, y, b);
    // Every palette entry starts black, so a test has to set just the entries whose colours matter
    // to it.
    if (image->palette) std::memset(image->palette, 0, PALETTE_BYTES);
    return image;
}

TEST(Texture, PowerOfTwoFloor) {
    // The result is the largest power of two not above the argument, but capped at 256, so 1000
    // gives 256 and not 512. Zero and negative sizes give 0.
    const int32_t cases[][2] = {{0, 0},     {-3, 0},    {1, 1},      {2, 2},   {3, 2},
                                {255, 128}, {256, 256}, {1000, 256}, {100, 64}};
    for (const auto& c : cases) EXPECT_EQ(PowerOfTwoFloor(c[0]), c[1]) << c[0];
    // Entry k is the sum of the powers of four up to 4^k, the pixels of a square chain from side
    // 2^k down to 1: for k = 2, 16 + 4 + 1 = 21. The last entry is the chain of the largest side,
    // 256.
    const int32_t chain[] = {1, 5, 21, 85, 341, 1365, 5461, 21845, 87381};
    for (int k = 0; k <= 8; ++k) EXPECT_EQ(MipChainPixels(k), chain[k]);
}

// The longer dimension decides the side: 300 x 100 becomes 256 and 3 x 17 becomes 16, so the
// shorter dimension may be stretched to make the square.
TEST(Texture, FittingToAPowerOfTwoSquare) {
    struct Case {
        int32_t w, h, side, log2;
    } cases[] = {{300, 100, 256, 8}, {100, 60, 64, 6},   {64, 64, 64, 6},
                 {1, 1, 1, 0},       {512, 512, 256, 8}, {3, 17, 16, 4}};
    for (const Case& c : cases) {
        auto image = Filled(c.w, c.h, PIXEL_RGB888, [](int x, int y, int b) { return uint8_t(x * 7 + y * 3 + b); });
        Texture texture(*image, "fit", 0, 0);
        EXPECT_EQ(texture.width, c.side) << c.w << "x" << c.h;
        EXPECT_EQ(texture.height, c.side);
        EXPECT_EQ(texture.sizeLog2, c.log2);
        EXPECT_EQ(texture.pixelCount, c.side * c.side);
        EXPECT_EQ(texture.format, PIXEL_RGB888);
        EXPECT_STREQ(texture.name.Get(), "fit");
        // The 64 x 64 and 1 x 1 cases come here. A picture that already fits has to keep its bytes
        // exactly, without a pass through the resampler.
        if (c.w == c.side && c.h == c.side) {
            EXPECT_EQ(std::memcmp(texture.pixels, image->pixels, size_t(c.side * c.side * 3)), 0) << "not resized";
        }
    }
    // The texture's resize is its fitting.
    auto image = Filled(64, 64, PIXEL_ARGB8888, [](int, int, int) { return uint8_t(9); });
    Texture texture(*image, "virtual", 0, 0);
    // Calling through the base pointer shows that Scale is dispatched to the texture. The request
    // for 40 x 20 gives 32 x 32, with sizeLog2 brought up to date as well.
    Image* asImage = &texture;
    asImage->Scale(40, 20);
    EXPECT_EQ(texture.width, 32);
    EXPECT_EQ(texture.sizeLog2, 5);
}

TEST(Texture, MipChainAverages) {
    // 4 x 4 of 32 bits: byte b of pixel (x, y) is 16 x y + 4 x x + b.
    auto image = Filled(4, 4, PIXEL_ARGB8888, [](int x, int y, int b) { return uint8_t(16 * y + 4 * x + b); });
    Texture texture(*image, "mips", 0, TEXTURE_MIPMAPS | 1);
    ASSERT_EQ(texture.pixelCount, 21);
    EXPECT_EQ(texture.format, PIXEL_ARGB8888);
    EXPECT_EQ(texture.width, 4);
    // The levels lie one after another in the same buffer: 16 pixels of level 0, then 4, then 1.
    // At 4 bytes a pixel, level 1 starts at byte 64 and level 2 at byte 80, while width still
    // describes level 0.
    const uint8_t* level1 = texture.pixels + 16 * 4;
    const uint8_t* level2 = level1 + 4 * 4;
    // Level 1 pixel (1, 0) averages (2..3, 0..1): 16 y + 4 x + b over x 2, 3 and y 0, 1.
    EXPECT_EQ(level1[4 + 0], (0 + 0 + 16 + 16 + 8 + 12 + 8 + 12) / 4);
    // The 1 x 1 level is the average of all sixteen.
    for (int b = 0; b < 4; ++b) {
        int sum = 0;
        for (int i = 0; i < 16; ++i) sum += image->pixels[i * 4 + b];
        // The shift divides by sixteen and drops the remainder. For byte 0 the sum is 480, so the
        // last level holds 30.
        EXPECT_EQ(level2[b], sum >> 4) << "byte " << b;
    }
    // A 24-bit chain is built in 32 bits and converted back, whole.
    auto rgb = Filled(8, 8, PIXEL_RGB888, [](int x, int, int) { return uint8_t(x * 30); });
    Texture back(*rgb, "rgb", 0, TEXTURE_MIPMAPS);
    EXPECT_EQ(back.format, PIXEL_RGB888);
    EXPECT_EQ(back.pixelCount, 85);
    // Pixel 84 is the last of 64 + 16 + 4 + 1, at 3 bytes each once the chain is back in 24 bits.
    // The column values add up to 840, and 840 / 8 = 105.
    EXPECT_EQ(back.pixels[84 * 3], (0 + 30 + 60 + 90 + 120 + 150 + 180 + 210) / 8);
}

// Blocks whose sums are not multiples of their sizes: each level truncates, and every level
// averages the pixels of level 0, not the rounded level before it. The 2 x 2 blocks sum to
// 7, 7, 7 and 3: level 1 is 1, 1, 1, 0; level 2 is 24 >> 4 = 1 (from level 1 it would be 0,
// rounded 2).
TEST(Texture, MipLevelsTruncateFromLevelZero) {
    const uint8_t values[4][4] = {{2, 2, 2, 2}, {2, 1, 2, 1}, {2, 2, 1, 1}, {2, 1, 1, 0}};
    // The byte index is ignored, so all four channels carry the same value and the loop below
    // checks the truncation in each of them.
    auto image = Filled(4, 4, PIXEL_ARGB8888, [&values](int x, int y, int) { return values[y][x]; });
    Texture texture(*image, "odd", 0, TEXTURE_MIPMAPS);
    ASSERT_EQ(texture.pixelCount, 21);
    const uint8_t* level1 = texture.pixels + 16 * 4;
    const uint8_t* level2 = level1 + 4 * 4;
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(level1[0 * 4 + b], 1) << "7 / 4";
        EXPECT_EQ(level1[1 * 4 + b], 1) << "7 / 4";
        EXPECT_EQ(level1[2 * 4 + b], 1) << "7 / 4";
        EXPECT_EQ(level1[3 * 4 + b], 0) << "3 / 4";
        EXPECT_EQ(level2[b], 1) << "24 / 16";
    }
}

TEST(Texture, PaletteMipChainPicksTheNearestEntry) {
    // The pixels hold the indices 0 to 3. The chain must average the colours behind them, 510 / 4
    // = 127 per channel; averaging the indices themselves would give 6 / 4 = 1.
    auto image = Filled(2, 2, PIXEL_INDEXED8, [](int x, int y, int) { return uint8_t(x + 2 * y); });
    // Entries 0-3: black, white, white, black; the average (127, 127, 127) is nearest to 5.
    auto set = [&image](int i, uint8_t r, uint8_t g, uint8_t b) {
        image->palette[i * 3] = r, image->palette[i * 3 + 1] = g, image->palette[i * 3 + 2] = b;
    };
    set(0, 0, 0, 0), set(1, 255, 255, 255), set(2, 255, 255, 255), set(3, 0, 0, 0);
    set(4, 100, 100, 100), set(5, 120, 130, 125), set(6, 120, 130, 125);
    // The chain is built in the constructor, so the palette has to be complete before this line.
    Texture texture(*image, "pal", 0, TEXTURE_MIPMAPS);
    ASSERT_EQ(texture.pixelCount, 5);
    // Entry 4 is 27 away from 127 in each channel, entries 5 and 6 at most 7. The tie between
    // those two goes to the lower index.
    EXPECT_EQ(texture.pixels[4], 5) << "the first of two equally near entries";
    EXPECT_NE(texture.palette, nullptr);
}

TEST(Texture, BlankAndConversion) {
    Texture blank("atlas", 100, 100, PIXEL_INDEXED8, 0);
    EXPECT_EQ(blank.width, 64);
    EXPECT_NE(blank.palette, nullptr);
    Texture sixteen("hud", 32, 32, PIXEL_ARGB4444, 0);
    EXPECT_EQ(sixteen.bytesPerPixel, 2);
    auto image = Filled(16, 16, PIXEL_RGB888, [](int, int, int) { return uint8_t(255); });
    Texture converted(*image, "c", PIXEL_RGB565, 0);
    EXPECT_EQ(converted.format, PIXEL_RGB565);
    // White sets all 16 bits in 5-6-5, so the first byte is 0xff whatever the byte order.
    EXPECT_EQ(converted.pixels[0], 0xff);
}

TEST(Texture, UploadThroughTheTextureManager) {
    auto image = Filled(8, 8, PIXEL_ARGB8888, [](int, int, int) { return uint8_t(200); });
    Texture texture(*image, "up", 0, 0);
    RecordingDevice device;
    device.textures.preferredFormat = PIXEL_ARGB4444;
    // Upload asks the device for its preferred format, converts the texture itself to it, then
    // creates and loads. The changed format stays on the texture afterwards.
    EXPECT_TRUE(texture.Upload(&device));
    EXPECT_EQ(texture.format, PIXEL_ARGB4444);
    EXPECT_EQ(device.log, (std::vector<std::string>{"PreferredFormat", "CreateTexture", "LoadTexture"}));
    device.textures.loadResult = 0;
    EXPECT_FALSE(texture.Upload(&device));
    device.textures.createResult = 0;
    // The uploads above have already logged a LoadTexture, so the log must be emptied before
    // checking that a failed create stops the sequence.
    device.log.clear();
    EXPECT_FALSE(texture.Upload(&device));
    EXPECT_TRUE(device.Calls("LoadTexture").empty()) << "nothing loaded after a failed create";
    EXPECT_FALSE(texture.Upload(nullptr));
}

// Image files made by the project's writer (BMP) and by ImageMagick (PNG with alpha).
struct ImageFiles {
    TempDir dir;
    std::string Bmp(const std::string& name, int32_t format, int32_t side = 8) {
        // With the default side of 8 the largest value is 112 + 28 + 3 = 143 for four bytes a
        // pixel, so nothing wraps.
        auto image = Filled(side, side, format, [](int x, int y, int b) { return uint8_t(x * 16 + y * 4 + b); });
        std::string path = dir.File(name);
        EXPECT_TRUE(image->Save(path.c_str()));
        return path;
    }
    std::string Png(const std::string& name, const std::string& colour = "rgba(255,0,0,0.5)") {
        std::string path = dir.File(name);
        // The PNG32: prefix makes ImageMagick write an alpha channel, which is what the library
        // test needs this file for. The test machine must have convert at this path.
        ProgramResult r =
            RunProgram("/usr/bin/convert", {"-size", "8x8", "xc:" + colour, "PNG32:" + path}, dir.path().string());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return path;
    }
};

TEST(TextureLibrary, FindGetAndLoad) {
    ImageFiles files;
    std::string lower = files.Bmp("skin.bmp", PIXEL_RGB888);
    std::string upper = files.Bmp("SKIN.bmp", PIXEL_RGB888);
    std::string alpha = files.Png("glass.png");
    std::string indexed = files.Bmp("pal.bmp", PIXEL_INDEXED8);

    TextureLibrary library;
    // An empty library gives null, not an array holding just the terminator.
    EXPECT_EQ(library.ToArray(), nullptr);
    Texture* a = library.Get(lower.c_str(), 3);
    // The name alone identifies a texture: the second call returns the same object, and its flags
    // of 0 are ignored, as the check for 3 below shows.
    EXPECT_EQ(library.Get(lower.c_str(), 0), a);
    Texture* b = library.Get(upper.c_str(), 3);
    EXPECT_NE(a, b) << "names differ in case";
    EXPECT_EQ(a->textureFlags, 3u);
    EXPECT_EQ(a->format, PIXEL_RGB888) << "Get keeps the file's format";
    EXPECT_EQ(a->pixelCount, 85) << "flags 3 build the chain";

    TextureLibrary loads;
    // Load takes no flags and uses 3. Unlike Get, it may also change the format.
    Texture* sixteen = loads.Load(lower.c_str());
    EXPECT_EQ(sixteen->format, PIXEL_RGB565) << "24 bits become 16";
    EXPECT_EQ(sixteen->textureFlags, 3u);
    EXPECT_EQ(loads.Load(lower.c_str()), sixteen);
    EXPECT_EQ(loads.Load(alpha.c_str())->format, PIXEL_ARGB8888);
    EXPECT_EQ(loads.Load(indexed.c_str())->format, PIXEL_INDEXED8);
    EXPECT_EQ(loads.Find("nothing"), nullptr);

    // The array ends with a null pointer and belongs to the caller. It is taken before Clear,
    // because afterwards the library can no longer list the textures for deletion.
    Texture** all = loads.ToArray();
    ASSERT_NE(all, nullptr);
    EXPECT_STREQ(all[0]->name.Get(), indexed.c_str()) << "the newest first";
    EXPECT_EQ(all[2], sixteen);
    EXPECT_EQ(all[3], nullptr);

    RecordingDevice device;
    loads.UploadAll(&device);
    EXPECT_EQ(device.Calls("CreateTexture").size(), 3u);
    loads.UploadAll(nullptr);

    loads.Clear();
    EXPECT_EQ(loads.Count(), 0);
    EXPECT_EQ(sixteen->format, PIXEL_ARGB8888) << "cleared, still alive (uploaded as 32 bits)";
    for (Texture** t = all; *t; ++t) delete *t;
    delete[] all;
    Texture** mine = library.ToArray();
    for (Texture** t = mine; *t; ++t) delete *t;
    delete[] mine;
}

// Load keeps indexed, grey, 1-5-5-5, 4-4-4-4 and 32-bit pictures as they are and makes every
// other format 5-6-5.
TEST(TextureLibrary, LoadKeepsTheFormatsWithAlphaOrIndices) {
    // Has to come before the loads: the test writes no picture files of its own.
    RegisterFormatPictures();
    struct Case {
        // The number in the file name and the expected texture format. Where the two are equal,
        // Load must leave the format alone.
        int32_t file, texture;
    } cases[] = {{8, 8}, {9, 9}, {15, 15}, {16, PIXEL_RGB565}, {17, 17}, {24, PIXEL_RGB565}, {32, 32}};
    TextureLibrary library;
    for (const Case& c : cases) {
        std::string name = "picture.fmt" + std::to_string(c.file);
        Texture* t = library.Load(name.c_str());
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->format, c.texture) << name;
        EXPECT_EQ(t->textureFlags, 3u) << name;
    }
    // The library does not own its textures.
    Texture** all = library.ToArray();
    for (Texture** t = all; t && *t; ++t) delete *t;
    delete[] all;
}

struct FatalRun {
    int exitCode;
    std::string out;
};

// Runs the body in a child process, because the body is expected to end its process. The parent
// waits for the child before reading the file, so the output is complete.
FatalRun RunFatal(const std::function<void()>& body) {
    TempDir dir;
    std::string outPath = dir.File("out");
    pid_t pid = fork();
    if (pid == 0) {
        // Redirected after the fork, so the parent's own stdout is untouched.
        std::freopen(outPath.c_str(), "w", stdout);
        body();
        // A body that returns ends the child here with 0, which the callers' check for 1 rejects.
        // Without this the child would carry on with the remaining tests.
        std::_Exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status and is reported as -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(outPath)};
}

// A global, because the handler is a plain function pointer and cannot capture a local.
std::string missing_seen;
void RememberMissing(const char* name) { missing_seen = name; }

TEST(TextureLibrary, AMissingFileEndsTheProgram) {
    FatalRun get = RunFatal([] {
        TextureLibrary library;
        library.Get("graphics.dat/models/red.JPG", 3);
    });
    EXPECT_EQ(get.exitCode, 1);
    EXPECT_EQ(get.out, "KRUM: File \"graphics.dat/models/red.JPG\" not found.\n");
    FatalRun load = RunFatal([] {
        TextureLibrary library;
        library.Load("bitmaps.dat/none.png");
    });
    EXPECT_EQ(load.exitCode, 1);
    EXPECT_EQ(load.out, "KRUM: File \"bitmaps.dat/none.png\" not found.\n");

    // A harness's handler instead: a white dot under the name.
    SetMissingTextureHandler(RememberMissing);
    TextureLibrary library;
    Texture* dot = library.Load("absent.png");
    EXPECT_EQ(missing_seen, "absent.png");
    EXPECT_EQ(dot->width, 1);
    EXPECT_EQ(dot->pixels[0], 0xff);
    // The constructor that takes a file name reports a missing file through the same handler as
    // the library.
    Texture plain("absent.tga", 0, 0);
    EXPECT_EQ(missing_seen, "absent.tga");
    // The handler outlives the library object, so it is taken out again before other tests run.
    SetMissingTextureHandler(nullptr);
    delete dot;
}

}  // namespace
