#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "support/codecs/gif_codec.h"
#include "support/image.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/image_test_util.h"

namespace {

// LZW codes packed least significant bit first into data sub-blocks.
class CodeWriter {
public:
    void Put(uint32_t code, int size) {
        bits |= uint64_t(code) << held;
        held += size;
        while (held >= 8) {
            bytes.push_back(char(bits & 0xFF));
            bits >>= 8;
            held -= 8;
        }
    }
    std::string Blocks(const std::string& after = "") {
        if (held > 0) bytes.push_back(char(bits & 0xFF));
        held = 0;
        std::string data = bytes + after, out;
        for (size_t i = 0; i < data.size(); i += 255) {
            std::string part = data.substr(i, 255);
            out += char(part.size());
            out += part;
        }
        return out + '\0';
    }

private:
    std::string bytes;
    uint64_t bits = 0;
    int held = 0;
};

// A stream of literal codes only, with a clear code often enough that the code size never
// grows; any decoder reads it.
std::string LiteralStream(int minimum, const std::vector<uint8_t>& indices, const std::string& after = "") {
    CodeWriter w;
    const int clear = 1 << minimum, size = minimum + 1, group = (1 << size) - clear - 2;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % size_t(group) == 0) w.Put(uint32_t(clear), size);
        w.Put(indices[i], size);
    }
    w.Put(uint32_t(clear + 1), size);
    return std::string(1, char(minimum)) + w.Blocks(after);
}

std::string Screen(const char* signature, int width, int height, int globalBits) {
    std::string s(signature, 6);
    s += char(width);
    s += char(width >> 8);
    s += char(height);
    s += char(height >> 8);
    s += char(globalBits ? 0x80 | (globalBits - 1) : 0);
    s += '\0';
    s += '\0';
    for (int i = 0; globalBits && i < (1 << globalBits); ++i) s += std::string{char(i), char(i * 2), char(i * 3)};
    return s;
}

std::string Descriptor(int width, int height, int localBits = 0, bool interlaced = false) {
    std::string d = ",";
    d += std::string(4, '\0');
    d += char(width);
    d += char(width >> 8);
    d += char(height);
    d += char(height >> 8);
    d += char((localBits ? 0x80 | (localBits - 1) : 0) | (interlaced ? 0x40 : 0));
    for (int i = 0; localBits && i < (1 << localBits); ++i) d += std::string{char(200 - i), char(100 + i), char(i)};
    return d;
}

bool LoadGif(Image& image, const std::string& file) {
    return LoadGifMemory(&image, reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

TEST(GifCodec, SignaturesTablesAndBlocks) {
    std::vector<uint8_t> indices = {1, 2, 3, 0, 5, 6};
    for (const char* signature : {"GIF89a", "GIF87a", "GIF89z", "GIF87\x01"}) {
        std::string file = Screen(signature, 3, 2, 3) + std::string("!\xF9\x04\x01\x00\x00\x05\x00\x07", 9) +
                           Descriptor(3, 2) + LiteralStream(3, indices) + ";";
        Image image;
        ASSERT_TRUE(LoadGif(image, file)) << signature;
        EXPECT_EQ(image.format, PIXEL_INDEXED8);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(PixelBytes(image), indices);
        EXPECT_EQ(image.palette[5 * 3 + 2], 15) << "the global table";
        EXPECT_EQ(image.palette[8 * 3], 0) << "entries beyond the table are zero";
    }
    Image image;
    EXPECT_FALSE(LoadGif(image, Screen("GIF88a", 3, 2, 3) + Descriptor(3, 2) + LiteralStream(3, indices) + ";"));

    // A local table of 16 entries replaces the global one; entries 16 to 255 stay zero.
    std::string local = Screen("GIF89a", 2, 1, 2) + Descriptor(2, 1, 4) + LiteralStream(4, {15, 3}) + ";";
    ASSERT_TRUE(LoadGif(image, local));
    EXPECT_EQ(image.palette[15 * 3], 185);
    EXPECT_EQ(image.palette[3 * 3 + 1], 103);
    for (int i = 16 * 3; i < 768; ++i) ASSERT_EQ(image.palette[i], 0) << i;

    // Several images: the last one decoded is the result.
    std::string two = Screen("GIF89a", 4, 4, 2) + Descriptor(2, 2) + LiteralStream(2, {1, 1, 1, 1}) + Descriptor(1, 3) +
                      LiteralStream(2, {3, 2, 1}) + ";";
    ASSERT_TRUE(LoadGif(image, two));
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{3, 2, 1}));

    // A file without an image, or with an image of no pixels, fails; a missing trailer does not.
    EXPECT_FALSE(LoadGif(image, Screen("GIF89a", 4, 4, 2) + ";"));
    EXPECT_FALSE(LoadGif(image, Screen("GIF89a", 4, 4, 2) + Descriptor(0, 3) + LiteralStream(2, {}) + ";"));
    EXPECT_TRUE(LoadGif(image, Screen("GIF89a", 4, 4, 2) + "\x99" + Descriptor(1, 1) + LiteralStream(2, {2})));
}

