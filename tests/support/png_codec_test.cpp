#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "support/codecs/png_codec.h"
#include "support/image.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/image_test_util.h"

namespace {

// What a fixture file holds: samples per channel at the file's depth, rows top first.
struct PngLayout {
    int colourType;
    int depth;
    int width = 7;
    int height = 5;
    bool interlaced = false;
    bool transparency = false;
    double gamma = 0;  // 0: no gAMA chunk
};

int Channels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;
    }
}

struct PngFixture {
    std::vector<uint32_t> samples;  // width * height * channels
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    png_color_16 key{};  // the transparent colour of grey and RGB files
};

// Writes the fixture with libpng's own encoder.
bool WritePng(const std::string& path, const PngLayout& layout, const PngFixture& f) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.depth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (layout.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, f.palette.data(), int(f.palette.size()));
    if (layout.transparency) {
        if (layout.colourType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, f.paletteAlpha.data(), int(f.paletteAlpha.size()), nullptr);
        else
            png_set_tRNS(png, info, nullptr, 0, &f.key);
    }
    if (layout.gamma) png_set_gAMA(png, info, layout.gamma);
    png_write_info(png, info);
    const int channels = Channels(layout.colourType);
    const size_t rowBytes = (size_t(layout.width) * channels * layout.depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(size_t(layout.height), std::vector<png_byte>(rowBytes, 0));
    for (int y = 0; y < layout.height; ++y)
        for (int i = 0; i < layout.width * channels; ++i) {
            uint32_t v = f.samples[size_t(y) * layout.width * channels + i];
            png_byte* row = rows[size_t(y)].data();
            if (layout.depth == 16) {
                row[i * 2] = png_byte(v >> 8);
                row[i * 2 + 1] = png_byte(v);
            } else if (layout.depth == 8) {
                row[i] = png_byte(v);
            } else {
                size_t bit = size_t(i) * layout.depth;
                row[bit / 8] |= png_byte(v << (8 - layout.depth - bit % 8));
            }
        }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

PngFixture MakeFixture(const PngLayout& layout) {
    PngFixture f;
    const uint32_t top = (1u << layout.depth) - 1;
    const int channels = Channels(layout.colourType);
    uint32_t state = uint32_t(layout.colourType * 31 + layout.depth);
    for (int i = 0; i < layout.width * layout.height * channels; ++i) {
        state = state * 1103515245u + 12345;
        f.samples.push_back((state >> 8) % (top + 1));
    }
    if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (uint32_t i = 0; i <= top; ++i)
            f.palette.push_back({png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * 5 + 3)});
        for (uint32_t i = 0; i <= top && i < 6; ++i) f.paletteAlpha.push_back(png_byte(i * 40));
    }
    // A key that occurs: the first pixel's value.
    f.key.gray = png_uint_16(f.samples[0]);
    if (channels >= 3) {
        f.key.red = png_uint_16(f.samples[0]);
        f.key.green = png_uint_16(f.samples[1]);
        f.key.blue = png_uint_16(f.samples[2]);
    }
    return f;
}

// The decode the codec must produce, worked out from the samples.
std::vector<uint8_t> Expected(const PngLayout& layout, const PngFixture& f, bool* plainGrey) {
    const int channels = Channels(layout.colourType);
    const uint32_t top = (1u << layout.depth) - 1;
    auto eight = [&](uint32_t v) -> uint8_t { return layout.depth == 16 ? uint8_t(v >> 8) : uint8_t(v * 255 / top); };
    *plainGrey = layout.colourType == PNG_COLOR_TYPE_GRAY && !layout.transparency;
    std::vector<uint8_t> out;
    for (int p = 0; p < layout.width * layout.height; ++p) {
        const uint32_t* s = &f.samples[size_t(p) * channels];
        uint8_t r, g, b, a = 255;
        switch (layout.colourType) {
            case PNG_COLOR_TYPE_PALETTE:
                r = f.palette[s[0]].red, g = f.palette[s[0]].green, b = f.palette[s[0]].blue;
                if (layout.transparency && s[0] < f.paletteAlpha.size()) a = f.paletteAlpha[s[0]];
                break;
            case PNG_COLOR_TYPE_GRAY:
                r = g = b = eight(s[0]);
                if (layout.transparency && s[0] == f.key.gray) a = 0;
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                r = g = b = eight(s[0]);
                a = eight(s[1]);
                break;
            case PNG_COLOR_TYPE_RGB:
                r = eight(s[0]), g = eight(s[1]), b = eight(s[2]);
                if (layout.transparency && s[0] == f.key.red && s[1] == f.key.green && s[2] == f.key.blue) a = 0;
                break;
            default: r = eight(s[0]), g = eight(s[1]), b = eight(s[2]), a = eight(s[3]); break;
        }
        if (*plainGrey) {
            out.push_back(r);
        } else {
            out.push_back(b);
            out.push_back(g);
            out.push_back(r);
            out.push_back(a);
        }
    }
    return out;
}

