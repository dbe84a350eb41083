// Frames and strips from pieces, and the window font: its glyph scan, widths, the drawing
// modes and the two image helpers.
#include <cstring>
#include <vector>

#include "wobject/wobject_font.h"
#include "wobject/wobject_frames.h"
#include "wobject_fixture.h"

namespace {

// Builds strips, frames and fonts from small solid or computed images and compares their pixels,
// sizes and status with values worked out by hand. Drawing goes through Drawn, which fills a
// window with MARKER, runs the given code and returns the pixels, so an untouched pixel can be
// told from a drawn one. StripFromColumns makes font strips with a chosen alpha per column, which
// decides where the glyph scan finds characters. Bgr lists blue first, while MakeColour takes red
// first.
const Bgr RED{0, 0, 255}, GREEN{0, 255, 0}, BLUE{255, 0, 0}, WHITE{255, 255, 255}, YELLOW{0, 255, 255};
const platform::Colour MARKER = platform::MakeColour(9, 9, 9);

// Draws with `draw` into a marked window and returns its pixels' rows as colours.
template <typename Draw> std::vector<std::vector<platform::Colour>> Drawn(int w, int h, Draw draw) {
    TestWindow window(0, 0, w, h);
    window.Fill(MARKER);
    platform::DeviceContext dc = platform::GetWindowDC(window.window);
    draw(dc);
    platform::ReleaseDC(window.window, dc);
    std::vector<std::vector<platform::Colour>> rows(size_t(h), std::vector<platform::Colour>(size_t(w), 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rows[size_t(y)][size_t(x)] = window.Pixel(x, y);
    return rows;
}

TEST(Strips, AVerticalStripWithoutAMiddleLeavesTheGapUndrawn) {
    // The top is 3 rows high and the bottom 2, so in 12 rows the bottom starts at 12 - 2 = 10 and
    // rows 3 to 9 are the gap. The 4 x 2 middle must repeat across and down to fill it.
    auto top = SolidImage24(10, 3, RED), bottom = SolidImage24(10, 2, BLUE), middle = SolidImage24(4, 2, GREEN);
    WObjectStripV bare(top.get(), nullptr, bottom.get());
    WObjectStripV full(top.get(), middle.get(), bottom.get());
    ASSERT_TRUE(bare.IsOk());
    ASSERT_TRUE(full.IsOk());
    auto a = Drawn(10, 12, [&](platform::DeviceContext dc) { bare.Draw(dc, 0, 0, 10, 12); });
    auto b = Drawn(10, 12, [&](platform::DeviceContext dc) { full.Draw(dc, 0, 0, 10, 12); });
    for (int y = 0; y < 12; ++y) {
        platform::Colour expected = y < 3 ? ColourOf(RED) : y >= 10 ? ColourOf(BLUE) : MARKER;
        EXPECT_EQ(a[size_t(y)][5], expected) << y;
        EXPECT_EQ(b[size_t(y)][9], y >= 3 && y < 10 ? ColourOf(GREEN) : expected) << "tiled middle, row " << y;
    }
    EXPECT_EQ(full.Insets().top, 3);
    EXPECT_EQ(full.Insets().bottom, 2);
    EXPECT_EQ(full.Insets().left, 0);
}

TEST(Strips, AHorizontalStripAndMissingRequiredPieces) {
    auto left = SolidImage24(2, 4, RED), right = SolidImage24(3, 4, BLUE), middle = SolidImage24(1, 4, GREEN);
    WObjectStripH strip(left.get(), middle.get(), right.get());
    ASSERT_TRUE(strip.IsOk());
    auto rows = Drawn(9, 4, [&](platform::DeviceContext dc) { strip.Draw(dc, 0, 0, 9, 4); });
    const platform::Colour expected[9] = {ColourOf(RED),   ColourOf(RED),   ColourOf(GREEN),
                                          ColourOf(GREEN), ColourOf(GREEN), ColourOf(GREEN),
                                          ColourOf(BLUE),  ColourOf(BLUE),  ColourOf(BLUE)};
    for (int x = 0; x < 9; ++x) EXPECT_EQ(rows[3][size_t(x)], expected[x]) << x;
    EXPECT_EQ(strip.Insets().left, 2);
    EXPECT_EQ(strip.Insets().right, 3);
    // Both end pieces are required, while the middle may be null. A middle that is given but can't
    // be built still fails the strip.
    EXPECT_EQ(WObjectStripH(nullptr, middle.get(), right.get()).status, WOBJECT_FAILED);
    EXPECT_EQ(WObjectStripV(left.get(), middle.get(), nullptr).status, WOBJECT_FAILED);
    Image empty;
    EXPECT_EQ(WObjectStripV(left.get(), &empty, right.get()).status, WOBJECT_FAILED) << "every given piece must build";
}

TEST(Frames, CornersOverlapInTheOrderTheyAreDrawn) {
    auto tl = SolidImage24(4, 4, RED), tr = SolidImage24(4, 4, GREEN), bl = SolidImage24(4, 4, BLUE),
         br = SolidImage24(4, 4, YELLOW), edge = SolidImage24(1, 1, WHITE);
    // The pieces go in reading order: top left, top, top right, left, right, bottom left, bottom,
    // bottom right, centre. Swapped arguments still compile, since all are image pointers.
    WObjectFrame9 frame(tl.get(), edge.get(), tr.get(), edge.get(), edge.get(), bl.get(), edge.get(), br.get(),
                        nullptr);
    ASSERT_TRUE(frame.IsOk()) << "the centre is optional";
    // 6 x 6 is smaller than two corners: each later corner covers the earlier ones.
    auto rows = Drawn(6, 6, [&](platform::DeviceContext dc) { frame.Draw(dc, 0, 0, 6, 6); });
    // In 6 x 6 the right-hand corners start at column 2 and the lower ones at row 2. The pixel at
    // row 2, column 2 belongs to all four, so its yellow shows that the bottom right corner is
    // drawn last.
    EXPECT_EQ(rows[0][0], ColourOf(RED));
    EXPECT_EQ(rows[1][3], ColourOf(GREEN));
    EXPECT_EQ(rows[3][1], ColourOf(BLUE));
    EXPECT_EQ(rows[2][2], ColourOf(YELLOW));
    EXPECT_EQ(rows[5][5], ColourOf(YELLOW));
    // The inset comes from the one-pixel left edge, not from the 4-pixel corners.
    EXPECT_EQ(frame.Insets().left, 1);
    EXPECT_EQ(
        WObjectFrame9(tl.get(), edge.get(), tr.get(), edge.get(), edge.get(), bl.get(), nullptr, br.get(), nullptr)
            .status,
        WOBJECT_FAILED);
}

TEST(Frames, NinePiecesWithACentreAndTheFourPieceFrame) {
    auto corner = SolidImage24(2, 2, RED), side = SolidImage24(1, 1, GREEN), centre = SolidImage24(1, 1, BLUE);
    WObjectFrame9 nine(corner.get(), side.get(), corner.get(), side.get(), side.get(), corner.get(), side.get(),
                       corner.get(), centre.get());
    ASSERT_TRUE(nine.IsOk());
    // The right and bottom bounds are exclusive: 1 to 7 covers pixels 1 to 6, so the markers at 0
    // and 7 must survive.
    auto rows = Drawn(8, 8, [&](platform::DeviceContext dc) { nine.Draw(dc, 1, 1, 7, 7); });
    EXPECT_EQ(rows[0][0], MARKER);
    EXPECT_EQ(rows[1][1], ColourOf(RED));
    EXPECT_EQ(rows[1][4], ColourOf(GREEN)) << "top edge";
    EXPECT_EQ(rows[4][1], ColourOf(GREEN)) << "left edge";
    EXPECT_EQ(rows[4][4], ColourOf(BLUE)) << "centre";
    EXPECT_EQ(rows[6][6], ColourOf(RED));
    EXPECT_EQ(rows[7][7], MARKER);

    auto body = SolidImage24(1, 1, YELLOW);
    // One corner, two edges and a body, with no pieces for the right and bottom sides. The body
    // therefore runs to the last pixel and, unlike the nine-piece frame's centre, is required.
    WObjectFrame4 four(corner.get(), side.get(), side.get(), body.get());
    ASSERT_TRUE(four.IsOk());
    auto f = Drawn(6, 6, [&](platform::DeviceContext dc) { four.Draw(dc, 0, 0, 6, 6); });
    EXPECT_EQ(f[0][0], ColourOf(RED));
    EXPECT_EQ(f[0][5], ColourOf(GREEN));
    EXPECT_EQ(f[5][0], ColourOf(GREEN));
    EXPECT_EQ(f[5][5], ColourOf(YELLOW));
    EXPECT_EQ(WObjectFrame4(corner.get(), side.get(), side.get(), nullptr).status, WOBJECT_FAILED);
    // Nothing for an empty rectangle.
    auto none = Drawn(4, 4, [&](platform::DeviceContext dc) { four.Draw(dc, 2, 2, 2, 4); });
    EXPECT_EQ(none[2][2], MARKER);
}

// A 32-bit strip 4 rows high; each column's alpha as given (colour white).
std::unique_ptr<Image> StripFromColumns(const std::vector<uint8_t>& alpha, Bgr colour = WHITE) {
    int w = int(alpha.size());
    auto image = SolidImage32(w, 4, colour, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < w; ++x) image->pixels[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] = alpha[size_t(x)];
    return image;
}

TEST(FontScan, ASpeckIsSkippedAndTheNextGlyphTakesTheSameCharacter) {
    auto strip = StripFromColumns({0, 255, 0, 0, 255, 255, 255, 0, 255, 255, 0});
    // After the characters come the spacing behind a glyph, 1, and the width of a space, 5. The
    // run in column 1 is a single column, too narrow for a glyph, so 'A' goes to columns 4 to 6
    // and 'B' to 8 and 9.
    WObjectFont font(strip.get(), "AB", 1, 5);
    ASSERT_TRUE(font.IsOk());
    EXPECT_EQ(font.glyphStart['A'], 4);
    EXPECT_EQ(font.glyphWidth['A'], 3);
    EXPECT_EQ(font.glyphStart['B'], 8);
    EXPECT_EQ(font.glyphWidth['B'], 2);
    EXPECT_EQ(font.Height(), 4);
    // A, space, B: width(A) + 1 + 5 + width(B) + 1.
    EXPECT_EQ(font.TextWidth("A B"), 3 + 1 + 5 + 2 + 1);
    EXPECT_EQ(font.CharacterWidth('C'), 0) << "no glyph";
    // A character without a glyph adds neither width nor spacing, so this measures the same as
    // "AB".
    EXPECT_EQ(font.TextWidth("ACB"), 3 + 1 + 2 + 1);
}

TEST(FontScan, AColumnExactlyAtTheThresholdNeitherOpensNorCloses) {
    auto strip = StripFromColumns({0, 20, 21, 255, 20, 255, 19, 0});
    // Values above 20 open a glyph and values below 20 close it. The run opens at column 2, passes
    // the 20 at column 4 and closes at column 6, so its width is 6 - 2 = 4.
    WObjectFont font(strip.get(), "A", 0, 3);
    ASSERT_TRUE(font.IsOk());
    EXPECT_EQ(font.glyphStart['A'], 2) << "20 does not open a glyph, 21 does";
    EXPECT_EQ(font.glyphWidth['A'], 4) << "20 does not close it, 19 does";
}

TEST(FontScan, AGlyphOpenAtTheRightEdgeEndsThere) {
    auto strip = StripFromColumns({0, 255, 255, 0, 255, 255, 255});
    // No empty column follows the second run, so the strip's width of 7 ends it: 7 - 4 = 3.
    // Recording glyphs only at a closing column would lose the last character.
    WObjectFont font(strip.get(), "AB", 0, 3);
    ASSERT_TRUE(font.IsOk());
    EXPECT_EQ(font.glyphStart['B'], 4);
    EXPECT_EQ(font.glyphWidth['B'], 3);
    EXPECT_EQ(font.CharacterWidth('B'), 3);
    // A speck alone at the edge is still no glyph.
    auto speck = StripFromColumns({0, 255, 255, 0, 0, 255});
    WObjectFont second(speck.get(), "AB", 0, 3);
    EXPECT_EQ(second.glyphStart['B'], -1);
    EXPECT_EQ(second.CharacterWidth('B'), 0);
}

TEST(FontScan, WithoutAlphaTheStripsBrightnessIsTheInk) {
    // Dark background, bright glyph two columns wide.
    auto strip = MakeImage24(6, 3, [](int x, int) { return x == 2 || x == 3 ? WHITE : Bgr{3, 3, 3}; });
    // A 24-bit strip has no alpha, so the scan uses brightness instead. The background's 3 stays
    // below the threshold of 20, and the white columns 2 and 3 rise above it.
    WObjectFont font(strip.get(), "I", 0, 2);
    ASSERT_TRUE(font.IsOk());
    EXPECT_EQ(font.glyphStart['I'], 2);
    EXPECT_EQ(font.glyphWidth['I'], 2);
    EXPECT_EQ(strip->format, PIXEL_RGB888) << "the font scans a clone";
}

TEST(FontHelpers, AlphaFromLuminanceAndMergeAlpha) {
    auto image = SolidImage24(2, 2, {100, 50, 10});
    ASSERT_EQ(AlphaFromLuminance(image.get()), 1);
    EXPECT_EQ(image->format, PIXEL_ARGB8888);
    // 0.299 x 100 + 0.587 x 50 + 0.114 x 10 = 60.39.
    EXPECT_EQ(image->pixels[3], 60);
    auto colour = SolidImage24(4, 2, RED);
    auto alpha = GreyImage(2, 1, [](int, int) { return 200; });
    // The 2 x 1 alpha image is scaled to the colour image's 4 x 2, and this changes the caller's
    // own alpha image. Pixel 7 is the last of the eight: its fourth byte takes the 200 and its red
    // byte stays 255.
    ASSERT_EQ(MergeAlpha(colour.get(), alpha.get()), 1);
    EXPECT_EQ(colour->format, PIXEL_ARGB8888);
    EXPECT_EQ(alpha->width, 4);
    EXPECT_EQ(colour->pixels[7 * 4 + 3], 200);
    EXPECT_EQ(colour->pixels[7 * 4 + 2], 255);
    EXPECT_EQ(MergeAlpha(colour.get(), nullptr), 0);
    // The two-image font merges first.
    auto glyphs = StripFromColumns({0, 9, 9, 0});
    auto mask = GreyImage(4, 4, [](int x, int) { return x == 1 || x == 2 ? 255 : 0; });
    // The strip's own alpha of 9 is under the scan's threshold and would give no glyph. A width of
    // 2 can come only from the mask, so the merge must replace the old alpha before the scan runs.
    WObjectFont merged(glyphs.get(), mask.get(), "X", 0, 1);
    ASSERT_TRUE(merged.IsOk());
    EXPECT_EQ(merged.glyphWidth['X'], 2);
}

TEST(FontDraw, BlendedTextUsesTheFourthByteAsOpacity) {
    auto strip = StripFromColumns({0, 192, 192, 0}, RED);
    WObjectFont font(strip.get(), "A", 0, 1);
    ASSERT_TRUE(font.IsOk());
    auto rows = Drawn(4, 4, [&](platform::DeviceContext dc) {
        platform::FillRect(dc, 0, 0, 4, 4, ColourOf(BLUE));
        EXPECT_EQ(font.DrawBlended(dc, 1, 0, "A"), 1);
    });
    // red = (0 x 64 + 255 x 192) / 256, blue = (255 x 64 + 0 x 192) / 256.
    EXPECT_EQ(rows[0][1], platform::MakeColour(191, 0, 63));
    EXPECT_EQ(rows[0][0], ColourOf(BLUE));
    EXPECT_EQ(rows[0][3], ColourOf(BLUE));
    // A faint pixel (alpha 16, here the glyph's last row) is left alone.
    auto faint = StripFromColumns({0, 255, 255, 0}, RED);
    faint->pixels[(3 * 4 + 1) * 4 + 3] = 16;
    WObjectFont faintFont(faint.get(), "A", 0, 1);
    ASSERT_TRUE(faintFont.IsOk());
    auto f = Drawn(4, 4, [&](platform::DeviceContext dc) { faintFont.DrawBlended(dc, 0, 0, "A"); });
    EXPECT_EQ(f[3][0], MARKER);
    // Even alpha 255 leaves the background a weight of 1 in 256: red is 255 x 255 / 256 = 254, and
    // the marker's 9 / 256 comes to 0.
    EXPECT_EQ(f[3][1], platform::MakeColour(254, 0, 0));
}

TEST(FontDraw, AlphaModeAddsOrSubtractsTheGlyphColour) {
    auto strip = StripFromColumns({0, 255, 255, 0}, {0, 100, 200});
    WObjectFont font(strip.get(), "A", 1, 1);
    ASSERT_TRUE(font.IsOk());
    const platform::Colour base = platform::MakeColour(100, 100, 100);
    auto lighter = Drawn(6, 4, [&](platform::DeviceContext dc) {
        platform::FillRect(dc, 0, 0, 6, 4, base);
        // The last argument picks the direction, 0 to add and 1 to subtract. The glyph is red 200,
        // green 100, blue 0 on a base of 100: adding gives 300, held at 255, then 200 and 100;
        // subtracting gives -100, held at 0, then 0 and 100.
        font.Draw(dc, 0, 0, "A A", 0);
    });
    EXPECT_EQ(lighter[0][0], platform::MakeColour(255, 200, 100)) << "clamped to 255";
    EXPECT_EQ(lighter[0][2], base) << "spacing after the glyph";
    auto darker = Drawn(6, 4, [&](platform::DeviceContext dc) {
        platform::FillRect(dc, 0, 0, 6, 4, base);
        font.Draw(dc, 0, 0, "A", 1);
    });
    EXPECT_EQ(darker[0][0], platform::MakeColour(0, 0, 100)) << "clamped to 0";
}

TEST(FontDraw, BitmapModePosterisesAndDrawsWithRasterOperations) {
    struct Case {
        uint8_t v;
        int k, r;
        uint8_t expected;
    } cases[] = {{191, 0, 0, 255}, {151, 1, 0, 255}, {151, 0, 0, 127}, {190, 1, 1, 127}, {101, 0, 0, 127},
                 {100, 0, 1, 127}, {71, 2, 0, 63},   {46, 0, 0, 63},   {45, 0, 0, 31},   {26, 0, 0, 31},
                 {25, 0, 0, 15},   {13, 0, 0, 15},   {12, 0, 0, 7},    {8, 0, 0, 7},     {7, 0, 0, 3},
                 {4, 0, 0, 3},     {3, 0, 0, 1},     {2, 0, 0, 1},     {1, 0, 0, 0},     {0, 0, 0, 0}};
    // Results have the form 2^n - 1, and several cases sit on both sides of a step: 46 gives 63
    // but 45 gives 31. The other two arguments move the top step: 151 reaches 255 with k at 1 but
    // only 127 with k at 0, and with k and r both at 1 even 190 stays at 127.
    for (const Case& c : cases) EXPECT_EQ(PosterizeFontByte(c.v, c.k, c.r), c.expected) << int(c.v);

    // Odd widths keep their rows lined up in the font's bitmap too.
    auto strip = StripFromColumns({0, 255, 255, 0, 0}, {0, 255, 255});
    // Colour only where the glyph is, so a sheared row would show.
    for (int y = 0; y < 4; ++y)
        for (int x : {0, 3, 4}) std::memset(strip->pixels + (size_t(y) * 5 + size_t(x)) * 4, 0, 3);
    // The strip is 5 wide with black in columns 0, 3 and 4. A wrong row length would shift the
    // rows against each other and bring black into the pixels checked in row 3.
    WObjectFont font(strip.get(), "A", 0, 1, WOBJECT_FONT_BITMAP);
    ASSERT_TRUE(font.IsOk());
    EXPECT_EQ(font.strip, nullptr) << "only the bitmap is kept";
    auto ored = Drawn(4, 4, [&](platform::DeviceContext dc) {
        platform::FillRect(dc, 0, 0, 4, 4, ColourOf(BLUE));
        font.Draw(dc, 0, 0, "A", 0);
    });
    EXPECT_EQ(ored[3][0], platform::MakeColour(255, 255, 255)) << "yellow OR blue";
    EXPECT_EQ(ored[3][1], platform::MakeColour(255, 255, 255)) << "the last row is not sheared";
    EXPECT_EQ(ored[3][2], ColourOf(BLUE));
    auto darkened = Drawn(4, 4, [&](platform::DeviceContext dc) {
        platform::FillRect(dc, 0, 0, 4, 4, platform::MakeColour(200, 200, 200));
        font.Draw(dc, 0, 0, "A", 1);
    });
    // Where the yellow glyph's byte is 255, in red and green, the 200 drops to 0; where it is 0,
    // in blue, the 200 stays.
    EXPECT_EQ(darkened[3][1], platform::MakeColour(0, 0, 200)) << "bright glyph bytes darken the destination";
    EXPECT_EQ(font.DrawBlended(nullptr, 0, 0, "A"), 0) << "blending needs the alpha mode";
}

TEST(FontDraw, UnusableFontsAndFillRectColour) {
    auto strip = StripFromColumns({0, 255, 255, 0});
    EXPECT_EQ(WObjectFont(strip.get(), "A", 0, 1, 2).status, WOBJECT_FAILED);
    EXPECT_EQ(WObjectFont(strip.get(), nullptr, 0, 1).status, WOBJECT_FAILED);
    EXPECT_EQ(WObjectFont(nullptr, "A", 0, 1).status, WOBJECT_FAILED);
    // A failed font can still be asked for its sizes. Even the space answers 0, although its width
    // was given as 1.
    WObjectFont failed(nullptr, "A", 0, 1);
    EXPECT_EQ(failed.Height(), 0);
    EXPECT_EQ(failed.CharacterWidth(' '), 0);
    // The rectangle covers columns 1 to 2 and rows 1 to 3; row 4 and column 3 are just outside.
    auto rows = Drawn(5, 5, [&](platform::DeviceContext dc) { FillRectColour(dc, Rect(1, 1, 3, 4), 10, 20, 30); });
    EXPECT_EQ(rows[1][1], platform::MakeColour(10, 20, 30));
    EXPECT_EQ(rows[3][2], platform::MakeColour(10, 20, 30));
    EXPECT_EQ(rows[4][2], MARKER);
    EXPECT_EQ(rows[1][3], MARKER);
}

}  // namespace