TEST(GifCodec, LzwEdgeCases) {
    Image image;
    // clear, 1, then the next free code (6): the first byte repeated gives 1 1 1.
    CodeWriter w;
    for (uint32_t code : {4u, 1u, 6u, 5u}) w.Put(code, 3);
    ASSERT_TRUE(LoadGif(image, Screen("GIF89a", 3, 1, 2) + Descriptor(3, 1) + "\x02" + w.Blocks() + ";"));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{1, 1, 1}));

    struct Case {
        const char* what;
        std::vector<uint32_t> codes;
    } bad[] = {
        {"a code above the next free one", {4, 1, 7}},
        {"the next free code right after a clear", {4, 6}},
        {"the end code before the last pixel", {4, 1, 5}},
    };
    for (const Case& c : bad) {
        CodeWriter cw;
        for (uint32_t code : c.codes) cw.Put(code, 3);
        EXPECT_FALSE(LoadGif(image, Screen("GIF89a", 3, 1, 2) + Descriptor(3, 1) + "\x02" + cw.Blocks() + ";"))
            << c.what;
    }
    // Code sizes that would put the clear code beyond the tables.
    EXPECT_FALSE(LoadGif(image, Screen("GIF89a", 1, 1, 2) + Descriptor(1, 1) + std::string("\x0C\x01\x00\x00;", 5)));
    // Whole 1 x 1 streams (clear, the literal 1, end) in codes one bit wider than the
    // minimum: 11 is the largest the tables hold.
    for (int minimum : {11, 12}) {
        CodeWriter cw;
        const int size = minimum + 1;
        for (uint32_t code : {1u << minimum, 1u, (1u << minimum) + 1}) cw.Put(code, size);
        std::string file = Screen("GIF89a", 1, 1, 2) + Descriptor(1, 1) + char(minimum) + cw.Blocks() + ";";
        EXPECT_EQ(LoadGif(image, file), minimum <= 11) << "minimum code size " << minimum;
        if (minimum <= 11) EXPECT_EQ(PixelBytes(image), std::vector<uint8_t>{1});
    }

    // Data that stops early leaves the rest of the pixels 0 and fails.
    std::string stream = LiteralStream(3, {7, 7, 7, 7});
    std::string cut = stream.substr(0, 3) + std::string(1, '\0');
    cut[1] = 1;
    image.Allocate(4, 1, PIXEL_INDEXED8);
    std::memset(image.pixels, 9, 4);
    GifReader reader{reinterpret_cast<const uint8_t*>(cut.data()), cut.size()};
    EXPECT_FALSE(DecodeGifLzw(&image, &reader));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{7, 0, 0, 0}));
    EXPECT_FALSE(LoadGif(image, Screen("GIF89a", 4, 1, 3) + Descriptor(4, 1) + cut + ";"));

    // What is left of an image's data after its last pixel is skipped, even bytes that look
    // like block introducers.
    std::string trailing = Screen("GIF89a", 2, 1, 2) + Descriptor(2, 1) + LiteralStream(2, {3, 1}, ",!,,") + ";";
    ASSERT_TRUE(LoadGif(image, trailing));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{3, 1}));
}

