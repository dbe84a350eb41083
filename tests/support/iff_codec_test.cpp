#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "support/codecs/iff_codec.h"
#include "support/image.h"
#include "tests/support/image_test_util.h"

namespace {

std::string BE32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string BE16(uint32_t v) { return {char(v >> 8), char(v)}; }

std::string Chunk(const char* id, const std::string& data) {
    std::string c = std::string(id, 4) + BE32(uint32_t(data.size())) + data;
    if (data.size() % 2) c += '\0';
    return c;
}

// Byte-run 1 written here: runs of three or more repeat, the rest are literal groups.
std::string ByteRun(const std::string& in) {
    std::string out;
    for (size_t i = 0; i < in.size();) {
        size_t run = 1;
        while (i + run < in.size() && in[i + run] == in[i] && run < 128) ++run;
        if (run >= 3) {
            out += char(257 - run);
            out += in[i];
            i += run;
            continue;
        }
        size_t start = i, n = 0;
        while (i < in.size() && n < 128) {
            size_t r = 1;
            while (i + r < in.size() && in[i + r] == in[i] && r < 3) ++r;
            if (r >= 3) break;
            ++i;
            ++n;
        }
        out += char(n - 1);
        out += in.substr(start, n);
    }
    return out;
}

struct Ilbm {
    int width, height, planes;
    std::vector<uint32_t> indices = {};  // per pixel, all planes' bits
    std::string cmap = {};               // red, green, blue bytes
    uint32_t camg = 0;
    bool compressed = false;
    bool mask = false;
};

// An ILBM written here: planes interleaved per row, plane p holding bit p of each index.
std::string WriteIlbm(const Ilbm& s) {
    std::string header = BE16(uint32_t(s.width)) + BE16(uint32_t(s.height)) + std::string(4, '\0');
    header += char(s.planes);
    header += char(s.mask ? 1 : 0);
    header += char(s.compressed ? 1 : 0);
    header += std::string(9, '\0');
    const size_t planeBytes = (size_t(s.width) + 15) / 16 * 2;
    std::string body;
    for (int y = 0; y < s.height; ++y) {
        std::string row;
        for (int p = 0; p < s.planes + (s.mask ? 1 : 0); ++p) {
            std::string plane(planeBytes, '\0');
            for (int x = 0; x < s.width; ++x) {
                bool bit = p < s.planes ? (s.indices[size_t(y) * s.width + x] >> p) & 1 : true;
                if (bit) plane[size_t(x) / 8] = char(uint8_t(plane[size_t(x) / 8]) | (0x80 >> (x % 8)));
            }
            row += plane;
        }
        body += s.compressed ? ByteRun(row) : row;
    }
    std::string chunks = Chunk("BMHD", header) + Chunk("ANNO", "made here");
    if (!s.cmap.empty()) chunks += Chunk("CMAP", s.cmap);
    if (s.camg) chunks += Chunk("CAMG", BE32(s.camg));
    chunks += Chunk("BODY", body);
    return "FORM" + BE32(uint32_t(chunks.size() + 4)) + "ILBM" + chunks;
}

bool LoadIlbm(Image& image, const std::string& file) {
    return LoadIffMemory(&image, reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

std::string Palette(int entries) {
    std::string p;
    for (int i = 0; i < entries; ++i) p += std::string{char(i * 16 + 15), char(255 - i * 8), char(i * 4)};
    return p;
}

TEST(IffCodec, IndexedPlanesRawAndCompressed) {
    for (int planes = 1; planes <= 8; ++planes)
        for (bool compressed : {false, true})
            for (bool mask : {false, true}) {
                Ilbm s{21, 5, planes};
                for (int i = 0; i < 21 * 5; ++i) s.indices.push_back(uint32_t((i * 7 + i / 21) % (1 << planes)));
                for (int i = 30; i < 40; ++i) s.indices[size_t(i)] = 1;  // a run for the packer
                s.cmap = Palette(1 << planes);
                s.compressed = compressed;
                s.mask = mask;
                Image image;
                ASSERT_TRUE(LoadIlbm(image, WriteIlbm(s))) << planes;
                EXPECT_EQ(image.format, PIXEL_INDEXED8);
                std::vector<uint8_t> want(s.indices.begin(), s.indices.end());
                EXPECT_EQ(PixelBytes(image), want)
                    << planes << (compressed ? " compressed" : "") << (mask ? " masked" : "");
                // Palette bytes keep their top four bits, widened by 17.
                EXPECT_EQ(image.palette[3], (uint8_t(31) >> 4) * 17);
                EXPECT_EQ(image.palette[4], (uint8_t(247) >> 4) * 17);
            }
}

TEST(IffCodec, HalfBriteAndHam) {
    // Six planes with the half-brite bit: entry 40 is entry 8 with halved components.
    Ilbm ehb{2, 1, 6, {40, 8}, Palette(32), 0x80};
    Image image;
    ASSERT_TRUE(LoadIlbm(image, WriteIlbm(ehb)));
    EXPECT_EQ(image.format, PIXEL_INDEXED8);
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{40, 8}));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(image.palette[40 * 3 + c], image.palette[8 * 3 + c] >> 1) << c;
    EXPECT_EQ(image.palette[8 * 3], 0x88);

    // HAM6: palette 3, then blue 15 (control 01), red 2 (10), green 9 (11), palette 0.
    std::string cmap = Palette(16);
    Ilbm ham6{6, 1, 6, {3, 0x10 | 15, 0x20 | 2, 0x30 | 9, 0x10 | 1, 0}, cmap, 0x800};
    ASSERT_TRUE(LoadIlbm(image, WriteIlbm(ham6)));
    EXPECT_EQ(image.format, PIXEL_RGB888);
    auto bgr = [&](int x) { return std::vector<uint8_t>(image.pixels + x * 3, image.pixels + x * 3 + 3); };
    const uint8_t r3 = image.pixels[2], g3 = image.pixels[1];
    EXPECT_EQ(r3, (uint8_t(3 * 16 + 15) >> 4) * 17);
    EXPECT_EQ(bgr(1), (std::vector<uint8_t>{255, g3, r3})) << "blue set, red and green from the left";
    EXPECT_EQ(bgr(2), (std::vector<uint8_t>{255, g3, 34}));
    EXPECT_EQ(bgr(3), (std::vector<uint8_t>{255, 153, 34}));
    EXPECT_EQ(bgr(4), (std::vector<uint8_t>{17, 153, 34}));
    EXPECT_EQ(bgr(5), (std::vector<uint8_t>{0, 255, 0}));  // palette 0: (15, 255, 0) cut to four bits

    // HAM8: six-bit values go to the top of the component and keep its low two bits;
    // every row starts from palette entry 0.
    std::string cmap8(64 * 3, '\0');
    cmap8[0] = char(0x30);  // entry 0 red 0x30 -> 0x33
    cmap8[1] = char(0xF0);  // green -> 0xFF
    Ilbm ham8{2, 2, 8, {0x80 | 0x3F, 0x40 | 0x01, 0xC0 | 0x00, 0}, cmap8, 0x800};
    ASSERT_TRUE(LoadIlbm(image, WriteIlbm(ham8)));
    EXPECT_EQ(bgr(0), (std::vector<uint8_t>{0, 0xFF, 0xFF}));  // red 0x3F << 2 | (0x33 & 3)
    EXPECT_EQ(bgr(1), (std::vector<uint8_t>{0x04, 0xFF, 0xFF}));
    EXPECT_EQ(bgr(2), (std::vector<uint8_t>{0x00, 0x03, 0x33})) << "the second row starts from entry 0";
    EXPECT_EQ(bgr(3), (std::vector<uint8_t>{0x00, 0xFF, 0x33}));

    // No palette: HAM rows start black.
    Ilbm bare{1, 1, 6, {0x10 | 4}, "", 0x800};
    ASSERT_TRUE(LoadIlbm(image, WriteIlbm(bare)));
    EXPECT_EQ(bgr(0), (std::vector<uint8_t>{68, 0, 0}));
}

TEST(IffCodec, TrueColourAndRefusals) {
    Ilbm deep{3, 1, 24, {0x112233, 0xFF0000, 0x0000FF}};
    deep.compressed = true;
    Image image;
    ASSERT_TRUE(LoadIlbm(image, WriteIlbm(deep)));
    EXPECT_EQ(image.format, PIXEL_RGB888);
    // Planes 0-7 red, 8-15 green, 16-23 blue; the image keeps blue, green, red.
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0xFF, 0, 0, 0, 0, 0xFF}));

    Ilbm plain{4, 2, 2, {0, 1, 2, 3, 3, 2, 1, 0}, Palette(4)};
    std::string good = WriteIlbm(plain);
    std::string noBody = good.substr(0, good.find("BODY"));
    std::string notIlbm = good;
    notIlbm[8] = 'X';
    Ilbm twelve{2, 1, 12, {0, 0}};
    EXPECT_FALSE(LoadIlbm(image, noBody));
    EXPECT_FALSE(LoadIlbm(image, notIlbm));
    const std::string bodyOnly = Chunk("BODY", "xx");
    EXPECT_FALSE(LoadIlbm(image, "FORM" + BE32(uint32_t(4 + bodyOnly.size())) + "ILBM" + bodyOnly))
        << "no header chunk";
    EXPECT_FALSE(LoadIlbm(image, WriteIlbm(twelve))) << "indices of 12 planes pass the palette";

    // A chunk length beyond the file is bounded by the file: the body is what is there, and
    // a body too short for the declared image fails.
    std::string cut = good.substr(0, good.size() - 2);
    EXPECT_FALSE(LoadIlbm(image, cut)) << "the second row lacks plane 1";
    ASSERT_TRUE(LoadIlbm(image, good.substr(0, good.size())));
    EXPECT_EQ(PixelBytes(image), (std::vector<uint8_t>{0, 1, 2, 3, 3, 2, 1, 0}));
    std::string huge = good;
    size_t at = huge.find("ANNO") + 4;
    huge.replace(at, 4, BE32(0xFFFFFFF0u));
    EXPECT_FALSE(LoadIlbm(image, huge)) << "the oversized chunk swallows the body";

    TempDir dir;
    for (const char* name : {"p.iff", "p.LBM", "p.ham", "p.ham8", "p.ilbm", "p.ehb"}) {
        WriteWholeFile(dir.File(name), good);
        Image loaded(dir.File(name).c_str());
        EXPECT_TRUE(loaded.IsOk()) << name;
    }
}

