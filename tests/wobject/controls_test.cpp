// Icon buttons, popups and the vertical scroller, driven by mouse events at screen points
// and by the driven clock, and checked by what their windows show.
#include <vector>

#include "common/fake_clock.h"
#include "platform/cursor.h"
#include "wobject/wobject_icon.h"
#include "wobject/wobject_popup.h"
#include "wobject/wobject_scroll.h"
#include "wobject_fixture.h"

namespace {

using platform::WM_LBUTTONDOWN;
using platform::WM_LBUTTONUP;
using platform::WM_MOUSEMOVE;

const Bgr NORMAL{0, 0, 200}, HOT{0, 200, 0}, PRESSED{200, 0, 0}, DISABLED{90, 90, 90};
constexpr uint32_t COMMAND = platform::WM_USER + 40;

struct IconImages {
    std::unique_ptr<Image> normal = SolidImage24(20, 20, NORMAL);
    std::unique_ptr<Image> hot = SolidImage24(20, 20, HOT);
    std::unique_ptr<Image> pressed = SolidImage24(20, 20, PRESSED);
    std::unique_ptr<Image> disabled = SolidImage24(20, 20, DISABLED);
};

// An icon at (10, 10) - (30, 30) in a window at screen (200, 200).
struct IconSetup {
    IconSetup() : window(200, 200, 100, 100) {
        icon = std::make_unique<WObjectIcon>(images.normal.get(), images.hot.get(), images.pressed.get(),
                                             images.disabled.get(), window.window, window.window, COMMAND,
                                             WObjectRect{10, 10, 30, 30}, nullptr);
        PumpMessages();
        window.ClearReceived();
    }
    std::vector<intptr_t> Notices() const {
        std::vector<intptr_t> out;
        for (auto [w, l] : window.Received(COMMAND)) {
            EXPECT_EQ(w, reinterpret_cast<uintptr_t>(icon.get()));
            out.push_back(l);
        }
        return out;
    }
    platform::Colour Shown() const { return window.Pixel(15, 15); }

