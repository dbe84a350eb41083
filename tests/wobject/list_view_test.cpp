// The image button's blend (its fourth byte is transparency) against the window font's
// (opacity), and the list view's order, captions and right-button scrolling.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "wobject/wobject_bitmap.h"
#include "wobject/wobject_font.h"
#include "wobject/wobject_frames.h"
#include "wobject/wobject_image_button.h"
#include "wobject/wobject_list_view.h"
#include "wobject_fixture.h"

namespace {

// Compares two opposite readings of a pixel's fourth byte, transparency in the image button and
// opacity in the font, then checks the list view that uses both. The button tests draw straight
// into a test window. The list tests go through ListSetup, which owns a parent window, a font and
// a view: entries are added, Paint forces a repaint and pixels are read back from the parent
// window. An entry there is a 10-row button with a 4-row caption, so entries start 14 rows apart.
const Bgr RED{0, 0, 255}, BLUE{255, 0, 0};

platform::Colour ButtonPixelOverBlue(uint8_t fourth) {
    TestWindow window(0, 0, 8, 8);
    window.Fill(ColourOf(BLUE));
    // release() gives the image up to the button, whereas the font below only borrows its strip
    // and the caller keeps it.
    WObjectImageButton button(SolidImage32(4, 4, RED, fourth).release(), nullptr, nullptr, nullptr);
    EXPECT_TRUE(button.IsOk());
    platform::DeviceContext dc = platform::GetWindowDC(window.window);
    button.Draw(dc, 2, 2);
    platform::ReleaseDC(window.window, dc);
    EXPECT_EQ(window.Pixel(0, 0), ColourOf(BLUE)) << "only the button's own area";
    return window.Pixel(3, 3);
}

platform::Colour FontPixelOverBlue(uint8_t fourth) {
    TestWindow window(0, 0, 8, 8);
    window.Fill(ColourOf(BLUE));
    auto strip = SolidImage32(4, 4, RED, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 1; x < 3; ++x) strip->pixels[(size_t(y) * 4 + size_t(x)) * 4 + 3] = fourth;
    WObjectFont font(strip.get(), "A", 0, 1);
    EXPECT_TRUE(font.IsOk());
    platform::DeviceContext dc = platform::GetWindowDC(window.window);
    font.DrawBlended(dc, 3, 3, "A");
    platform::ReleaseDC(window.window, dc);
    return window.Pixel(3, 3);
}

TEST(AlphaConventions, TheButtonsFourthByteIsTransparencyTheFontsIsOpacity) {
    EXPECT_EQ(ButtonPixelOverBlue(0), ColourOf(RED)) << "0 shows the button's picture";
    EXPECT_EQ(ButtonPixelOverBlue(255), platform::MakeColour(0, 0, 254)) << "255 shows the background";
    // The button weighs its own colour by 256 - 192 = 64: red is 255 x 64 / 256 = 63 and blue 255
    // x 192 / 256 = 191. The font swaps the two weights, giving 191 and 63 for the same byte.
    EXPECT_EQ(ButtonPixelOverBlue(192), platform::MakeColour(63, 0, 191));
    EXPECT_EQ(FontPixelOverBlue(255), platform::MakeColour(254, 0, 0)) << "255 shows the glyph";
    EXPECT_EQ(FontPixelOverBlue(192), platform::MakeColour(191, 0, 63));
}

TEST(ImageButton, StateImagesMustShareTheFirstImagesSize) {
    WObjectImageButton mixed(SolidImage32(4, 4, RED, 0).release(), SolidImage32(6, 4, RED, 0).release(), nullptr,
                             nullptr);
    EXPECT_EQ(mixed.status, WOBJECT_FAILED);
    WObjectImageButton none(nullptr, SolidImage32(4, 4, RED, 0).release(), nullptr, nullptr);
    EXPECT_EQ(none.status, WOBJECT_FAILED);
    // A 24-bit state image is taken as fully shown.
    WObjectImageButton converted(SolidImage24(4, 4, RED).release(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(converted.IsOk());
    EXPECT_EQ(converted.images[0]->format, PIXEL_ARGB8888);
}

TEST(ImageButton, AnOddWidthCapturesTheBackgroundRowByRow) {
    TestWindow window(0, 0, 9, 5);
    // A background that differs from pixel to pixel, seen through a fully transparent button.
    platform::DeviceContext dc = platform::GetWindowDC(window.window);
    // y x 3 is at most 12, below the step of 20 for x, so no two pixels share a value and a
    // capture shifted by even one pixel shows.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) platform::SetPixel(dc, x, y, platform::MakeColour(uint8_t(x * 20 + y * 3), 0, 0));
    WObjectImageButton button(SolidImage32(5, 3, {0, 0, 0}, 255).release(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(button.IsOk());
    button.Draw(dc, 2, 1);
    platform::ReleaseDC(window.window, dc);
    // Drawn at (2, 1), the button covers columns 2 to 6 and rows 1 to 3. The background keeps 255
    // of 256 parts, so the 43 at (2, 1) becomes 42.
    for (int y = 1; y < 4; ++y)
        for (int x = 2; x < 7; ++x)
            EXPECT_EQ(window.Pixel(x, y), platform::MakeColour(uint8_t((x * 20 + y * 3) * 255 / 256), 0, 0))
                << x << "," << y;
}

TEST(ImageButton, StatesPickTheirImagesAndOnlyAChangeRedraws) {
    WObjectImageButton button(SolidImage32(4, 4, RED, 0).release(), nullptr, SolidImage32(4, 4, BLUE, 0).release(),
                              nullptr);
    ASSERT_TRUE(button.IsOk());
    EXPECT_EQ(button.state, 0);
    EXPECT_EQ(button.SetState(1), 1);
    EXPECT_EQ(button.shownImage, 0) << "no image 1: image 0";
    EXPECT_EQ(button.SetState(3), 1);
    EXPECT_EQ(button.shownImage, 2) << "no image 3: image 2";
    // States run from 0 to 3. A refused state leaves the shown image as it was, so the Draw below
    // still shows image 2, the blue one.
    EXPECT_EQ(button.SetState(4), 0);
    EXPECT_EQ(button.SetState(-1), 0);
    TestWindow window(0, 0, 8, 8);
    platform::DeviceContext dc = platform::GetWindowDC(window.window);
    button.Draw(dc, 0, 0);
    EXPECT_EQ(window.Pixel(1, 1), ColourOf(BLUE));
    EXPECT_EQ(button.dirty, 0);
    button.SetState(0);
    EXPECT_EQ(button.dirty, 1);
    button.Draw(dc, 0, 0);
    platform::ReleaseDC(window.window, dc);
    EXPECT_EQ(window.Pixel(1, 1), ColourOf(RED));
}

// Three-pixel glyphs for a..z, four rows high, white.
std::unique_ptr<Image> CaptionStrip() {
    const int glyphs = 26;
    // A glyph takes 3 columns and the empty one after it, with one more empty column in front: 26
    // x 4 + 1 = 105. Glyph g starts at 1 + 4g, so 'b' starts at 5. The gaps keep neighbours from
    // merging in the scan.
    auto strip = SolidImage32(glyphs * 4 + 1, 4, {255, 255, 255}, 0);
    for (int g = 0; g < glyphs; ++g)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x)
                strip->pixels[(size_t(y) * size_t(strip->width) + size_t(1 + g * 4 + x)) * 4 + 3] = 255;
    return strip;
}

const Bgr A_COLOUR{0, 0, 200}, B_COLOUR{0, 200, 0}, C_COLOUR{200, 0, 0}, GREY{60, 60, 60};

struct ListSetup {
    ListSetup() : window(0, 0, 60, 80) {
        // The strip is a temporary that is gone after this statement, so the font must hold its
        // own copy of it.
        font = std::make_unique<WObjectFont>(CaptionStrip().get(), "abcdefghijklmnopqrstuvwxyz", 1, 2);
        view = std::make_unique<WObjectListView>(0, 0, window.window, WObjectRect{0, 0, 40, 60}, font.get());
    }
    void Add(const char* caption, Bgr colour) {
        // ASSERT_NE returns from Add only; the calling test goes on even when the entry was
        // refused.
        ASSERT_NE(view->AddEntry(SolidImage32(10, 10, colour, 0).release(), nullptr, nullptr, nullptr, caption, 0),
                  nullptr);
    }
    void Paint() {
        // Invalidating marks the view for painting and UpdateWindow paints it right away, so the
        // caller can read pixels without pumping messages.
        platform::InvalidateWindow(view->window);
        platform::UpdateWindow(view->window);
    }
    platform::Colour At(int x, int y) const { return window.Pixel(x, y); }
    // A grey tiled background and the entries b, a, c, added in that order.
    void FillWithThree() {
        auto background = SolidImage24(8, 8, GREY);
        view->SetBackground(new WObjectBitmap(background.get()));
        // Added out of caption order, so that a view that merely kept the order of adding would
        // fail the tests.
        Add("b", B_COLOUR);
        Add("a", A_COLOUR);
        Add("c", C_COLOUR);
        Paint();
    }

    // Members are destroyed in reverse order, so the view goes before the font and the parent
    // window it was given. Keep this order.
    TestWindow window;
    std::unique_ptr<WObjectFont> font;
    std::unique_ptr<WObjectListView> view;
};

TEST(ListView, WithoutABackgroundNothingIsPainted) {
    ListSetup s;
    ASSERT_TRUE(s.view->IsOk());
    s.window.Fill(platform::MakeColour(1, 2, 3));
    s.Add("a", A_COLOUR);
    s.Paint();
    EXPECT_EQ(s.At(20, 5), platform::MakeColour(1, 2, 3));
}

// Each kind of skin is painted over the whole view as that kind draws itself, and a new
// background takes the place of the one before (the view starts with a bitmap).
TEST(ListView, EveryKindOfBackgroundIsPaintedInPlaceOfTheOneBefore) {
    const Bgr EDGE{0, 0, 255}, FAR_EDGE{255, 0, 0}, BODY{0, 200, 200};
    auto edge = SolidImage24(4, 4, EDGE), farEdge = SolidImage24(4, 4, FAR_EDGE), body = SolidImage24(4, 4, BODY);
    struct Probe {
        int x, y;
        Bgr colour;
    };
    struct Case {
        const char* kind;
        std::function<void(WObjectListView&)> set;
        std::vector<Probe> probes;
    };
    Image *e = edge.get(), *f = farEdge.get(), *b = body.get();
    // The view is 40 x 60 and the pieces 4 x 4, so the far pieces lie in columns 36 to 39 or rows
    // 56 to 59, where 38 and 58 probe. There the four-piece frame shows its body, having no far
    // edges, and the nine-piece frame its right edge and last corner.
    const Case cases[] = {
        {"bitmap", [&](WObjectListView& v) { v.SetBackground(new WObjectBitmap(b)); }, {{1, 1, BODY}, {38, 58, BODY}}},
        {"four-piece frame",
         [&](WObjectListView& v) { v.SetBackground(new WObjectFrame4(e, f, f, b)); },
         {{1, 1, EDGE}, {20, 1, FAR_EDGE}, {1, 30, FAR_EDGE}, {38, 58, BODY}}},
        {"nine-piece frame",
         [&](WObjectListView& v) { v.SetBackground(new WObjectFrame9(e, e, e, e, f, e, e, f, b)); },
         {{1, 1, EDGE}, {20, 30, BODY}, {38, 30, FAR_EDGE}, {38, 58, FAR_EDGE}}},
        {"vertical strip",
         [&](WObjectListView& v) { v.SetBackground(new WObjectStripV(e, b, f)); },
         {{20, 1, EDGE}, {20, 30, BODY}, {20, 58, FAR_EDGE}}},
        {"horizontal strip",
         [&](WObjectListView& v) { v.SetBackground(new WObjectStripH(e, b, f)); },
         {{1, 30, EDGE}, {20, 30, BODY}, {38, 30, FAR_EDGE}}},
    };
    for (const Case& c : cases) {
        ListSetup s;
        auto grey = SolidImage24(8, 8, GREY);
        // Grey is in none of the probes, so any of it left over from this first background fails
        // the case.
        s.view->SetBackground(new WObjectBitmap(grey.get()));
        c.set(*s.view);
        s.Paint();
        for (const Probe& p : c.probes)
            EXPECT_EQ(s.At(p.x, p.y), ColourOf(p.colour)) << c.kind << " at " << p.x << "," << p.y;
        // A null skin leaves no background: nothing is painted.
        s.window.Fill(platform::MakeColour(1, 2, 3));
        // A plain nullptr carries no skin type, so the cast names one.
        s.view->SetBackground(static_cast<WObjectStripH*>(nullptr));
        s.Paint();
        EXPECT_EQ(s.At(20, 30), platform::MakeColour(1, 2, 3)) << c.kind;
    }
}

TEST(ListView, EntriesArePaintedInCaptionOrderWithTheirCaptionsBelow) {
    ListSetup s;
    s.FillWithThree();
    // Each entry: a 10 x 10 button centred at x 15 .. 24, then 4 rows of caption.
    EXPECT_EQ(s.At(20, 5), ColourOf(A_COLOUR));
    EXPECT_EQ(s.At(20, 19), ColourOf(B_COLOUR));
    EXPECT_EQ(s.At(20, 33), ColourOf(C_COLOUR));
    EXPECT_EQ(s.At(2, 2), ColourOf(GREY)) << "the background fills the view";
    // The caption "a" (3 pixels + 1 spacing) is centred below its button: x 18 .. 20.
    EXPECT_EQ(s.At(19, 11), platform::MakeColour(254, 254, 254));
    EXPECT_EQ(s.At(16, 11), ColourOf(GREY));
    EXPECT_EQ(s.At(45, 5), platform::Colour(0)) << "outside the view";
    // Removing by caption takes every such entry.
    s.Add("b", C_COLOUR);
    // Two entries are called b at this point and both go, so c moves from row 28 to row 14 and 2
    // of the 4 entries remain.
    s.view->RemoveEntries("b");
    s.Paint();
    EXPECT_EQ(s.At(20, 19), ColourOf(C_COLOUR)) << "c moved up";
    EXPECT_EQ(s.view->entries.count, 2);
    // A missing caption counts as "" and sorts first.
    s.Add(nullptr, B_COLOUR);
    s.Paint();
    EXPECT_EQ(s.At(20, 5), ColourOf(B_COLOUR));
    EXPECT_EQ(s.view->FirstInOrder()->caption, "");
    s.view->RemoveEntryAt(0);
    EXPECT_EQ(s.view->entries.count, 2);
}

TEST(ListView, ANewEntryGoesBeforeEntriesWithAnEqualCaption) {
    ListSetup s;
    s.FillWithThree();
    const Bgr OTHER{0, 200, 200}, THIRD{200, 200, 0};
    s.Add("b", OTHER);
    s.Paint();
    // a, then the newer b, then the older b, then c.
    EXPECT_EQ(s.At(20, 5), ColourOf(A_COLOUR));
    EXPECT_EQ(s.At(20, 19), ColourOf(OTHER)) << "the new b before the old one";
    EXPECT_EQ(s.At(20, 33), ColourOf(B_COLOUR));
    // Four entries take 56 of the view's 60 rows, the last button being at rows 42 to 51.
    EXPECT_EQ(s.At(20, 47), ColourOf(C_COLOUR));
    // The same at the head of the order.
    s.Add("a", THIRD);
    s.Paint();
    EXPECT_EQ(s.At(20, 5), ColourOf(THIRD)) << "the new a first";
    EXPECT_EQ(s.At(20, 19), ColourOf(A_COLOUR));
    std::vector<std::string> order;
    for (const WObjectImageButton* e = s.view->FirstInOrder(); e; e = e->nextInOrder) order.push_back(e->caption);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "a", "b", "b", "c"}));
}

TEST(ListView, DraggingWithTheRightButtonScrollsNeverBelowZero) {
    ListSetup s;
    s.FillWithThree();
    Mouse(platform::WM_RBUTTONDOWN, 20, 50);
    Mouse(platform::WM_MOUSEMOVE, 20, 40);  // up by 10: the list moves up by 10
    EXPECT_EQ(s.view->scrollY, 10);
    EXPECT_EQ(s.At(20, 5), ColourOf(B_COLOUR)) << "b's button now at rows 4 .. 13";
    Mouse(platform::WM_MOUSEMOVE, 25, 40);  // right by 5: would go below zero
    EXPECT_EQ(s.view->scrollX, 0);
    // A move counts from the previous pointer position, not from the press. The step to 25 was
    // lost to the limit at 0, so coming back to 20, the column of the press, scrolls by 5.
    Mouse(platform::WM_MOUSEMOVE, 20, 40);  // left by 5
    EXPECT_EQ(s.view->scrollX, 5);
    EXPECT_EQ(s.At(11, 5), ColourOf(B_COLOUR)) << "moved left by 5";
    // 10 - 60 would be -50, so the scroll stops at 0. Row 100 is below the 60-row view, yet the
    // drag still follows the pointer. scrollX stays 5, leaving the button at columns 10 to 19.
    Mouse(platform::WM_MOUSEMOVE, 20, 100);  // far down: back to the top, not below
    EXPECT_EQ(s.view->scrollY, 0);
    EXPECT_EQ(s.At(15, 5), ColourOf(A_COLOUR));
    Mouse(platform::WM_RBUTTONUP, 20, 100);
    // Up by 90, which would scroll to 90 had the release not ended the drag.
    Mouse(platform::WM_MOUSEMOVE, 20, 10);
    EXPECT_EQ(s.view->scrollY, 0) << "the drag ended";
    // The left button does nothing.
    Mouse(platform::WM_LBUTTONDOWN, 20, 10);
    Mouse(platform::WM_MOUSEMOVE, 20, 0);
    EXPECT_EQ(s.view->scrollY, 0);
    Mouse(platform::WM_LBUTTONUP, 20, 0);
}

TEST(ListView, ItNeedsAParentAndAFontAndTheWindowGoesWithIt) {
    TestWindow window(0, 0, 10, 10);
    EXPECT_EQ(WObjectListView(0, 0, nullptr, WObjectRect{0, 0, 5, 5}, nullptr).status, WOBJECT_FAILED);
    auto strip = CaptionStrip();
    WObjectFont font(strip.get(), "a", 0, 1);
    // The parent is valid here, so the missing font alone causes the refusal.
    EXPECT_EQ(WObjectListView(0, 0, window.window, WObjectRect{0, 0, 5, 5}, nullptr).status, WOBJECT_FAILED);
    auto* view = new WObjectListView(0, 0, window.window, WObjectRect{0, 0, 5, 5}, &font);
    ASSERT_TRUE(view->IsOk());
    EXPECT_GE(platform::GetWindowId(view->window), 63000);
    // The handle is copied first because the view's field can't be read after the delete.
    platform::Window handle = view->window;
    delete view;
    EXPECT_FALSE(platform::IsWindow(handle));
}

}  // namespace