// A few bytes declaring a huge picture: decoding stops with the body's data, and the image is
// allocated at its declared size only when the body can fill it.
TEST(IffCodec, BodyBoundsTheDecoding) {
    struct Case {
        const char* what;
        int width, height, planes;
        bool compressed;
        std::string body;
        bool loads;
    } cases[] = {
        {"empty raw body, 16000 x 16000 x 8", 16000, 16000, 8, false, "", false},
        {"empty compressed body", 16000, 16000, 8, true, "", false},
        {"a few runs for a huge picture", 16000, 16000, 8, true, std::string(40, char(0x81)), false},
        {"runs that fill 512 x 512 x 1", 512, 512, 1, true,
         [] {
             std::string runs;
             for (int i = 0; i < 512 * 64 / 128; ++i) runs += "\x81\xAA";
             return runs;
         }(),
         true},
        {"the same, one run short", 512, 512, 1, true,
         [] {
             std::string runs;
             for (int i = 0; i < 512 * 64 / 128 - 1; ++i) runs += "\x81\xAA";
             return runs;
         }(),
         false},
        {"raw rows exactly", 16, 3, 2, false, std::string(2 * 2 * 3, char(0xF0)), true},
        {"raw rows one byte short", 16, 3, 2, false, std::string(2 * 2 * 3 - 1, char(0xF0)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string header = BE16(uint32_t(c.width)) + BE16(uint32_t(c.height)) + std::string(4, '\0');
        header += char(c.planes);
        header += '\0';
        header += char(c.compressed ? 1 : 0);
        header += std::string(9, '\0');
        std::string chunks = Chunk("BMHD", header) + Chunk("CMAP", Palette(4)) + Chunk("BODY", c.body);
        std::string file = "FORM" + BE32(uint32_t(chunks.size() + 4)) + "ILBM" + chunks;
        Image image;
        EXPECT_EQ(LoadIlbm(image, file), c.loads);
        if (c.loads) {
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
            // 0xAA / 0xF0 in plane 0: the first pixel has bit 0 set, the second (0xAA) not.
            EXPECT_EQ(image.pixels[0] & 1, 1);
        } else {
            EXPECT_LT(int64_t(image.width) * image.height, int64_t(1) << 20) << "no huge image kept";
        }
    }
}

}  // namespace
