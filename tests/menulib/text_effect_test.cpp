// Text effects: letters, events, the text-line layouts and the pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "menu_fixture.h"
#include "menulib/flight_curve.h"
#include "menulib/text_effect.h"

namespace {

// Reads each slot in storage order, used or not. Where the text is shorter than the capacity,
// callers compare only the first part.
std::string Characters(const TextEffect& e) {
    std::string out;
    for (int32_t i = 0; i < e.capacity; ++i) out += char(e.letters[i].character);
    return out;
}

// The device is not given the clock here, so time stands still until a test advances it. That is
// why start times can be compared exactly with NowMs.
struct TextEffects : testing::Test {
    FakeClock clock;
    CaptureDevice device;
    std::unique_ptr<Font> font = MakeTestFont();
    void SetUp() override { ASSERT_FALSE(font->Failed()); }
};

TEST_F(TextEffects, TheFlightCurveRunsFromStartToEnd) {
    Vector3 p[4];
    SetFlightPoints(p, {-100, 480, 0.1f}, {300, 200, 0.8f});
    float x, y;
    // EvalFlight has no parameter for the progress; it uses the one set last here, so this call
    // has to come first each time.
    SetCurveBasis(0);
    EvalFlight(p, &x, &y);
    EXPECT_FLOAT_EQ(x, -100);
    EXPECT_FLOAT_EQ(y, 480);
    SetCurveBasis(1);
    EvalFlight(p, &x, &y);
    EXPECT_NEAR(x, 300, 1e-3);
    EXPECT_NEAR(y, 200, 1e-3);
    SetCurveBasis(0.05f);
    EvalFlight(p, &x, &y);
    EXPECT_GT(x, -100) << "leaves to the right";
    EXPECT_LT(y, 480) << "and upwards";
}

TEST_F(TextEffects, ALongStringWrapsAroundAndOverwritesTheOldest) {
    TextEffect e(4);
    // ABCD fill slots 0 to 3, then E and F go round to slots 0 and 1. The cursor ends at 6 % 4 =
    // 2.
    AddTextLine(&e, font.get(), 0, 10, 10, 1, "ABCDEF");
    EXPECT_EQ(Characters(e), "EFCD");
    EXPECT_EQ(e.cursor, 2);
    // Writes from slot 0 whatever the cursor is, and leaves the slots past the new text alone, so
    // the D survives.
    e.ReplaceText("xyz");
    EXPECT_EQ(Characters(e), "xyzD");
    e.ReplaceText("123456");
    EXPECT_EQ(Characters(e), "1234") << "at most capacity characters";
}

TEST_F(TextEffects, LettersStartOneStepApartAndLineUpAtTheirWidths) {
    TextEffect e(16);
    int32_t now = NowMs();
    AddTextLine(&e, font.get(), 500, 100, 50, 2.0f, "AB C");
    // Letters follow each other by 60 ms. The space takes a slot and a step too, so C is letter 3
    // and starts at 500 + 180.
    EXPECT_EQ(e.letters[0].startTime, now + 500);
    EXPECT_EQ(e.letters[1].startTime, now + 560);
    EXPECT_EQ(e.letters[3].startTime, now + 680);
    EXPECT_FLOAT_EQ(e.letters[0].path[2].x, 100);
    EXPECT_FLOAT_EQ(e.letters[1].path[2].x, 100 + TEST_GLYPH_WIDTH * 2);
    // Two glyphs of 10 and the space of 5, doubled by the scale, put C 50 pixels to the right, at
    // 150.
    EXPECT_FLOAT_EQ(e.letters[3].path[2].x, 100 + (2 * TEST_GLYPH_WIDTH + 5) * 2);
    EXPECT_FLOAT_EQ(e.letters[0].path[1].x, -100);
    // At the start of the flight the spacing uses the mean of the start and end scale: 10 * (0.2 +
    // 2) / 2 = 11, so B starts at -89.
    EXPECT_FLOAT_EQ(e.letters[1].path[1].x, -100 + TEST_GLYPH_WIDTH * (0.2f + 2) / 2);
    EXPECT_FLOAT_EQ(e.letters[0].startScale, 0.2f);
    EXPECT_FLOAT_EQ(e.letters[0].endScale, 2.0f);
    EXPECT_FLOAT_EQ(font->scale, 1.0f) << "the font's own scale comes back";
}

TEST_F(TextEffects, FlightsFollowTheFrameRateAndLandAtTheirPlace) {
    // Each frame adds the whole time since the start over 30000: with 16 ms frames the
    // progress after n frames is 16 n (n + 1) / 2 / 30000.
    TextEffect e(8);
    AddTextLine(&e, font.get(), 0, 200, 100, 1, "A");
    int frames = 0;
    // The limit of 1000 frames keeps a letter that never lands from hanging the test.
    while (e.letters[0].progress < 1 && frames < 1000) {
        clock.AdvanceMs(16);
        e.Render(&device, font.get());
        ++frames;
    }
    // After 60 frames the sum is 16 * 1830 = 29280, just short of 30000; the next one brings it to
    // 30256.
    EXPECT_EQ(frames, 61);
    clock.AdvanceMs(16);
    device.Forget();
    e.Render(&device, font.get());
    ASSERT_EQ(device.rects.size(), 1u);
    // Landed at the centre's distance: drawn at the destination with the motion at rest.
    EXPECT_NEAR(device.rects[0].x0, 200, 1e-3);
    EXPECT_NEAR(device.rects[0].y0, 100, 1e-3);
    EXPECT_NEAR(device.rects[0].x1 - device.rects[0].x0, TEST_GLYPH_WIDTH, 1e-4);
}

TEST_F(TextEffects, TheSeventeenthEventOverwritesTheFirst) {
    TextEffect e(8);
    // The ring has 16 places, so event number 16 (type 116, due in 1016 ms) lands in slot 0 and
    // slot 1 keeps type 101.
    for (int i = 0; i < 17; ++i) e.QueueEvent(100 + i, 1000 + i);
    EXPECT_EQ(e.eventRing, 1);
    EXPECT_EQ(e.eventTypes[0], 116);
    EXPECT_EQ(e.eventTimes[0], NowMs() + 1016);
    EXPECT_EQ(e.eventTypes[1], 101);
}

TEST_F(TextEffects, FadeClearsOnlyStartedLettersAndAWaitingStringFliesInAfterwards) {
    TextEffect e(16);
    AddTextLine(&e, font.get(), 0, 10, 10, 1, "AB");
    AddTextLine(&e, font.get(), 5000, 10, 60, 1, "CD");
    e.QueueEvent(TEXT_EVENT_FADE, 1);
    // The event is due after 1 ms and lasts 900, so 902 ms is the first time at which it is over.
    // A progress of -1 marks a removed letter, 0 one that has not set off.
    clock.AdvanceMs(902);
    e.Render(&device, font.get());
    EXPECT_EQ(e.letters[0].progress, -1);
    EXPECT_EQ(e.letters[1].progress, -1);
    EXPECT_EQ(e.letters[2].progress, 0) << "still waiting";
    EXPECT_EQ(e.letters[3].progress, 0);
    EXPECT_EQ(e.fade, 1);
    // Goes past the second string's start at 5000 ms. Only its two letters can be drawn, as the
    // first two are gone.
    clock.AdvanceMs(5000);
    device.Forget();
    e.Render(&device, font.get());
    EXPECT_EQ(device.rects.size(), 2u) << "the second string flies in";
}

TEST_F(TextEffects, ClearRemovesLettersStillWaiting) {
    TextEffect e(16);
    // Same timing as for the fade, but the letters are still waiting when the event ends. Only the
    // clear event takes such letters away.
    AddTextLine(&e, font.get(), 5000, 10, 10, 1, "AB");
    e.QueueEvent(TEXT_EVENT_CLEAR, 1);
    clock.AdvanceMs(902);
    e.Render(&device, font.get());
    EXPECT_EQ(e.letters[0].progress, -1);
    EXPECT_EQ(e.letters[1].progress, -1);
    // Now past the time at which the letters would have started, so the empty drawing proves that
    // they don't come back.
    clock.AdvanceMs(5000);
    device.Forget();
    e.Render(&device, font.get());
    EXPECT_TRUE(device.rects.empty());
}

TEST_F(TextEffects, AnEventFadesOverNineHundredMsWhileTheCentreSlides) {
    TextEffect e(16);
    AddTextLine(&e, font.get(), 0, 400, 300, 1, "A");
    e.QueueEvent(TEXT_EVENT_FADE, 1);
    const int32_t due = NowMs() + 1;
    struct Step {
        int32_t since;  // ms after the due time
        // Fade falls and exit rises by 0.001 per ms, but the event ends after 900 ms. They
        // therefore stop at 0.1 and 0.9 and jump back to 1 and 0 instead of running out.
        float fade, exit;
    } steps[] = {{0, 1, 0}, {250, 0.75f, 0.25f}, {500, 0.5f, 0.5f}, {900, 0.1f, 0.9f}, {901, 1, 0}};
    for (const Step& s : steps) {
        // Each step is reached from the current time, so the table has to be in rising order.
        clock.AdvanceMs(uint64_t(due + s.since - NowMs()));
        e.Render(&device, font.get());
        EXPECT_NEAR(e.fade, s.fade, 1e-4) << s.since;
        EXPECT_NEAR(e.exit, s.exit, 1e-4) << s.since;
        UpdateMotion(&e, 0);
        // At 250 ms the exit of 0.25 gives 320 + 240 = 560.
        EXPECT_NEAR(e.centerX, 320 + 960 * s.exit, 1e-2) << "the centre slides right";
    }
    EXPECT_EQ(e.letters[0].progress, -1);
}

TEST_F(TextEffects, AFadingLetterContractsTowardsTheCentre) {
    TextEffect e(4);
    AddTextLine(&e, font.get(), 0, 420, 240, 1, "A");
    // Landing takes 61 frames of 16 ms, so after 80 the letter is at rest and only the fade can
    // move it.
    for (int i = 0; i < 80; ++i) {
        clock.AdvanceMs(16);
        e.Render(&device, font.get());
    }
    // Set by hand without an event, which holds the fade at one half while the frame is drawn.
    e.fade = 0.5f;
    device.Forget();
    e.Render(&device, font.get());
    ASSERT_EQ(device.rects.size(), 1u);
    // The letter rests 100 right of the centre. A fade of 0.5 squared leaves 25, so it is drawn at
    // 345 and 5 pixels wide.
    EXPECT_NEAR(device.rects[0].x0, 320 + 100 * 0.25f, 1e-3) << "offset times fade squared";
    EXPECT_NEAR(device.rects[0].x1 - device.rects[0].x0, TEST_GLYPH_WIDTH * 0.5f, 1e-3) << "size times fade";
}

TEST_F(TextEffects, NumberLinesCarryTheirSign) {
    TextEffect e(8);
    AddNumberLine(&e, font.get(), 0, 0, 0, 1, -15);
    EXPECT_EQ(e.cursor, 3);
    EXPECT_EQ(Characters(e).substr(0, 3), "-15");
}

TEST_F(TextEffects, WrappedTextBreaksAfterTheWordThatOverflows) {
    // In the second case aaa, a space and bbb measure 30 + 5 + 30 = 65, over the limit of 45. The
    // word bbb still stays, and the break comes after it. The space at a break produces no letter.
    struct Case {
        const char* what;
        const char* text;
        int32_t width;
        std::vector<std::string> lines;
    } cases[] = {
        {"narrower than any word", "aa bb cc", 5, {"aa", "bb", "cc"}},
        {"the overflowing word stays on its line", "aaa bbb ccc", 45, {"aaa bbb", "ccc"}},
        {"no spaces", "abcdefghijkl", 5, {"abcdefghijkl"}},
        {"all fits", "aa bb", 500, {"aa bb"}},
    };
    for (const Case& c : cases) {
        TextEffect e(64);
        std::string text = c.text;
        int32_t now = NowMs();
        // Needs writable text, which is why a std::string copy is passed and compared afterwards.
        AddWrappedText(&e, font.get(), 200, 30, 100, 1, text.data(), c.width, 20);
        EXPECT_EQ(text, c.text) << "the text is restored";
        // Letters by line: the line is found from the destination y.
        std::vector<std::string> lines(c.lines.size());
        // The capacity of 64 is more than any case needs, so the cursor has not wrapped and equals
        // the number of letters.
        for (int32_t i = 0; i < e.cursor; ++i) {
            int line = int((e.letters[i].path[2].y - 100) / 20);
            ASSERT_GE(line, 0) << c.what;
            ASSERT_LT(size_t(line), lines.size()) << c.what;
            lines[size_t(line)] += char(e.letters[i].character);
            // The first letter of a line must be back at the left edge, and each line starts 100
            // ms after the one above.
            if (lines[size_t(line)].size() == 1) {
                EXPECT_FLOAT_EQ(e.letters[i].path[2].x, 30) << c.what;
                EXPECT_EQ(e.letters[i].startTime, now + 200 + 100 * line) << c.what;
            }
        }
        for (size_t l = 0; l < lines.size(); ++l) {
            std::string expected = c.lines[l];
            EXPECT_EQ(lines[l], expected) << c.what;
        }
    }
    TextEffect e(8);
    // With no characters at all, no letter may be added and the cursor stays where it was.
    std::string empty;
    AddWrappedText(&e, font.get(), 0, 0, 0, 1, empty.data(), 10, 10);
    EXPECT_EQ(e.cursor, 0);
}

TEST_F(TextEffects, PairRowsLeaveOutAPairWithANullPartAndCentreTheRest) {
    TextEffect e(64);
    // The first part of each pair is drawn at scale 1 and 18 pixels lower, the second at scale 2
    // on the row's own height. DD has no partner, so it adds neither letters nor width.
    AddPairRow(&e, font.get(), 300, 200, 18, 1.0f, 2.0f, "AB", "C", "DD", nullptr, "E", "FG");
    // Widths: AB 20, C 20 (scale 2), E 10, FG 40: 90 in all.
    ASSERT_EQ(e.cursor, 6);
    EXPECT_EQ(Characters(e).substr(0, 6), "ABCEFG");
    // The row is 90 wide and centred on 320, so it starts at 275.
    const float x0 = 320 - 45;
    const float xs[6] = {x0, x0 + 10, x0 + 20, x0 + 40, x0 + 50, x0 + 70};
    const float ys[6] = {218, 218, 200, 218, 200, 200};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(e.letters[i].path[2].x, xs[i]) << i;
        EXPECT_FLOAT_EQ(e.letters[i].path[2].y, ys[i]) << i;
        // These are the first letters of AB, C, E and FG; the other two start further along within
        // their item.
        if (i == 0 || i == 2 || i == 3 || i == 4) {
            EXPECT_FLOAT_EQ(e.letters[i].path[1].x, -300) << "each item from (-300, 0)";
        }
        EXPECT_EQ(e.letters[i].startTime, e.letters[0].startTime) << "the whole row starts at once";
        EXPECT_FLOAT_EQ(e.letters[i].startScale, 0.1f);
    }
    EXPECT_FLOAT_EQ(e.letters[2].endScale, 2.0f);
    EXPECT_FLOAT_EQ(e.endScale, 1.0f);
    // The step of 0 stays on the effect after the row, which is what the line added next shows.
    EXPECT_EQ(e.letterStep, 0);
    AddTextLine(&e, font.get(), 0, 0, 0, 1, "XYZ");
    EXPECT_EQ(e.letters[6].startTime, e.letters[8].startTime) << "a following line starts all at once too";
}