TEST(PngCodec, EveryColourTypeAndDepth) {
    TempDir dir;
    struct Type {
        int colourType;
        std::vector<int> depths;
    } types[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_RGB, {8, 16}},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
    };
    // Without a gAMA chunk the file gamma is 0.45; a screen gamma of 1 / 0.45 leaves the
    // samples as they are.
    PngLoadOptions neutral;
    neutral.screenGamma = float(1 / 0.45);
    for (const Type& type : types)
        for (int depth : type.depths)
            for (bool interlaced : {false, true})
                for (bool transparency : {false, true}) {
                    if (transparency && (type.colourType & PNG_COLOR_MASK_ALPHA)) continue;
                    PngLayout layout{type.colourType, depth, 9, 7, interlaced, transparency};
                    PngFixture fixture = MakeFixture(layout);
                    std::string path = dir.File("t.png");
                    ASSERT_TRUE(WritePng(path, layout, fixture));
                    std::string what = "type " + std::to_string(type.colourType) + " depth " + std::to_string(depth) +
                                       (interlaced ? " interlaced" : "") + (transparency ? " tRNS" : "");
                    Image image(path.c_str(), &neutral);
                    ASSERT_TRUE(image.IsOk()) << what;
                    bool plainGrey = false;
                    std::vector<uint8_t> want = Expected(layout, fixture, &plainGrey);
                    EXPECT_EQ(image.format, plainGrey ? PIXEL_GRAY8 : PIXEL_ARGB8888) << what;
                    EXPECT_EQ(image.pitch, layout.width * (plainGrey ? 1 : 4)) << what;
                    EXPECT_EQ(image.palette, nullptr);
                    EXPECT_EQ(PixelBytes(image), want) << what;
                }
}

TEST(PngCodec, AgreesWithImageMagick) {
    TempDir dir;
    const int w = 23, h = 11;
    WriteReference(dir.File("ref.ppm"), w, h, 3, TestPattern(w, h, 3));
    WriteReference(dir.File("ref.pam"), w, h, 4, TestPattern(w, h, 4));
    // ImageMagick writes gAMA 1/2.2, so a screen of 2.2 leaves the samples.
    PngLoadOptions neutral;
    neutral.screenGamma = 2.2f;
    for (auto [source, target, map] :
         {std::tuple{"ref.ppm", "PNG24:out.png", "rgba"}, std::tuple{"ref.pam", "PNG32:out.png", "rgba"},
          std::tuple{"ref.ppm", "PNG8:out.png", "rgba"}, std::tuple{"ref.pam", "PNG64:out.png", "rgba"}}) {
        ASSERT_TRUE(Magick({source, target}, dir.path().string()));
        Image image(dir.File("out.png").c_str(), &neutral);
        ASSERT_TRUE(image.IsOk()) << target;
        EXPECT_EQ(ImageSamples(image, map), MagickPixels(dir.File("out.png"), map)) << target;
    }
}

