// The centre lines of the display give way to everything else the match draws: the place
// they take over a table of layouts, checked against the nearest clear place found pixel by
// pixel, and the lines of real frames over a table of match layouts, on the display and on
// no other text, picture or each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/font.h"
#include "game/first_person_gun.h"
#include "game/hud.h"
#include "game/match_fonts.h"
#include "game/match_frame.h"
#include "game/player.h"
#include "match_fixture.h"

namespace {

// The nearest place, across and down together, where the line lies on the display and keeps
// CLEAR_GAP from every box; -1 when there is none.
int32_t NearestClearDistance(TextPlace place, float width, float height, const std::vector<TextBox>& clear,
                             float displayWidth, float displayHeight) {
    // This search tries every whole pixel, slow but plain, so that it can check NearestClearPlace
    // without sharing its method. The value -1 stands for no place found so far and is also the
    // answer when none is clear.
    int32_t best = -1;
    for (int32_t y = 0; float(y) + height <= displayHeight; ++y)
        for (int32_t x = 0; float(x) + width <= displayWidth; ++x) {
            const int32_t d = std::abs(x - place.x) + std::abs(y - place.y);
            // A place no nearer than the best one is dropped before the boxes are looked at, which
            // saves most of the work and leaves the result unchanged.
            if (best >= 0 && d >= best) continue;
            // Growing the line by the gap on all four sides turns the question of keeping the
            // distance into a plain overlap test.
            const TextBox line{float(x) - CLEAR_GAP, float(y) - CLEAR_GAP, float(x) + width + CLEAR_GAP,
                               float(y) + height + CLEAR_GAP};
            bool meets = false;
            for (const TextBox& b : clear) meets = meets || line.Overlaps(b);
            if (!meets) best = d;
        }
    return best;
}

TEST(CentreLinePlace, TheNearestPlaceOnTheDisplayClearOfEveryBox) {
    struct Case {
        const char* what;
        float displayWidth, displayHeight;
        TextPlace place;
        float width, height;
        std::vector<TextBox> clear;
        // True where the line must not move at all. The gap does not count there: in the second
        // case the line ends at 340 and the box begins at 342, and the place is still kept.
        bool kept;  // the layout's own place
    } cases[] = {
        {"nothing in the way", 640, 480, {300, 290}, 40, 30, {{0, 0, 100, 100}}, true},
        {"beside a box, within the gap but not on it", 640, 480, {300, 290}, 40, 30, {{342, 200, 400, 400}}, true},
        {"below the display's bottom", 640, 300, {300, 290}, 40, 30, {}, false},
        {"past the display's right edge", 400, 480, {380, 100}, 40, 30, {}, false},
        {"on a tall box, nearest to its right", 640, 480, {300, 290}, 40, 30, {{280, 100, 330, 460}}, false},
        {"on a tall box, nearest to its left", 640, 480, {300, 290}, 40, 30, {{310, 100, 360, 460}}, false},
        {"on a wide box, nearest above it", 640, 480, {300, 290}, 40, 30, {{100, 300, 540, 400}}, false},
        {"on a wide box, nearest below it", 640, 480, {300, 290}, 40, 30, {{100, 250, 540, 300}}, false},
        {"the side nearest taken by a second box",
         640,
         480,
         {300, 290},
         40,
         30,
         {{280, 100, 330, 460}, {330, 100, 420, 460}},
         false},
        {"boxed in at a corner: across and down",
         640,
         480,
         {300, 290},
         40,
         30,
         {{0, 250, 360, 480}, {360, 310, 640, 480}, {250, 200, 640, 250}},
         false},
        {"the bottom edge and a box beside it", 640, 310, {300, 290}, 40, 30, {{200, 240, 300, 310}}, false},
        {"a row of boxes with gaps too narrow to take it",
         640,
         480,
         {300, 290},
         40,
         30,
         {{0, 280, 320, 330}, {336, 280, 640, 330}, {0, 200, 640, 240}, {0, 360, 640, 480}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextPlace at = NearestClearPlace(c.place, c.width, c.height, c.clear, c.displayWidth, c.displayHeight);
        if (c.kept) {
            EXPECT_EQ(at.x, c.place.x);
            EXPECT_EQ(at.y, c.place.y);
            // The checks below demand the full gap, which a kept place need not have.
            continue;
        }
        EXPECT_TRUE(at.x >= 0 && at.y >= 0 && float(at.x) + c.width <= c.displayWidth &&
                    float(at.y) + c.height <= c.displayHeight)
            << "at " << at.x << "," << at.y << ": off the display";
        const TextBox line{float(at.x) - CLEAR_GAP, float(at.y) - CLEAR_GAP, float(at.x) + c.width + CLEAR_GAP,
                           float(at.y) + c.height + CLEAR_GAP};
        for (const TextBox& b : c.clear)
            EXPECT_FALSE(line.Overlaps(b))
                << "at " << at.x << "," << at.y << ": within the gap of the box at " << b.left << "," << b.top;
        const int32_t nearest =
            NearestClearDistance(c.place, c.width, c.height, c.clear, c.displayWidth, c.displayHeight);
        ASSERT_GE(nearest, 0);
        // Distances are compared and not positions, because two places can be equally near and
        // either of them is a correct answer.
        EXPECT_EQ(std::abs(at.x - c.place.x) + std::abs(at.y - c.place.y), nearest)
            << "at " << at.x << "," << at.y << ", farther than the nearest clear place";
    }
    // Nowhere clear: the layout's place.
    const TextPlace full = NearestClearPlace({300, 290}, 40, 30, {{0, 0, 640, 480}}, 640, 480);
    // A box over the whole display leaves no clear place. The answer is then the place passed in,
    // not a special value, so a caller can draw at it without a further test.
    EXPECT_EQ(full.x, 300);
    EXPECT_EQ(full.y, 290);
}

using Rect = RecordingDevice::RecordedRect;

bool Overlap(const Rect& a, const Rect& b) {
    // The comparisons are strict, so rectangles that merely share an edge do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Where(const Rect& r) {
    return std::to_string(int(r.left)) + "," + std::to_string(int(r.top)) + "-" + std::to_string(int(r.right)) + "," +
           std::to_string(int(r.bottom));
}

int32_t Glyphs(const char* text) {
    int32_t n = 0;
    // Spaces are left out because the device records no rectangle for them: "HIT OUT!" counts 7,
    // and an empty text 0. The text must not be null.
    for (const char* c = text; *c; ++c) n += *c != ' ';
    return n;
}

// Every frame of a layout: the centre lines are drawn whole, each glyph on the display and on
// no glyph of another text, the ammunition box or the other line.
void CheckCentreLines(MatchFixture& m, const char* what) {
    const Material* big = &GetFont(FONT_BIGFONT)->material;
    // The texts the centre lines must keep off, told apart by the material of their font. A
    // rectangle of some other material is passed over.
    std::vector<const Material*> others{&GetFont(FONT_NORMAL1)->material, &GetFont(FONT_AMMO)->material,
                                        &GetFont(FONT_TIME)->material};
    // The size is read from the context and not assumed to be 640 by 480, since the layouts below
    // change it.
    const int32_t w = m.game->renderContext->width, h = m.game->renderContext->height;
    // Glyphs with the same top are taken as one line. This is what later lets the two centre lines
    // be compared with each other but not with themselves.
    std::map<float, std::vector<Rect>> lines;  // by the top of their glyphs
    std::vector<Rect> obstacles;
    for (const Rect& r : m.device.recordedRects) {
        if (r.material == big)
            lines[r.top].push_back(r);
        else if (std::find(others.begin(), others.end(), r.material) != others.end())
            obstacles.push_back(r);
    }
    // The ammunition box is entered by hand, measured from the bottom right corner: on 640 by 480
    // it spans 534,306 to 635,475. It counts only while the match is running.
    if (m.game->running) obstacles.push_back({float(w - 106), float(h - 174), float(w - 5), float(h - 5), nullptr});
    const int32_t expected = Glyphs(hud_centre_text) + Glyphs(hud_second_text);
    int32_t glyphs = 0;
    for (const auto& [top, line] : lines) glyphs += int32_t(line.size());
    // Checked before the positions, because a line that was not drawn, or only in part, would pass
    // every overlap test below.
    ASSERT_EQ(glyphs, expected) << what << ": the centre lines \"" << hud_centre_text << "\", \"" << hud_second_text
                                << "\" drawn whole";
    for (const auto& [top, line] : lines)
        for (const Rect& g : line) {
            EXPECT_TRUE(g.left >= 0 && g.top >= 0 && g.right <= float(w) && g.bottom <= float(h))
                << what << ": a centre glyph at " << Where(g) << " off the " << w << " x " << h << " display";
            for (const Rect& o : obstacles)
                if (Overlap(g, o)) {
                    ADD_FAILURE() << what << ": a centre glyph at " << Where(g) << " covers " << Where(o);
                    return;
                }
            for (const auto& [otherTop, other] : lines)
                if (otherTop != top)
                    for (const Rect& o : other)
                        if (Overlap(g, o)) {
                            ADD_FAILURE()
                                << what << ": the centre lines cover each other at " << Where(g) << " and " << Where(o);
                            return;
                        }
        }
}

TEST(CentreLinePlace, TheLinesOfAMatchGiveWayToEverythingElseItDraws) {
    struct Layout {
        const char* what;
        int32_t gameType, width, height;
        // A plain function pointer, so the lambdas in the table cannot capture anything and have
        // to reach the match through their argument or through globals.
        void (*set)(MatchFixture&);
    } layouts[] = {
        {"Free For All's start: the countdown and the rules panel", GAMETYPE_FFA, 640, 480,
         [](MatchFixture& m) {
             RespawnPlayer(m.game->players[0], true);
             // Runs the countdown until its first figure shows, for 200 frames or 4 s at most. The
             // assertion after it makes sure the rules panel is still up, as the layout is about
             // the two appearing together.
             for (int32_t i = 0; i < 200 && std::strcmp(hud_second_text, "3") != 0; ++i) m.Frame(20);
             ASSERT_NE(rules_shown_at, 0u);
         }},
        {"a narrow display: the countdown's place on the ammunition box", GAMETYPE_CTF, 400, 480,
         [](MatchFixture&) {
             rules_shown_at = 0;
             // The texts are written directly, so the layout needs no real hit. Four seconds are
             // far more than the three frames of 20 ms that are checked.
             SetCentreText("HIT OUT!", 4);
             std::strcpy(hud_second_text, "3");
         }},
        {"a short display: the countdown's place below it", GAMETYPE_CTF, 640, 300,
         [](MatchFixture&) {
             rules_shown_at = 0;
             SetCentreText("HIT OUT!", 4);
             std::strcpy(hud_second_text, "3");
         }},
        {"the final board of Free For All: both lines pushed below it", GAMETYPE_FFA, 640, 480,
         [](MatchFixture& m) {
             // 1200 s is past the match's 1199 s. Two frames are run because the time is seen to
             // be up in one and the match ends in the next.
             m.clock.AdvanceMs(1200 * 1000);
             m.Frames(2, 20);
             ASSERT_TRUE(m.game->gameOver);
             SetCentreText("HIT OUT!", 4);
             std::strcpy(hud_second_text, "3");
         }},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        MatchFixture m;
        ASSERT_TRUE(m.Start(1, l.gameType));
        m.Frames(3, 20);
        // The new size is set before the layout's own step, so the frames that step runs and the
        // three checked ones are all laid out for it.
        m.game->renderContext->width = l.width;
        m.game->renderContext->height = l.height;
        l.set(m);
        for (int32_t frame = 0; frame < 3; ++frame) {
            m.Frame(20);
            // At least one line has to be showing; with both empty, CheckCentreLines would expect
            // no glyphs, find none and pass without testing anything.
            ASSERT_TRUE(*hud_centre_text || *hud_second_text);
            CheckCentreLines(m, l.what);
        }
    }
}

}  // namespace