    IconImages images;
    TestWindow window;
    std::unique_ptr<WObjectIcon> icon;
};

TEST(Icon, PressAndReleaseInsideGiveOneThenTwo) {
    IconSetup s;
    ASSERT_TRUE(s.icon->IsOk());
    EXPECT_EQ(s.icon->text, "Ready");
    EXPECT_EQ(s.Shown(), ColourOf(NORMAL));
    Mouse(WM_MOUSEMOVE, 215, 215);
    EXPECT_EQ(s.Shown(), ColourOf(HOT));
    EXPECT_EQ(platform::GetCapture(), s.icon->window);
    Mouse(WM_LBUTTONDOWN, 215, 215);
    EXPECT_EQ(s.Shown(), ColourOf(PRESSED));
    Mouse(WM_LBUTTONUP, 216, 216);
    EXPECT_EQ(s.Shown(), ColourOf(HOT));
    EXPECT_EQ(s.Notices(), (std::vector<intptr_t>{1, 2}));
    EXPECT_EQ(platform::GetCapture(), s.icon->window) << "the capture is kept over the icon";
    Mouse(WM_MOUSEMOVE, 260, 260);
    EXPECT_EQ(s.Shown(), ColourOf(NORMAL));
    EXPECT_EQ(platform::GetCapture(), nullptr);
    EXPECT_EQ(s.Notices(), (std::vector<intptr_t>{1, 2})) << "leaving after a click tells nothing";
}

TEST(Icon, ReleasingOutsideGivesOneThenZero) {
    IconSetup s;
    Mouse(WM_MOUSEMOVE, 215, 215);
    Mouse(WM_LBUTTONDOWN, 215, 215);
    Mouse(WM_LBUTTONUP, 280, 280);
    EXPECT_EQ(s.Notices(), (std::vector<intptr_t>{1, 0}));
    EXPECT_EQ(s.Shown(), ColourOf(NORMAL));
    EXPECT_EQ(platform::GetCapture(), nullptr);
}

TEST(Icon, ADisabledIconStaysInStateZero) {
    IconSetup s;
    s.icon->SetEnabled(0);
    EXPECT_EQ(s.Shown(), ColourOf(DISABLED));
    Mouse(WM_MOUSEMOVE, 215, 215);
    Mouse(WM_LBUTTONDOWN, 215, 215);
    EXPECT_EQ(s.icon->state, ICON_DISABLED);
    Mouse(WM_LBUTTONUP, 215, 215);
    EXPECT_EQ(s.icon->state, ICON_DISABLED);
    EXPECT_EQ(s.Shown(), ColourOf(DISABLED));
    EXPECT_TRUE(s.Notices().empty());
    // Enabling under a held capture makes it hot.
    s.icon->SetEnabled(1);
    EXPECT_EQ(s.Shown(), ColourOf(HOT));
}

TEST(Icon, MissingStateImagesFallBackAndTheWindowGoesWithTheObject) {
    TestWindow window(0, 0, 40, 40);
    auto normal = SolidImage24(8, 8, NORMAL);
    auto hot = SolidImage24(8, 8, HOT);
    auto* icon = new WObjectIcon(normal.get(), hot.get(), nullptr, nullptr, window.window, window.window, COMMAND,
                                 WObjectRect{0, 0, 8, 8}, "Go");
    ASSERT_TRUE(icon->IsOk());
    EXPECT_EQ(icon->text, "Go");
    icon->SetState(ICON_PRESSED);
    EXPECT_EQ(window.Pixel(2, 2), ColourOf(HOT)) << "pressed without its image shows hot";
    icon->SetState(ICON_DISABLED);
    EXPECT_EQ(window.Pixel(2, 2), ColourOf(NORMAL)) << "disabled without its image shows normal";
    platform::Window handle = icon->window;
    delete icon;
    EXPECT_FALSE(platform::IsWindow(handle)) << "no window is left pointing at a freed icon";
    EXPECT_EQ(WObjectIcon(nullptr, hot.get(), nullptr, nullptr, window.window, window.window, COMMAND,
                          WObjectRect{0, 0, 8, 8}, nullptr)
                  .status,
              WOBJECT_FAILED);
    EXPECT_EQ(WObjectIcon(normal.get(), nullptr, nullptr, nullptr, window.window, window.window, 0,
                          WObjectRect{0, 0, 8, 8}, nullptr)
                  .status,
              WOBJECT_FAILED);
}

// The pointer over an icon takes the icon's shape when it has one and the default arrow
// when it has none; over its bare parent it is the arrow again.
TEST(Icon, ThePointerTakesTheIconsShapeOrTheDefault) {
    TestWindow window(300, 300, 60, 20);
    auto normal = SolidImage24(8, 8, NORMAL);
    WObjectIcon hand(normal.get(), nullptr, nullptr, nullptr, window.window, window.window, COMMAND,
                     WObjectRect{0, 0, 8, 8}, nullptr);
    WObjectIcon plain(normal.get(), nullptr, nullptr, nullptr, window.window, window.window, COMMAND,
                      WObjectRect{20, 0, 8, 8}, nullptr);
    ASSERT_TRUE(hand.IsOk() && plain.IsOk());
    const platform::Cursor HAND = platform::LoadSystemCursor(platform::SystemCursor::HAND);
    const platform::Cursor ARROW = platform::LoadSystemCursor(platform::SystemCursor::ARROW);
    hand.cursor = HAND;
    struct Step {
        int x;
        const char* over;
        platform::Cursor shown;
    };
    const Step steps[] = {{303, "the hand icon", HAND},
                          {323, "the plain icon", ARROW},
                          {304, "the hand icon", HAND},
                          {340, "the parent", ARROW},
                          {305, "the hand icon", HAND}};
    for (const Step& step : steps) {
        Mouse(WM_MOUSEMOVE, step.x, 303);
        EXPECT_EQ(platform::GetCursor(), step.shown) << step.over;
        // Leave any capture the icon took so the next window under the pointer is asked.
        hand.DropCapture();
        plain.DropCapture();
    }
    platform::SetCursor(nullptr);
    EXPECT_EQ(platform::GetCursor(), ARROW) << "null is the default";
}

// A vertical popup in a two-pixel red and blue strip, with 20 x 10 icons.
struct PopupSetup {
    PopupSetup() {
        strip = std::make_unique<WObjectStripV>(top.get(), nullptr, bottom.get());
        popup = std::make_unique<WObjectPopup>(strip.get());
        cascadeStrip = std::make_unique<WObjectStripV>(top.get(), nullptr, bottom.get());
        cascade = std::make_unique<WObjectPopup>(cascadeStrip.get());
    }
    std::unique_ptr<Image> top = SolidImage24(20, 2, {0, 0, 255});
    std::unique_ptr<Image> bottom = SolidImage24(20, 2, {255, 0, 0});
    std::unique_ptr<Image> item = SolidImage24(20, 10, NORMAL);
    std::unique_ptr<Image> itemHot = SolidImage24(20, 10, HOT);
    std::unique_ptr<WObjectStripV> strip, cascadeStrip;
    std::unique_ptr<WObjectPopup> popup, cascade;
};

TEST(Popup, StacksIconsInsideItsFrameAndClosesWhenItLosesActivation) {
    PopupSetup s;
    ASSERT_TRUE(s.popup->IsOk());
    EXPECT_EQ(s.popup->AddIcon(s.item.get(), s.itemHot.get(), nullptr, nullptr, nullptr, "one"), 1);
    EXPECT_EQ(s.popup->AddIcon(s.item.get(), s.itemHot.get(), nullptr, nullptr, 7, 8, nullptr, "two"), 2);
    EXPECT_EQ(s.popup->IconAt(1)->command, 1125u);
    EXPECT_EQ(s.popup->IconAt(2)->command, 1126u);
    EXPECT_FALSE(platform::IsWindowVisible(s.popup->window));
    s.popup->ShowAt(50, 60);
    int x, y, w, h;
    platform::GetWindowRect(s.popup->window, &x, &y, &w, &h);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 2 + 20 + 2);
    platform::Bitmap shown = platform::GetWindowSurface(s.popup->window);
    EXPECT_EQ(platform::GetBitmapPixel(shown, 5, 0), platform::MakeColour(255, 0, 0)) << "frame top";
    EXPECT_EQ(platform::GetBitmapPixel(shown, 5, 2), ColourOf(NORMAL)) << "first icon below the top inset";
    EXPECT_EQ(platform::GetBitmapPixel(shown, 5, 21), ColourOf(NORMAL)) << "second icon";
    EXPECT_EQ(platform::GetBitmapPixel(shown, 5, 23), platform::MakeColour(0, 0, 255)) << "frame bottom";
    EXPECT_EQ(platform::GetActiveWindow(), s.popup->window);
    // A click anywhere else takes the activation away.
    TestWindow elsewhere(400, 400, 50, 50);
    Mouse(WM_LBUTTONDOWN, 410, 410);
    Mouse(WM_LBUTTONUP, 410, 410);
    EXPECT_FALSE(platform::IsWindowVisible(s.popup->window));
    // So does the program losing the desktop's focus.
    s.popup->ShowAt(50, 60);
    ASSERT_TRUE(platform::IsWindowVisible(s.popup->window));
    platform::DeactivateApplication();
    EXPECT_FALSE(platform::IsWindowVisible(s.popup->window));
}