TEST(GifCodec, ReadsWhatImageMagickWrites) {
    TempDir dir;
    // Large noisy pictures fill the code table and make the encoder clear it.
    for (auto [w, h] : {std::pair{40, 30}, std::pair{301, 203}}) {
        WriteReference(dir.File("ref.ppm"), w, h, 3, TestPattern(w, h, 3, uint32_t(w)));
        ASSERT_TRUE(Magick({"ref.ppm", "-colors", "200", "out.gif"}, dir.path().string()));
        Image image(dir.File("out.gif").c_str());
        ASSERT_TRUE(image.IsOk()) << w;
        EXPECT_EQ(image.width, w);
        EXPECT_EQ(ImageSamples(image, "rgb"), MagickPixels(dir.File("out.gif"), "rgb")) << w;
    }
    for (const char* colours : {"2", "16"}) {
        ASSERT_TRUE(Magick({"ref.ppm", "-colors", colours, "few.gif"}, dir.path().string()));
        Image image(dir.File("few.gif").c_str());
        ASSERT_TRUE(image.IsOk()) << colours;
        EXPECT_EQ(ImageSamples(image, "rgb"), MagickPixels(dir.File("few.gif"), "rgb")) << colours;
    }

    // Interlaced: the rows stay in their stored (pass) order.
    const int w = 5, h = 19;
    WriteReference(dir.File("tall.ppm"), w, h, 3, TestPattern(w, h, 3));
    ASSERT_TRUE(Magick({"tall.ppm", "-colors", "64", "-interlace", "GIF", "inter.gif"}, dir.path().string()));
    Image image(dir.File("inter.gif").c_str());
    ASSERT_TRUE(image.IsOk());
    std::vector<int> order;
    for (auto [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
        for (int y = start; y < h; y += step) order.push_back(y);
    std::vector<uint8_t> upright = MagickPixels(dir.File("inter.gif"), "rgb"), stored;
    for (int y : order) stored.insert(stored.end(), upright.begin() + y * w * 3, upright.begin() + (y + 1) * w * 3);
    EXPECT_EQ(ImageSamples(image, "rgb"), stored);
}

// An encoder may go on without a clear code once the table holds 4096 entries; the table then
// stays as it is. Written here by an LZW encoder that never clears, read by ImageMagick as the
// reference, and by the decoder.
TEST(GifCodec, FullTableWithoutClearCode) {
    const int minimum = 2, clear = 1 << minimum, w = 200, h = 200;
    std::vector<uint8_t> pixels(size_t(w) * h);
    uint32_t seed = 12345;
    for (uint8_t& p : pixels) {
        seed = seed * 1103515245u + 12345u;
        p = uint8_t((seed >> 16) & 3);
    }
    CodeWriter cw;
    std::map<uint32_t, int> table;
    int next = clear + 2, emitted = 0;
    // The decoder learns each entry one code later, so a code goes out in as many bits as
    // the encoder's next free code needs.
    auto emit = [&](int code) {
        int size = minimum + 1;
        while ((1 << size) < next && size < 12) ++size;
        cw.Put(uint32_t(code), size);
        ++emitted;
    };
    emit(clear);
    int string = pixels[0];
    bool filled = false;
    for (size_t i = 1; i < pixels.size(); ++i) {
        uint32_t key = uint32_t(string) << 8 | pixels[i];
        auto found = table.find(key);
        if (found != table.end()) {
            string = found->second;
            continue;
        }
        emit(string);
        if (next < 4096)
            table[key] = next++;
        else
            filled = true;
        string = pixels[i];
    }
    emit(string);
    emit(clear + 1);
    ASSERT_TRUE(filled) << "the picture must fill the table";

    std::string file = Screen("GIF89a", w, h, 2) + Descriptor(w, h) + char(minimum) + cw.Blocks() + ";";
    TempDir dir;
    WriteWholeFile(dir.File("full.gif"), file);
    std::vector<uint8_t> reference = MagickPixels(dir.File("full.gif"), "rgb");
    ASSERT_EQ(reference.size(), pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(reference[i * 3 + 1], pixels[i] * 2) << "the reference reads pixel " << i << " otherwise";
    Image image;
    ASSERT_TRUE(LoadGif(image, file));
    EXPECT_EQ(PixelBytes(image), pixels);
}

}  // namespace