TEST(PngCodec, GammaAndBackground) {
    TempDir dir;
    PngLayout layout{PNG_COLOR_TYPE_GRAY, 8, 16, 16, false, false, 0.45455};
    PngFixture f;
    for (int i = 0; i < 256; ++i) f.samples.push_back(uint32_t(i));
    ASSERT_TRUE(WritePng(dir.File("g.png"), layout, f));
    // Defaults: screen gamma 1.7 against the file's 0.45455.
    Image image(dir.File("g.png").c_str());
    ASSERT_TRUE(image.IsOk());
    ASSERT_EQ(image.format, PIXEL_GRAY8);
    for (int i = 0; i < 256; ++i) {
        double want = 255.0 * std::pow(i / 255.0, 1.0 / (0.45455 * 1.7));
        EXPECT_NEAR(image.pixels[i], want, 1.0) << i;
    }
    EXPECT_LT(image.pixels[128], 110) << "the default screen gamma darkens the middle";

    // Composited over red: clear pixels turn red, opaque ones keep their colour; no alpha left.
    for (int depth : {8, 16}) {
        PngLayout rgba{PNG_COLOR_TYPE_RGB_ALPHA, depth, 3, 1};
        PngFixture c;
        const uint32_t top = (1u << depth) - 1;
        c.samples = {0, top, 0, 0, 0, top, 0, top, 0, 0, top, top / 2};
        ASSERT_TRUE(WritePng(dir.File("a.png"), rgba, c));
        PngLoadOptions options;
        options.screenGamma = float(1 / 0.45);
        options.backgroundRed = 1.0f;
        Image blended(dir.File("a.png").c_str(), &options);
        ASSERT_TRUE(blended.IsOk()) << depth;
        ASSERT_EQ(blended.format, PIXEL_ARGB8888);
        std::vector<uint8_t> px = PixelBytes(blended);
        // libpng's 16-bit tables may land one below full.
        const std::vector<uint8_t> want = {0, 0, 255, 255, 0, 255, 0, 255};
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(px[i], want[i], depth == 16 ? 1 : 0) << depth << " byte " << i;
        // Half alpha mixes in linear light (the file's gamma 0.45) and is encoded again.
        double half = 255.0 * std::pow(double(top / 2) / top, 0.45);
        EXPECT_NEAR(px[8], half, 2) << depth;
        EXPECT_EQ(px[9], 0);
        EXPECT_NEAR(px[10], half, 2) << depth;
        EXPECT_EQ(px[11], 255);
    }
}

TEST(PngCodec, FailuresAndWarnings) {
    TempDir dir;
    PngLayout layout{PNG_COLOR_TYPE_RGB, 8, 40, 40};
    PngFixture f = MakeFixture(layout);
    ASSERT_TRUE(WritePng(dir.File("ok.png"), layout, f));
    std::string good = ReadWholeFile(dir.File("ok.png"));

    WriteWholeFile(dir.File("cut.png"), good.substr(0, good.size() / 2));
    WriteWholeFile(dir.File("empty.png"), "");
    std::string notPng = good;
    notPng[1] = 'Q';
    WriteWholeFile(dir.File("sig.png"), notPng);
    std::string corrupt = good;
    for (size_t i = 100; i < 140; ++i) corrupt[i] = char(i * 13);
    WriteWholeFile(dir.File("corrupt.png"), corrupt);
    for (const char* name : {"cut.png", "empty.png", "sig.png", "corrupt.png", "missing.png"}) {
        Image image(dir.File(name).c_str());
        EXPECT_EQ(image.errorCode, IMAGE_NOT_RETRIEVED) << name;
    }

    // An ancillary chunk with a bad checksum is only a warning.
    std::string text;
    text += std::string("\0\0\0\x04tEXtab\0c", 12);
    text += "XXXX";
    std::string warned = good.substr(0, 33) + text + good.substr(33);
    WriteWholeFile(dir.File("warn.png"), warned);
    PngLoadOptions options;
    Image image(dir.File("warn.png").c_str(), &options);
    EXPECT_TRUE(image.IsOk());
    EXPECT_GE(options.warnings, 1u);

    PngLoadOptions wrong;
    wrong.size = 20;
    Image refused(dir.File("ok.png").c_str(), &wrong);
    EXPECT_EQ(refused.errorCode, IMAGE_NOT_RETRIEVED) << "options of the wrong size";
    EXPECT_FALSE(DecodePngMemory("x", nullptr, reinterpret_cast<const uint8_t*>(good.data()), good.size()));
}