TEST_F(TextEffects, ThePoolHandsOutSixteenThenNone) {
    // The pool is shared by the whole program, so slots taken elsewhere must be given back before
    // counting.
    ReleaseAllTextEffects();
    std::vector<TextEffect*> taken;
    for (int i = 0; i < TEXT_EFFECT_POOL_SIZE; ++i) {
        TextEffect* e = AcquireTextEffect();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->capacity, 512);
        for (TextEffect* t : taken) EXPECT_NE(t, e);
        taken.push_back(e);
    }
    EXPECT_EQ(AcquireTextEffect(), nullptr) << "none free: null, not a search without end";
    ReleaseTextEffect(taken[5]);
    // With the other fifteen still taken, the search has to come round to the one free slot.
    EXPECT_EQ(AcquireTextEffect(), taken[5]);
    TextEffect stranger(4);
    // An effect from outside the pool must not free any slot, so the pool has to be still empty
    // afterwards.
    ReleaseTextEffect(&stranger);
    ReleaseTextEffect(nullptr);
    EXPECT_EQ(AcquireTextEffect(), nullptr);
    ReleaseAllTextEffects();
    for (int i = 0; i < TEXT_EFFECT_POOL_SIZE; ++i) EXPECT_FALSE(TextEffectTaken(i));
}