TEST(Popup, AnIconOpensItsCascadeWhileHoveredAndTheMenuClosesTogether) {
    PopupSetup s;
    ASSERT_EQ(s.cascade->AddIcon(s.item.get(), nullptr, nullptr, nullptr, nullptr, "inner"), 1);
    ASSERT_EQ(s.popup->AddIcon(s.item.get(), s.itemHot.get(), nullptr, nullptr, s.cascade.get(), "outer"), 1);
    ASSERT_EQ(s.popup->AddIcon(s.item.get(), s.itemHot.get(), nullptr, nullptr, nullptr, "plain"), 2);
    s.popup->ShowAt(100, 100);
    // Onto the first icon (at 100, 102): the cascade opens at its right edge and top.
    Mouse(WM_MOUSEMOVE, 105, 105);
    ASSERT_TRUE(platform::IsWindowVisible(s.cascade->window));
    int x, y;
    platform::GetWindowRect(s.cascade->window, &x, &y, nullptr, nullptr);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 102);
    EXPECT_EQ(s.cascade->openedFrom, s.popup.get());
    EXPECT_TRUE(platform::IsWindowVisible(s.popup->window)) << "activation moved inside the menu";
    EXPECT_EQ(platform::GetBitmapPixel(platform::GetWindowSurface(s.popup->window), 5, 5), ColourOf(HOT));
    // Down to the second icon: the cascade goes, the cursor is not in it.
    Mouse(WM_MOUSEMOVE, 105, 115);
    EXPECT_FALSE(platform::IsWindowVisible(s.cascade->window));
    // Back, then across into the cascade (within 3 pixels of it counts): it stays.
    Mouse(WM_MOUSEMOVE, 105, 105);
    ASSERT_TRUE(platform::IsWindowVisible(s.cascade->window));
    Mouse(WM_MOUSEMOVE, 118, 105);
    Mouse(WM_MOUSEMOVE, 121, 105);
    EXPECT_TRUE(platform::IsWindowVisible(s.cascade->window));
    // A click outside closes the cascade and the popup it was opened from.
    TestWindow elsewhere(400, 400, 50, 50);
    Mouse(WM_LBUTTONDOWN, 410, 410);
    EXPECT_FALSE(platform::IsWindowVisible(s.cascade->window));
    EXPECT_FALSE(platform::IsWindowVisible(s.popup->window));
    EXPECT_EQ(s.cascade->openedFrom, nullptr);
}