// Chunks spliced into a file as a hostile file maker would write them.
std::string BigEndian32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A chunk with its checksum; `length` stands in the header in place of the data's own.
std::string Chunk(const char* type, const std::string& data, int64_t length = -1) {
    const std::string typed = std::string(type, 4) + data;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size())));
    return BigEndian32(length < 0 ? uint32_t(data.size()) : uint32_t(length)) + typed + BigEndian32(crc);
}

std::string Deflated(const std::string& data) {
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              uLong(data.size()), 9);
    out.resize(size);
    return out;
}

const std::string PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);
constexpr size_t HEADER_END = 33;  // the signature and the IHDR chunk

std::string Header(uint32_t width, uint32_t height, char depth = 8, char colourType = PNG_COLOR_TYPE_RGB) {
    return Chunk("IHDR", BigEndian32(width) + BigEndian32(height) + std::string{depth, colourType, 0, 0, 0});
}

// What a decode may hold at once for a file refused or stripped of an oversized chunk: libpng's
// structures, inflate's window and a row or two, far from the chunk lengths the files name.
constexpr size_t SMALL_DECODE_BYTES = 256 * 1024;

struct HostileCase {
    std::string name;
    std::string file;
    bool loads;  // the picture is read all the same (an ancillary chunk dropped)
    size_t peakBytes = SMALL_DECODE_BYTES;
};

void CheckHostile(const HostileCase& c, const TempDir& dir) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(dir.File("hostile.png"), c.file);
    PngLoadOptions options;
    Image image(dir.File("hostile.png").c_str(), &options);
    EXPECT_EQ(image.IsOk(), c.loads);
    if (!c.loads) {
        EXPECT_EQ(image.errorCode, IMAGE_NOT_RETRIEVED);
    }
    EXPECT_LE(PngDecodePeakBytes(), c.peakBytes);
}

// A 127-byte file whose zTXt chunk names 0x73737373 bytes, and its neighbours: the lengths
// around the largest a chunk may have and one more than the file holds, in every chunk type
// whose data libpng allocates whole; none of them is allocated.
TEST(PngCodec, ChunkLengthsTheFileCannotHold) {
    TempDir dir;
    PngLayout layout{PNG_COLOR_TYPE_RGB, 8, 16, 16};
    ASSERT_TRUE(WritePng(dir.File("ok.png"), layout, MakeFixture(layout)));
    const std::string good = ReadWholeFile(dir.File("ok.png"));
    ASSERT_EQ(good.substr(0, HEADER_END), PNG_SIGNATURE + Header(16, 16));

    std::vector<HostileCase> cases;
    const std::string found =
        good.substr(0, HEADER_END) + std::string("\x73\x73\x73\x73zTXt", 8) + std::string(86, 's');
    ASSERT_EQ(found.size(), 127u);
    cases.push_back({"the 127-byte file", found, false});
    for (const char* type : {"zTXt", "iCCP", "tEXt", "iTXt", "eXIf", "sPLT", "IDAT", "prVt"}) {
        // The chunk spliced in after the header, with the rest of the file behind it.
        const std::string rest = good.substr(HEADER_END);
        const int64_t justTooLong = int64_t(rest.size()) + 1;  // takes the next chunks and one byte more
        for (int64_t length :
             {int64_t(0x73737373), int64_t(0x7FFFFFFF), int64_t(0x80000000), int64_t(0xFFFFFFFF), justTooLong}) {
            cases.push_back({std::string(type) + " of " + std::to_string(length) + " bytes",
                             good.substr(0, HEADER_END) + Chunk(type, "", length).substr(0, 8) + rest, false});
        }
    }
    // Beside them, a chunk of the same kinds that the file does hold is read past.
    cases.push_back({"a text the file holds",
                     good.substr(0, HEADER_END) +
                         Chunk("tEXt", "Comment" + std::string(1, '\0') + std::string(3000, 't')) +
                         good.substr(HEADER_END),
                     true});
    for (const HostileCase& c : cases) CheckHostile(c, dir);
}

