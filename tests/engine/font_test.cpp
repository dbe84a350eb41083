// The bitmap font: glyph detection by threshold, atlas packing, drawing, widths, the glyph
// box and software text into images.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drawing_capture.h"
#include "engine/font.h"
#include "engine/texture.h"
#include "support/image.h"
#include "support/image_codec.h"

namespace {

// A 32-bit strip of `height` rows whose column c has alpha columns[c] in every row (and
// colour bytes that name the column).
std::unique_ptr<Image> Strip(int32_t height, const std::vector<uint8_t>& columns) {
    auto image = std::make_unique<Image>(int32_t(columns.size()), height, PIXEL_ARGB8888);
    for (int32_t y = 0; y < height; ++y)
        for (size_t x = 0; x < columns.size(); ++x) {
            uint8_t* p = image->pixels + size_t(y) * image->pitch + x * 4;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 200;
            p[3] = columns[x];
        }
    return image;
}

// Glyphs of the given widths at full alpha, separated (and led and followed) by one
// transparent column.
std::vector<uint8_t> Columns(const std::vector<int>& widths, uint8_t alpha = 255, uint8_t gap = 0) {
    std::vector<uint8_t> out{gap};
    for (int w : widths) {
        out.insert(out.end(), size_t(w), alpha);
        out.push_back(gap);
    }
    return out;
}

std::string Built(Font& font, Image* image, const char* characters, int32_t space = 5, int32_t spacing = 1) {
    testing::internal::CaptureStdout();
    font.Build(image, characters, space, spacing);
    return testing::internal::GetCapturedStdout();
}

TEST(FontScan, GlyphCountsByThreshold) {
    struct Case {
        const char* what;
        std::vector<uint8_t> columns;
        const char* characters;
        bool built;
        std::vector<int> widths;  // of the characters, in order
        const char* message;
    } cases[] = {
        {"separated by alpha 0", Columns({3, 2, 4}), "ABC", true, {3, 2, 4}, ""},
        {"more glyphs than characters", Columns({3, 2, 4, 5}), "AB", true, {3, 2}, ""},
        {"fewer glyphs than characters", Columns({3, 2}), "ABC", false, {}, "Font: Font unsuitable!\n"},
        {"a glyph touching the right edge is not counted",
         {0, 255, 255, 0, 255, 255},
         "AB",
         false,
         {},
         "Font: Font unsuitable!\n"},
        {"the glyphs before it are", {0, 255, 255, 0, 255, 255}, "A", true, {2}, ""},
        {"no gap at the left edge", {255, 255, 0, 255, 0}, "AB", true, {2, 1}, ""},
        // Joined by faint columns, the glyphs part once the threshold passes 40.
        {"joined by alpha 40", {0, 200, 200, 40, 200, 0}, "AB", true, {2, 1}, ""},
        {"joined by alpha 254", {0, 255, 254, 255, 0}, "AB", false, {}, "Font: Font unsuitable!\n"},
        {"nothing but transparency", {0, 0, 0}, "A", false, {}, "Font: Font unsuitable!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = Strip(4, c.columns);
        Font font;
        EXPECT_EQ(Built(font, image.get(), c.characters), c.message);
        EXPECT_EQ(font.Failed() == 0, c.built);
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(font.glyphs[uint8_t(c.characters[i])].width, c.widths[i]) << i;
        if (c.built) {
            EXPECT_EQ(font.glyphHeight, 4);
            EXPECT_EQ(font.glyphs[uint8_t('Z')].width, 0);
        }
    }
}

TEST(FontScan, ThresholdDecidesWhichPixelsAreCopied) {
    // The faint joint (alpha 40) parts the glyphs at threshold 41; inside a glyph, pixels
    // above 41 / 2 are copied and fainter ones left transparent.
    auto image = Strip(2, {0, 200, 200, 40, 200, 0});
    uint8_t* faint = image->pixels + 1 * image->pitch + 2 * 4;  // row 1, column 2
    faint[3] = 20;
    uint8_t* kept = image->pixels + 1 * image->pitch + 1 * 4;  // row 1, column 1
    kept[3] = 21;
    Font font;
    Built(font, image.get(), "AB");
    ASSERT_EQ(font.Failed(), 0u);
    Texture* atlas = font.atlas;
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->format, PIXEL_ARGB4444);
    auto alphaAt = [atlas](int x, int y) {
        uint16_t p = uint16_t(atlas->pixels[(size_t(y) * atlas->width + size_t(x)) * 2] |
                              atlas->pixels[(size_t(y) * atlas->width + size_t(x)) * 2 + 1] << 8);
        return p >> 12;
    };
    EXPECT_EQ(alphaAt(0, 0), 200 >> 4);
    EXPECT_EQ(alphaAt(0, 1), 21 >> 4);
    EXPECT_EQ(alphaAt(1, 1), 0);
    EXPECT_EQ(alphaAt(2, 0), 200 >> 4);  // B follows A directly
}

TEST(FontAtlas, SizesAndRectangles) {
    struct Case {
        int32_t height;
        std::vector<int> widths;
        int32_t side;  // 0: not built
    } cases[] = {
        {30, std::vector<int>(10, 10), 64},   // area 3000: side 57
        {25, std::vector<int>(149, 1), 128},  // area 3725: side 64
        {25, {20, 20, 20, 20, 20, 20, 20, 9}, 128},
        {1, {1}, 2},
        {256, {931}, 0},  // side 512: too large, and no message
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        auto image = Strip(c.height, Columns(c.widths));
        std::string characters;
        for (size_t i = 0; i < c.widths.size(); ++i) characters += char(1 + i);
        Font font;
        EXPECT_EQ(Built(font, image.get(), characters.c_str()), "");
        if (!c.side) {
            EXPECT_NE(font.Failed(), 0u);
            EXPECT_EQ(font.atlas, nullptr);
            continue;
        }
        ASSERT_EQ(font.Failed(), 0u);
        EXPECT_EQ(font.atlas->width, c.side);
        EXPECT_EQ(font.atlas->height, c.side);
        EXPECT_STREQ(font.atlas->name.Get(), "Font");
        EXPECT_EQ(font.material.texture, font.atlas);
        EXPECT_EQ(font.material.srcBlend, BLEND_SRC_ALPHA);
        EXPECT_EQ(font.material.dstBlend, BLEND_INV_SRC_ALPHA);
        // The first glyph sits at the atlas's corner, inset by one texel at left and top.
        const Glyph& first = font.glyphs[1];
        float s = float(c.side);
        EXPECT_FLOAT_EQ(first.left, 1 / s);
        EXPECT_FLOAT_EQ(first.top, 1 / s);
        EXPECT_FLOAT_EQ(first.right, float(c.widths[0]) / s);
        EXPECT_FLOAT_EQ(first.bottom, float(c.height) / s);
    }
}

TEST(FontAtlas, RowsWrapBeforeTheEdge) {
    // Ten glyphs 10 wide in a 64 atlas: six to a row (the seventh would reach 64).
    auto image = Strip(30, Columns(std::vector<int>(10, 10)));
    Font font;
    Built(font, image.get(), "abcdefghij");
    ASSERT_EQ(font.Failed(), 0u);
    EXPECT_FLOAT_EQ(font.glyphs[uint8_t('f')].left, 51 / 64.0f);
    EXPECT_FLOAT_EQ(font.glyphs[uint8_t('f')].top, 1 / 64.0f);
    EXPECT_FLOAT_EQ(font.glyphs[uint8_t('g')].left, 1 / 64.0f);
    EXPECT_FLOAT_EQ(font.glyphs[uint8_t('g')].top, 31 / 64.0f);
    EXPECT_FLOAT_EQ(font.glyphs[uint8_t('g')].bottom, 60 / 64.0f);
}

TEST(FontAtlas, GlyphEndingExactlyAtTheEdgeStartsANewRow) {
    // Five glyphs 10 wide, then one 14 wide that would end exactly at 64.
    auto image = Strip(30, Columns({10, 10, 10, 10, 10, 14, 10, 10, 10, 10}));
    Font font;
    Built(font, image.get(), "abcdefghij");
    ASSERT_EQ(font.Failed(), 0u);
    ASSERT_EQ(font.atlas->width, 64);
    EXPECT_FLOAT_EQ(font.glyphs[uint8_t('e')].left, 41 / 64.0f);
    EXPECT_FLOAT_EQ(font.glyphs[uint8_t('f')].left, 1 / 64.0f);
    EXPECT_FLOAT_EQ(font.glyphs[uint8_t('f')].top, 31 / 64.0f);
    EXPECT_FLOAT_EQ(font.glyphs[uint8_t('f')].right, 14 / 64.0f);
}

TEST(FontAtlas, GlyphsThatDoNotFitFailTheFont) {
    struct Case {
        const char* what;
        int32_t height;
        std::vector<int> widths;
    } cases[] = {
        // Area 100 gives a 16 atlas; the glyph is wider than the atlas.
        {"wider than the atlas", 1, {100}},
        // Area 850 gives a 32 atlas; glyphs 17 wide go one to a row, five rows of 10.
        {"more rows than the atlas holds", 10, {17, 17, 17, 17, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = Strip(c.height, Columns(c.widths));
        Font font;
        EXPECT_EQ(Built(font, image.get(), std::string(c.widths.size(), 'x').c_str()), "Font: Overflow\n");
        EXPECT_NE(font.Failed(), 0u);
        EXPECT_EQ(font.atlas, nullptr);
        DrawingCapture device;
        EXPECT_EQ(font.Draw(&device, 0, 0, "x"), 0);
        EXPECT_TRUE(device.log.empty());
    }
}

class BuiltFont : public ::testing::Test {
protected:
    // A 3 wide, B 4 wide, C 2 wide, and the high byte 0xC4 5 wide; 10 rows.
    BuiltFont() {
        auto image = Strip(10, Columns({3, 4, 2, 5}));
        Built(font, image.get(), "ABC\xC4", 6, 2);
        EXPECT_EQ(font.Failed(), 0u);
    }
    Font font;
    DrawingCapture device;
};

TEST_F(BuiltFont, DrawAdvancesByWidthsSpacesAndSkips) {
    font.scale = 1.5f;
    // Space: trunc(6 x 1.5) = 9. D is not in the font and 255 is skipped; neither advances.
    EXPECT_EQ(font.Draw(&device, 10, 20,
                        "A BD\xff"
                        "C\nA\xC4"),
              1);
    ASSERT_EQ(device.rects.size(), 5u);
    struct Expect {
        float x0, y0, x1, y1;
    } expect[] = {
        {10, 20, 14.5f, 35},                     // A: 3 x 1.5
        {10 + 4.5f + 3 + 9, 20, 26.5f + 6, 35},  // after A, spacing 2 x 1.5 and the space
        {32.5f + 3, 20, 35.5f + 3, 35},          // C after B
        {10, 30, 14.5f, 45},                     // line feed: back to x, down 10 unscaled
        {17.5f, 30, 25, 45},                     // the high byte indexes its own glyph
    };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const CapturedRect& r = device.rects[i];
        EXPECT_EQ(r.material, &font.material);
        EXPECT_FLOAT_EQ(r.corner0.position.x, expect[i].x0);
        EXPECT_FLOAT_EQ(r.corner0.position.y, expect[i].y0);
        EXPECT_FLOAT_EQ(r.corner1.position.x, expect[i].x1);
        EXPECT_FLOAT_EQ(r.corner1.position.y, expect[i].y1);
        EXPECT_FLOAT_EQ(r.corner0.position.z, 2.0f);
        EXPECT_FLOAT_EQ(r.corner1.position.z, 2.0f);
    }
    const Glyph& b = font.glyphs[uint8_t('B')];
    EXPECT_FLOAT_EQ(device.rects[1].corner0.uv.u, b.left);
    EXPECT_FLOAT_EQ(device.rects[1].corner0.uv.v, b.top);
    EXPECT_FLOAT_EQ(device.rects[1].corner1.uv.u, b.right);
    EXPECT_FLOAT_EQ(device.rects[1].corner1.uv.v, b.bottom);
    EXPECT_EQ(device.log.front(), "SetMaterial");

    EXPECT_EQ(font.Draw(nullptr, 0, 0, "A"), 0);
    EXPECT_EQ(font.Draw(&device, 0, 0, nullptr), 0);
}

TEST_F(BuiltFont, NegativeSpacingDrawsCloser) {
    font.spacing = -3;
    font.Draw(&device, 0, 0, "AB");
    ASSERT_EQ(device.rects.size(), 2u);
    EXPECT_FLOAT_EQ(device.rects[1].corner0.position.x, 0.0f);  // 3 wide, then 3 back
}

TEST_F(BuiltFont, TextWidth) {
    struct Case {
        const char* text;
        float scale;
        float width;
    } cases[] = {
        {"", 1, 0},
        {"A", 1, 3 + 2},
        {"AB", 1, 5 + 6},
        {"A B", 1, 5 + 6 + 6},
        {"D", 1, 2},             // not in the font: the spacing still counts
        {"A\nA", 1, 5 + 2 + 5},  // a line feed is a character of width 0
        {"A\xff", 1, 5},         // 255 adds nothing
        {" ", 1.5f, 9},
        {" ", 1.25f, 7.5f},  // not truncated, unlike the pen
        {"\xC4", 0.5f, 3.5f},
    };
    for (const Case& c : cases) {
        font.scale = c.scale;
        EXPECT_FLOAT_EQ(font.GetTextWidth(c.text), c.width) << '"' << c.text << '"';
    }
}

TEST_F(BuiltFont, PrintfCutsAt255Characters) {
    EXPECT_EQ(font.Printf(&device, 1, 2, "%s%d", std::string(298, 'A').c_str(), 77), 1);
    EXPECT_EQ(device.rects.size(), 255u);
    device.rects.clear();
    font.Printf(&device, 1, 2, "%c%c", 'A', 'C');
    ASSERT_EQ(device.rects.size(), 2u);
    EXPECT_FLOAT_EQ(device.rects[0].corner0.position.x, 1.0f);
    EXPECT_FLOAT_EQ(device.rects[0].corner0.position.y, 2.0f);
}

TEST_F(BuiltFont, GlyphBox) {
    struct Case {
        const char* what;
        const char* text;
        float alpha;
        int result;
        bool drawn;
    } cases[] = {
        {"a glyph", "B", 0.5f, 1, true},          {"space", " ", 0.5f, 1, false},
        {"line feed", "\n", 0.5f, 1, false},      {"255", "\xff", 0.5f, 1, false},
        {"not in the font", "Q", 0.5f, 1, false}, {"alpha 0", "B", 0.0f, 0, false},
        {"two characters", "AB", 0.5f, 0, false}, {"empty", "", 0.5f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingCapture d;
        EXPECT_EQ(font.DrawGlyphBox(&d, 100, 50, c.text, c.alpha), c.result);
        EXPECT_EQ(d.polygons.size(), c.drawn ? 1u : 0u);
    }
    EXPECT_EQ(font.DrawGlyphBox(nullptr, 0, 0, "B", 1), 0);

    font.scale = 2;
    DrawingCapture d;
    font.DrawGlyphBox(&d, 100, 50, "B", 0.5f);
    ASSERT_EQ(d.polygons.size(), 1u);
    EXPECT_EQ(d.polygons[0].material, &font_box_material);
    EXPECT_EQ(d.Calls("SetState"), (std::vector<std::string>{"SetState 2 0", "SetState 2 1"}));
    const float corners[4][2] = {{102, 52}, {104 + 2, 52}, {106, 50 + 20 - 2}, {102, 68}};
    for (int i = 0; i < 4; ++i) {
        const Vertex& v = d.polygons[0].vertices[size_t(i)];
        EXPECT_FLOAT_EQ(v.position.x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(v.position.y, corners[i][1]) << i;
        EXPECT_FLOAT_EQ(v.position.z, 1.0f);
        EXPECT_FLOAT_EQ(v.r, 0.35f);
        EXPECT_FLOAT_EQ(v.b, 0.5f);
        EXPECT_FLOAT_EQ(v.alpha, 0.5f);
    }
    EXPECT_EQ(font_box_material.srcBlend, BLEND_SRC_ALPHA);
    EXPECT_EQ(font_box_material.dstBlend, BLEND_ONE);
    EXPECT_FLOAT_EQ(font_box_material.alpha, 0.5f);
    EXPECT_FLOAT_EQ(font_box_material.b, 1.0f);
    EXPECT_TRUE(font_box_material.flags & MATERIAL_TWO_SIDED);
}

// The alpha of a 4-4-4-4 or 8-8-8-8 pixel.
int AlphaOf(const Image& image, int x, int y) {
    const uint8_t* p = image.pixels + size_t(y) * image.pitch + size_t(x) * image.bytesPerPixel;
    return image.format == PIXEL_ARGB4444 ? (p[1] >> 4) * 17 : p[3];
}

TEST_F(BuiltFont, DrawIntoImageOfTheAtlasFormatAndOfAnother) {
    for (int32_t format : {int32_t(PIXEL_ARGB4444), int32_t(PIXEL_ARGB8888)}) {
        SCOPED_TRACE(format);
        Image target(64, 32, format);
        std::memset(target.pixels, 0, size_t(target.pixelCount) * size_t(target.bytesPerPixel));
        EXPECT_EQ(font.DrawIntoImage(&target, 4, 8, "A B"), 1);
        // A covers columns 4..6 (its atlas cut starts one texel in, so it is stretched);
        // B starts after 3 + 2 + the space of 6.
        EXPECT_GT(AlphaOf(target, 5, 12), 0);
        EXPECT_EQ(AlphaOf(target, 8, 12), 0);
        EXPECT_GT(AlphaOf(target, 16, 12), 0);
        EXPECT_EQ(AlphaOf(target, 14, 12), 0);
        EXPECT_EQ(AlphaOf(target, 5, 7), 0);
        EXPECT_EQ(AlphaOf(target, 5, 18), 0);
    }
    EXPECT_EQ(font.DrawIntoImage(nullptr, 0, 0, "A"), 0);
    Font unbuilt;
    Image target(8, 8, PIXEL_ARGB8888);
    EXPECT_EQ(unbuilt.DrawIntoImage(&target, 0, 0, "A"), 0);
}

TEST(FontImage, OneColumnGlyphIsSkippedButAdvances) {
    // I is one column wide: its atlas cut is empty, yet the pen moves past it.
    auto image = Strip(4, Columns({1, 3}));
    Font font;
    Built(font, image.get(), "IA", 4, 1);
    ASSERT_EQ(font.Failed(), 0u);
    Image target(16, 8, PIXEL_ARGB8888);
    std::memset(target.pixels, 0, size_t(target.pixelCount) * 4);
    EXPECT_EQ(font.DrawIntoImage(&target, 0, 0, "IA"), 1);
    EXPECT_EQ(AlphaOf(target, 0, 1), 0);
    EXPECT_EQ(AlphaOf(target, 1, 1), 0);
    EXPECT_GT(AlphaOf(target, 2, 1), 0);
}

TEST(FontImage, MergeAlphaScalesAndCopiesGrey) {
    Image colour(4, 2, PIXEL_RGB888);
    std::memset(colour.pixels, 0x40, size_t(colour.pixelCount) * 3);
    Image alpha(2, 1, PIXEL_GRAY8);
    alpha.pixels[0] = 0;
    alpha.pixels[1] = 200;
    EXPECT_TRUE(MergeAlphaImage(&colour, &alpha));
    EXPECT_EQ(colour.format, PIXEL_ARGB8888);
    EXPECT_EQ(alpha.width, 4);
    EXPECT_EQ(colour.pixels[3], 0);
    EXPECT_EQ(colour.pixels[3 * 4 + 3], 200);
    EXPECT_EQ(colour.pixels[3 * 4 + 2], 0x40);
    EXPECT_FALSE(MergeAlphaImage(&colour, nullptr));
}

// Picture files without a codec of the format's own: "*.fontstrip" loads as a 32-bit
// strip with glyphs 3 and 2 wide, "*.fontcolour" as its colour in 24 bits at twice the
// size, "*.fontalpha" as its alpha in grey.
class StripCodec : public ImageCodec {
public:
    StripCodec() : ImageCodec(".fontstrip;.fontcolour;.fontalpha") {}
    bool Load(Image* image, const char* name, void*) override {
        std::string n = name;
        auto strip = Strip(5, Columns({3, 2}));
        if (n.ends_with(".fontstrip")) {
            if (image->Allocate(strip->width, strip->height, PIXEL_ARGB8888) != IMAGE_OK) return false;
            std::memcpy(image->pixels, strip->pixels, size_t(strip->pixelCount) * 4);
        } else if (n.ends_with(".fontcolour")) {
            if (image->Allocate(strip->width * 2, strip->height * 2, PIXEL_RGB888) != IMAGE_OK) return false;
            std::memset(image->pixels, 0x60, size_t(image->pixelCount) * 3);
        } else {
            if (image->Allocate(strip->width, strip->height, PIXEL_GRAY8) != IMAGE_OK) return false;
            for (int32_t i = 0; i < strip->pixelCount; ++i) image->pixels[i] = strip->pixels[size_t(i) * 4 + 3];
        }
        return true;
    }
    bool Save(Image*, const char*, void*) override { return false; }
};

TEST(FontFiles, FromOneFileAndFromColourAndAlpha) {
    static bool registered = false;
    if (!registered) {
        registered = true;
        AddImageCodec(new StripCodec);
    }
    testing::internal::CaptureStdout();
    Font one("glyphs.fontstrip", "AB", 4, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(one.Failed(), 0u);
    EXPECT_EQ(one.glyphs[uint8_t('A')].width, 3);
    EXPECT_EQ(one.glyphs[uint8_t('B')].width, 2);
    EXPECT_EQ(one.spaceWidth, 4);
    EXPECT_EQ(one.spacing, 1);

    // The grey picture is scaled up to the colour picture's size: glyphs twice as wide.
    testing::internal::CaptureStdout();
    Font two("glyphs.fontcolour", "glyphs.fontalpha", "AB", 4, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Font: Doing Init.\n");
    ASSERT_EQ(two.Failed(), 0u);
    EXPECT_EQ(two.glyphHeight, 10);
    EXPECT_EQ(two.glyphs[uint8_t('A')].width, 6);
    EXPECT_EQ(two.glyphs[uint8_t('B')].width, 4);
}

TEST(FontFiles, MissingFilesLeaveTheFontUnbuilt) {
    testing::internal::CaptureStdout();
    Font one("no/such/font.tga", "AB", 4, 1);
    Font two("no/such/colour.tga", "no/such/alpha.tga", "AB", 4, 1);
    Font half("glyphs.fontcolour", "no/such/alpha.tga", "AB", 4, 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(one.Failed(), 0u);
    EXPECT_NE(two.Failed(), 0u);
    EXPECT_NE(half.Failed(), 0u);
    EXPECT_EQ(out, "Font: Bad stuff.\nFont: Bad stuff.\n");
    DrawingCapture device;
    EXPECT_EQ(one.Draw(&device, 0, 0, "A"), 0);
    EXPECT_EQ(one.DrawGlyphBox(&device, 0, 0, "A", 1), 0);
    EXPECT_TRUE(device.log.empty());
}

}  // namespace