TEST(Popup, TheOpeningIconIsResetOnCloseAndForgottenWhenRemoved) {
    PopupSetup s;
    ASSERT_EQ(s.cascade->AddIcon(s.item.get(), nullptr, nullptr, nullptr, nullptr, "inner"), 1);
    TestWindow window(300, 300, 60, 60);
    auto normal = SolidImage24(10, 10, NORMAL);
    auto* opener = new WObjectIcon(normal.get(), nullptr, nullptr, nullptr, window.window, window.window, COMMAND,
                                   WObjectRect{0, 0, 10, 10}, nullptr);
    opener->SetState(ICON_HOT);
    s.cascade->ShowAt(10, 10, opener);
    s.cascade->Close();
    EXPECT_EQ(opener->state, ICON_NORMAL);
    EXPECT_EQ(s.cascade->openedBy, nullptr);
    s.cascade->ShowAt(10, 10, opener);
    delete opener;
    EXPECT_EQ(s.cascade->openedBy, nullptr) << "a removed icon is not left remembered";
    s.cascade->Close();
    // Removing an item takes its icon and window.
    platform::Window inner = s.cascade->IconAt(1)->window;
    s.cascade->RemoveIcon(1);
    EXPECT_EQ(s.cascade->IconAt(1), nullptr);
    EXPECT_FALSE(platform::IsWindow(inner));
    platform::Window popupWindow = s.cascade->window;
    s.cascade.reset();
    EXPECT_FALSE(platform::IsWindow(popupWindow)) << "the popup's window goes with it";
}