// Compressed chunks whose data inflates (or says it inflates) past what the codec lets libpng
// allocate for one chunk: the chunk is dropped with a warning, the picture read, and the decode
// holds little more than the limit.
TEST(PngCodec, CompressedChunksPastTheLimit) {
    TempDir dir;
    PngLayout layout{PNG_COLOR_TYPE_RGB, 8, 16, 16};
    ASSERT_TRUE(WritePng(dir.File("ok.png"), layout, MakeFixture(layout)));
    const std::string good = ReadWholeFile(dir.File("ok.png"));
    auto spliced = [&](const std::string& chunk) {
        return good.substr(0, HEADER_END) + chunk + good.substr(HEADER_END);
    };
    // A profile's first word is its length; libpng allocates that much before it inflates.
    auto profile = [](uint32_t length) {
        std::string p = BigEndian32(length) + std::string(252, '\0');
        return Chunk("iCCP", "p" + std::string(2, '\0') + Deflated(p));
    };
    const size_t large = 6 * 1024 * 1024;  // under libpng's default limit, over the codec's
    const size_t oneChunk = 1024 * 1024 + SMALL_DECODE_BYTES;
    const std::vector<HostileCase> cases = {
        {"zTXt inflating to 6 MB",
         spliced(Chunk("zTXt", "Comment" + std::string(2, '\0') + Deflated(std::string(large, 'z')))), true, oneChunk},
        {"iTXt inflating to 6 MB",
         spliced(Chunk("iTXt", "Comment" + std::string(1, '\0') + std::string{1, 0} + std::string(2, '\0') +
                                   Deflated(std::string(large, 'z')))),
         true, oneChunk},
        {"iCCP profile naming 0x73737373 bytes", spliced(profile(0x73737373)), true, oneChunk},
    };
    for (const HostileCase& c : cases) CheckHostile(c, dir);
}

// Headers naming pictures the file's image data cannot fill, or sides past the limits: refused
// before the picture is allocated. A genuine picture of zeros, deflate's best case, still reads.
TEST(PngCodec, SidesTheImageDataCannotFill) {
    TempDir dir;
    PngLayout layout{PNG_COLOR_TYPE_RGB, 8, 16, 16};
    ASSERT_TRUE(WritePng(dir.File("ok.png"), layout, MakeFixture(layout)));
    const std::string good = ReadWholeFile(dir.File("ok.png"));
    std::vector<HostileCase> cases;
    const struct {
        uint32_t width, height;
        char depth, colourType;
    } sides[] = {{0x73737373, 0x73737373, 8, PNG_COLOR_TYPE_RGB},
                 {1000001, 1, 8, PNG_COLOR_TYPE_RGB},
                 {1, 1000001, 8, PNG_COLOR_TYPE_RGB},
                 {0x80000000, 1, 8, PNG_COLOR_TYPE_RGB},
                 {0, 16, 8, PNG_COLOR_TYPE_RGB},
                 {16, 0, 8, PNG_COLOR_TYPE_RGB},
                 {8192, 8192, 8, PNG_COLOR_TYPE_RGB_ALPHA},
                 {1000000, 60, 16, PNG_COLOR_TYPE_RGB},
                 {4096, 4096, 1, PNG_COLOR_TYPE_GRAY}};
    for (const auto& s : sides)
        cases.push_back(
            {std::to_string(s.width) + " x " + std::to_string(s.height) + " at depth " + std::to_string(int(s.depth)),
             PNG_SIGNATURE + Header(s.width, s.height, s.depth, s.colourType) + good.substr(HEADER_END), false});
    for (const HostileCase& c : cases) CheckHostile(c, dir);

    PngLayout zeros{PNG_COLOR_TYPE_RGB, 8, 2000, 2000};
    PngFixture f;
    f.samples.assign(size_t(2000) * 2000 * 3, 0);
    ASSERT_TRUE(WritePng(dir.File("zeros.png"), zeros, f));
    Image image(dir.File("zeros.png").c_str());
    EXPECT_TRUE(image.IsOk());
    EXPECT_EQ(image.width, 2000);
}

}  // namespace