// The slot of a pool text effect, -1 for one that is not in the pool.
int PoolSlotOf(const TextEffect* effect) {
    for (int i = 0; i < TEXT_EFFECT_POOL_SIZE; ++i)
        if (PoolTextEffect(i) == effect) return i;
    return -1;
}

TEST_F(TextEffects, GivingOneBackMovesTheSearchOnByOneWrappingAtSixteen) {
    ReleaseAllTextEffects();
    // Taken and given back at once, round the pool and past its end: the next search
    // starts one slot further on each time, so the same effect is not handed out again.
    for (int turn = 0; turn < TEXT_EFFECT_POOL_SIZE + 2; ++turn) {
        TextEffect* taken = AcquireTextEffect();
        const int slot = PoolSlotOf(taken);
        ASSERT_GE(slot, 0) << turn;
        ReleaseTextEffect(taken);
        TextEffect* next = AcquireTextEffect();
        // The remainder covers the end of the pool: after slot 15 comes slot 0.
        EXPECT_EQ(PoolSlotOf(next), (slot + 1) % TEXT_EFFECT_POOL_SIZE) << "turn " << turn << ", slot " << slot;
        ReleaseTextEffect(next);
    }
    ReleaseAllTextEffects();
}

TEST_F(TextEffects, AGivenBackEffectClearsEvenItsWaitingLetters) {
    ReleaseAllTextEffects();
    // Lets clear events still pending in the pool run out, since one of them could otherwise
    // remove the letters added below.
    clock.AdvanceMs(1000);
    RenderTextEffects(&device, font.get(), 0);
    TextEffect* e = AcquireTextEffect();
    ASSERT_NE(e, nullptr);
    AddTextLine(e, font.get(), 3000, 10, 10, 1, "AB");
    // The pool keeps the object alive, so e can still be read after it is given back.
    ReleaseTextEffect(e);
    // Filling the whole ring replaces any event queued earlier, so a former owner's event can't
    // play on the next one.
    for (int k = 0; k < TEXT_EVENT_SLOTS; ++k) EXPECT_EQ(e->eventTypes[k], TEXT_EVENT_CLEAR);
    // The letters would start only after 3000 ms, so they are still waiting when the clear event
    // removes them.
    clock.AdvanceMs(902);
    RenderTextEffects(&device, font.get(), 0);
    EXPECT_EQ(e->letters[0].progress, -1);
    EXPECT_EQ(e->letters[1].progress, -1);
}