// A vertical popup is as wide as its first icon, whatever the width of the icons after it.
TEST(Popup, TheFirstIconSetsTheWidthOfAVerticalPopup) {
    struct Case {
        int first, second;
    } const cases[] = {{20, 30}, {30, 20}, {20, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        auto top = SolidImage24(20, 2, {0, 0, 255}), bottom = SolidImage24(20, 2, {255, 0, 0});
        WObjectStripV strip(top.get(), nullptr, bottom.get());
        WObjectPopup popup(&strip);
        auto first = SolidImage24(c.first, 10, NORMAL), second = SolidImage24(c.second, 10, HOT);
        popup.AddIcon(first.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
        popup.AddIcon(second.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
        popup.ShowAt(0, 300);
        int w, h;
        platform::GetWindowRect(popup.window, nullptr, nullptr, &w, &h);
        EXPECT_EQ(w, c.first);
        EXPECT_EQ(h, 2 + 20 + 2);
        popup.Close();
    }
}

TEST(Popup, AHorizontalStripLaysIconsSideBySide) {
    auto left = SolidImage24(3, 10, {0, 0, 255}), right = SolidImage24(2, 10, {255, 0, 0});
    WObjectStripH strip(left.get(), nullptr, right.get());
    WObjectPopup popup(&strip);
    auto item = SolidImage24(12, 10, NORMAL);
    popup.AddIcon(item.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
    popup.AddIcon(item.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
    popup.ShowAt(0, 300);
    int w, h;
    platform::GetWindowRect(popup.window, nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 3 + 24 + 2);
    EXPECT_EQ(h, 10);
    int ix;
    platform::GetWindowRect(popup.IconAt(2)->window, &ix, nullptr, nullptr, nullptr);
    EXPECT_EQ(ix, 3 + 12);
    popup.Hide();
    EXPECT_TRUE(platform::IsWindowVisible(popup.window)) << "only vertical popups hide";
}

// A scroller in a window at the screen's top-left: 20 wide, 100 high; 10-pixel buttons,
// so the track runs from y 10 to 90.
struct ScrollSetup {
    explicit ScrollSetup(int32_t minimum = 0, int32_t maximum = 100, int32_t page = 50) : window(0, 0, 40, 120) {
        WObjectButtonImages up, down;
        up.images[0] = upImage.get();
        up.width = 20;
        up.height = 10;
        down.images[0] = downImage.get();
        down.width = 20;
        down.height = 10;
        WObjectStripV* thumbs[4] = {new WObjectStripV(thumbEnd.get(), thumbMiddle.get(), thumbEnd.get()), nullptr,
                                    nullptr, nullptr};
        scroll = std::make_unique<WObjectScrollV>(up, down, thumbs, track.get(), window.window,
                                                  WObjectRect{0, 0, 20, 100}, minimum, maximum, page, 1);
        PumpMessages();
    }
    // Rows of the track showing the thumb.
    std::vector<int> ThumbRows(int from = 10, int to = 90) const {
        std::vector<int> rows;
        for (int y = from; y < to; ++y) {
            platform::Colour c = window.Pixel(5, y);
            if (c == ColourOf(THUMB_END) || c == ColourOf(THUMB_MIDDLE)) rows.push_back(y);
        }
        return rows;
    }

    static constexpr Bgr THUMB_END{255, 255, 255}, THUMB_MIDDLE{150, 150, 150}, TRACK{30, 30, 30};
    std::unique_ptr<Image> upImage = SolidImage24(20, 10, {0, 0, 200});
    std::unique_ptr<Image> downImage = SolidImage24(20, 10, {0, 200, 0});
    std::unique_ptr<Image> thumbEnd = SolidImage24(20, 1, THUMB_END);
    std::unique_ptr<Image> thumbMiddle = SolidImage24(20, 1, THUMB_MIDDLE);
    std::unique_ptr<Image> track = SolidImage24(20, 4, TRACK);
    TestWindow window;
    std::unique_ptr<WObjectScrollV> scroll;
};

TEST(Scroller, TheThumbFollowsTheRatioOfPageToRange) {
    struct Case {
        int32_t minimum, maximum, page, length;
    } cases[] = {
        {0, 100, 50, 40},
        {0, 100, 25, 20},
        {0, 100, 100, 80},
        {0, 100, 400, 80},
        // A range turned round or a negative page gives no thumb rather than a negative one.
        {0, -10, 5, 0},
        {0, 100, -20, 0},
    };
    for (const Case& c : cases) {
        ScrollSetup s(c.minimum, c.maximum, c.page);
        ASSERT_TRUE(s.scroll->IsOk());
        EXPECT_EQ(s.scroll->trackLength, 80);
        EXPECT_EQ(s.scroll->thumbLength, c.length) << c.minimum << ".." << c.maximum << " page " << c.page;
        std::vector<int> rows = s.ThumbRows();
        EXPECT_EQ(int(rows.size()), c.length);
        if (!rows.empty()) {
            EXPECT_EQ(rows.front(), 10);
            EXPECT_EQ(s.window.Pixel(5, 10), ColourOf(ScrollSetup::THUMB_END));
        }
        if (c.length < 80) {
            EXPECT_EQ(s.window.Pixel(5, 89), ColourOf(ScrollSetup::TRACK));
        }
    }
}

TEST(Scroller, HoldingTheDownButtonStepsPausesAndRepeatsUntilTheEnd) {
    FakeClock clock;
    ScrollSetup s;
    ASSERT_EQ(s.scroll->thumbLength, 40);
    Mouse(WM_MOUSEMOVE, 5, 95);
    Mouse(WM_LBUTTONDOWN, 5, 95);
    EXPECT_EQ(s.scroll->thumbPosition, 1) << "one step at once";
    EXPECT_EQ(s.ThumbRows().front(), 11);
    for (int i = 0; i < 10; ++i) {
        clock.AdvanceMs(10);
        PumpMessages();
    }
    EXPECT_EQ(s.scroll->thumbPosition, 1) << "a pause of about 100 ms";
    clock.AdvanceMs(10);
    PumpMessages();
    EXPECT_EQ(s.scroll->thumbPosition, 2);
    clock.AdvanceMs(5);
    PumpMessages();
    EXPECT_EQ(s.scroll->thumbPosition, 2) << "not before the next 10 ms";
    clock.AdvanceMs(5);
    PumpMessages();
    EXPECT_EQ(s.scroll->thumbPosition, 3);
    for (int i = 0; i < 60; ++i) {
        clock.AdvanceMs(10);
        PumpMessages();
    }
    EXPECT_EQ(s.scroll->thumbPosition, 40) << "at the track's end";
    EXPECT_EQ(s.scroll->timerRunning, 0) << "the timer stopped there";
    std::vector<int> rows = s.ThumbRows();
    EXPECT_EQ(rows.front(), 50);
    EXPECT_EQ(rows.back(), 89);
    Mouse(WM_LBUTTONUP, 5, 95);
    // Holding the up button goes back, and releasing stops it.
    Mouse(WM_MOUSEMOVE, 5, 5);
    Mouse(WM_LBUTTONDOWN, 5, 5);
    for (int i = 0; i < 15; ++i) {
        clock.AdvanceMs(10);
        PumpMessages();
    }
    EXPECT_EQ(s.scroll->thumbPosition, 40 - 1 - 5);
    Mouse(WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(s.scroll->timerRunning, 0);
    clock.AdvanceMs(100);
    PumpMessages();
    EXPECT_EQ(s.scroll->thumbPosition, 34);
}

TEST(Scroller, TrackClicksMoveAPageAndTheThumbDrags) {
    ScrollSetup s(0, 200, 50);
    ASSERT_EQ(s.scroll->thumbLength, 20);
    Mouse(WM_LBUTTONDOWN, 5, 60);
    Mouse(WM_LBUTTONUP, 5, 60);
    EXPECT_EQ(s.scroll->thumbPosition, 50) << "a page below the thumb";
    Mouse(WM_LBUTTONDOWN, 5, 85);
    Mouse(WM_LBUTTONUP, 5, 85);
    EXPECT_EQ(s.scroll->thumbPosition, 60) << "clamped at the end";
    Mouse(WM_LBUTTONDOWN, 5, 20);
    Mouse(WM_LBUTTONUP, 5, 20);
    EXPECT_EQ(s.scroll->thumbPosition, 10) << "a page above";
    // Drag the thumb (rows 20 to 39) by 15 pixels.
    Mouse(WM_LBUTTONDOWN, 5, 25);
    Mouse(WM_MOUSEMOVE, 5, 40);
    EXPECT_EQ(s.scroll->thumbPosition, 25);
    EXPECT_EQ(s.ThumbRows().front(), 35);
    Mouse(WM_LBUTTONUP, 5, 40);
    Mouse(WM_MOUSEMOVE, 5, 70);
    EXPECT_EQ(s.scroll->thumbPosition, 25) << "the drag ended with the button";
    // A range update keeps the position within the track.
    s.scroll->SetRange(0, 100, 100, 1);
    EXPECT_EQ(s.scroll->thumbLength, 80);
    EXPECT_EQ(s.scroll->thumbPosition, 0);
}

// A click in the track counts by where it lands against the thumb: the row just above
// it is above, its first and last rows are on it, the row just below it is below.
TEST(Scroller, TheRowsNextToTheThumbCountAsAboveAndBelow) {
    struct Case {
        int y;
        int hit;           // 1 above, 0 on, 2 below
        int32_t position;  // after the click
    } const cases[] = {
        {39, 1, 0},   // a page up from 30, clamped at the top
        {40, 0, 30},  // the thumb's first row
        {59, 0, 30},  // its last row
        {60, 2, 60},  // a page down, clamped at the end
        {89, 2, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.y);
        ScrollSetup s(0, 200, 50);
        ASSERT_EQ(s.scroll->thumbLength, 20);
        s.scroll->MoveThumb(30);  // rows 40 to 59
        ASSERT_EQ(s.ThumbRows(), [] {
            std::vector<int> rows;
            for (int y = 40; y < 60; ++y) rows.push_back(y);
            return rows;
        }());
        EXPECT_EQ(s.scroll->HitTest(5, c.y), c.hit);
        Mouse(WM_LBUTTONDOWN, 5, c.y);
        Mouse(WM_LBUTTONUP, 5, c.y);
        EXPECT_EQ(s.scroll->thumbPosition, c.position);
    }
}

// Moving the scroller to a frame of another height keeps the thumb where it was relative to
// the track, and its length follows the ratio of page to range.
TEST(Scroller, MovingKeepsTheThumbsRelativePosition) {
    struct Case {
        WObjectRect frame;
        int32_t track, position, length;
    } const cases[] = {
        {{0, 0, 20, 60}, 40, 15, 10},    // half the track: 30 of 80 becomes 15 of 40
        {{0, 0, 20, 100}, 80, 30, 20},   // the same height: nothing moves
        {{0, 10, 20, 110}, 80, 30, 20},  // lower by 10: the same place in the track
        {{0, 0, 20, 20}, 0, 0, 0},       // no track left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame height " << c.frame.bottom - c.frame.top);
        ScrollSetup s(0, 200, 50);
        s.scroll->MoveThumb(30);
        ASSERT_EQ(s.scroll->thumbPosition, 30);
        s.scroll->Move(c.frame);
        EXPECT_EQ(s.scroll->trackLength, c.track);
        EXPECT_EQ(s.scroll->thumbPosition, c.position);
        EXPECT_EQ(s.scroll->thumbLength, c.length);
        PumpMessages();
        // What the window shows in the new track: the thumb at its place.
        const int trackTop = c.frame.top + 10;
        std::vector<int> rows = s.ThumbRows(trackTop, trackTop + c.track);
        ASSERT_EQ(int(rows.size()), c.length);
        if (!rows.empty()) {
            EXPECT_EQ(rows.front(), trackTop + c.position);
        }
        int left, top, right, bottom;
        platform::GetWindowScreenRect(s.scroll->downButton->window, &left, &top, &right, &bottom);
        EXPECT_EQ(top, c.frame.bottom - 10) << "the down button at the frame's foot";
        EXPECT_EQ(bottom, c.frame.bottom);
    }
}

}  // namespace