TEST_F(TextEffects, RenderTextEffectsDrawsAllSixteenTakenOrNot) {
    ReleaseAllTextEffects();
    clock.AdvanceMs(1000);
    RenderTextEffects(&device, font.get(), 0);
    TextEffect* first = AcquireTextEffect();
    ASSERT_NE(first, nullptr);
    // Only the first effect has been taken. The others are filled directly through the pool to
    // show that drawing does not depend on it.
    for (int i = 0; i < TEXT_EFFECT_POOL_SIZE; ++i) AddTextLine(PoolTextEffect(i), font.get(), 0, 10 * i, 10, 1, "A");
    clock.AdvanceMs(16);
    device.Forget();
    // The time of 1000 only drives the motion, 0.0035 * 1000 = 3.5 in the sine below, while the
    // letters fly by the clock.
    RenderTextEffects(&device, font.get(), 1000);
    EXPECT_EQ(device.rects.size(), 16u);
    for (int i = 0; i < TEXT_EFFECT_POOL_SIZE; ++i)
        EXPECT_NEAR(PoolTextEffect(i)->centerX, 320 + 128 * std::sin(3.5f), 1e-3) << "each moved with the time";
    ReleaseAllTextEffects();
    // Plays the clearing out while device and font still exist, so the shared pool carries no
    // letters into a later test.
    clock.AdvanceMs(1000);
    RenderTextEffects(&device, font.get(), 0);
}

}  // namespace
