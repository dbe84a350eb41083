/*
 * Draws what lies over the match's 3D picture: the player's own gun and sight, the ammunition box,
 * the clocks, the rules panel, the centre lines and the closing texts. The two clock functions
 * turn a start time into the time left, and the layout of the centre lines uses the same figures
 * and positions as the drawing to keep clear of it. Drawing also changes state: it sets timeUp and
 * defendOver, steps the ammunition blink, and ends the rules panel and the suicide prompt when
 * their time is up. None of that advances on a frame that skips these functions.
 */
#include "game/hud.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/font.h"
#include "engine/render_device.h"
#include "engine/screen_rect.h"
#include "engine/sprite.h"
#include "game/first_person_gun.h"
#include "game/flag.h"
#include "game/game_local.h"
#include "game/match_clock.h"
#include "game/match_fonts.h"
#include "game/match_frame.h"
#include "game/player.h"
#include "game/roster.h"
#include "game/ticker.h"

namespace {

// Indexed by game type, four lines each. Empty strings hold a row open so that the winning
// condition stays on the fourth line. The last entry doubles as the fallback for unknown types.
const char* const RULES[4][4] = {
    {"You are on the red team. Capture the blue team's", "flag and return it to your base.", "",
     "First team to score 3 points wins."},
    {"You are on the red team.  Your team are the", "assassins, kill the blue team's president",
     "before they reach your flag to score a point.", "First team to score 3 points wins."},
    {"You are on the red team. Infiltrate the blue", "team's base and seize their flag.  You must do",
     "this within the time limit (top right) or the blue", "team score a point. Best of 3 matches wins."},
    {"Every person for themselves!", "", "", "First to 12 kills wins"},
};

// Centres on x 320, the middle of a 640-wide layout. The text goes through "%s", so a percent sign
// in it is printed and not read as a format.
void Centred(RenderDevice* device, Font* font, int32_t y, const char* text) {
    if (!font || !text) return;
    font->Printf(device, CentredOn(font, 320, text), y, "%s", text);
}

// One closing line and its height. DrawEndTexts draws from this list and DrawCentreTexts reserves
// room from it, so a change in one place serves both.
struct EndText {
    int32_t y;
    const char* text;
};
// The texts of the end of a match, in the order they are drawn.
std::array<EndText, 2> EndTexts() { return {{{400, "Please ESC to Return to the Menu"}, {10, end_text}}}; }

void DrawPicture(RenderDevice* device, ScreenRect* rect) {
    if (device && rect) device->DrawRect(rect);
}

}  // namespace

// Returns the given place if the text fits there, otherwise the nearest spot on the display that
// keeps CLEAR_GAP from each box, with distance counted as pixels across plus pixels down. If there
// is no such spot, the given place comes back even though it overlaps.
TextPlace NearestClearPlace(TextPlace place, float width, float height, const std::vector<TextBox>& clear,
                            float displayWidth, float displayHeight) {
    auto onDisplay = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && float(x) + width <= displayWidth && float(y) + height <= displayHeight;
    };
    // Grows the text's box by gap on each side before testing it. The layout's own place is tested
    // with gap 0, so text that merely comes close to something is not moved.
    auto meets = [&](int32_t x, int32_t y, float gap) {
        const TextBox line{float(x) - gap, float(y) - gap, float(x) + width + gap, float(y) + height + gap};
        for (const TextBox& other : clear)
            if (line.Overlaps(other)) return true;
        return false;
    };
    if (!(width > 0 && height > 0) || (onDisplay(place.x, place.y) && !meets(place.x, place.y, 0))) return place;
    // The nearest place lies, across and down, at the layout's own place, against a display
    // edge or CLEAR_GAP beside a box's edge: those are tried, nearest first.
    std::vector<int32_t> xs{place.x, 0, int32_t(std::floor(displayWidth - width))};
    // Rounded down so that text placed against the far edge still ends inside the display.
    std::vector<int32_t> ys{place.y, 0, int32_t(std::floor(displayHeight - height))};
    for (const TextBox& box : clear) {
        if (box.Empty()) continue;
        // Rounding goes away from the box on both sides, up past its right edge and down before
        // its left, so whole pixels never eat into the gap. A limit of 110.4 on the right becomes
        // 111.
        xs.push_back(int32_t(std::ceil(box.right + CLEAR_GAP)));
        xs.push_back(int32_t(std::floor(box.left - CLEAR_GAP - width)));
        ys.push_back(int32_t(std::ceil(box.bottom + CLEAR_GAP)));
        ys.push_back(int32_t(std::floor(box.top - CLEAR_GAP - height)));
    }
    // Drops positions off the display and sorts the rest by distance from the wanted one. Ties go
    // to the smaller value, which also puts duplicates side by side, as unique needs: around 100,
    // the values 90, 110, 90 become 90, 90, 110 and then 90, 110. A text wider than the display
    // leaves nothing here, so no candidates either.
    auto keep = [](std::vector<int32_t>& values, int32_t from, int32_t to, int32_t at) {
        std::erase_if(values, [&](int32_t v) { return v < from || v > to; });
        std::sort(values.begin(), values.end(), [&](int32_t a, int32_t b) {
            return std::abs(a - at) < std::abs(b - at) || (std::abs(a - at) == std::abs(b - at) && a < b);
        });
        values.erase(std::unique(values.begin(), values.end()), values.end());
    };
    keep(xs, 0, int32_t(std::floor(displayWidth - width)), place.x);
    keep(ys, 0, int32_t(std::floor(displayHeight - height)), place.y);
    struct Candidate {
        int32_t distance, x, y;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(xs.size() * ys.size());
    for (int32_t x : xs)
        for (int32_t y : ys) candidates.push_back({std::abs(x - place.x) + std::abs(y - place.y), x, y});
    // Stable, so equal distances keep the order in which they were built, with the smaller
    // sideways move first. A shift of 40 down is thus tried before a shift of 40 across, and the
    // text stays centred where it can.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    for (const Candidate& c : candidates)
        if (!meets(c.x, c.y, CLEAR_GAP)) return {c.x, c.y};
    return place;
}

// A type outside 0 to 3 gets the last entry instead of reading past the table.
const char* const* RuleLines(int32_t gameType) { return RULES[gameType >= 0 && gameType < 4 ? gameType : 3]; }

// Counts down from one second under the limit to 00:00 and holds there. With 20 minutes, 0 seconds
// elapsed shows 19:59, 75 seconds shows 18:44 (20 - 1 - 1 and 59 - 15), and 1199 or more shows
// 00:00.
void ClockShown(const GameLocal* game, uint32_t now, int32_t& minutes, int32_t& seconds) {
    int32_t limit = game->timeLimitMinutes * 60 - 1;
    int32_t elapsed = int32_t((now - game->clockStart) / 1000);
    if (elapsed > limit) elapsed = limit;
    minutes = game->timeLimitMinutes - elapsed / 60 - 1;
    seconds = 59 - elapsed % 60;
    if (minutes < 0) minutes = 0;
    if (seconds < 0) seconds = 0;
}

// The same countdown over a fixed two minutes: 1:59 at the start, 0:44 after 75 seconds, and 0:00
// from 119 seconds on.
void DefenceShown(const GameLocal* game, uint32_t now, int32_t& minutes, int32_t& seconds) {
    int32_t e = int32_t((now - game->defendStart) / 1000);
    if (e > 119) e = 119;
    minutes = 1 - e / 60;
    seconds = 59 - e % 60;
    if (minutes < 0) minutes = 0;
    if (seconds < 0) seconds = 0;
}

// Sizes the meter for a level from 0 to 1, where 1 is full. The bottom edge stays put and the top
// sinks, so the gauge empties downward. Without a render context a 640 by 480 display is assumed.
void LayoutCo2Meter(GameLocal* game, ScreenRect* meter, float level) {
    if (!meter) return;
    int32_t w = game->renderContext ? game->renderContext->width : 640;
    int32_t h = game->renderContext ? game->renderContext->height : 480;
    float x0 = float(w - AMMO_BOX_FROM_RIGHT + 11), y0 = float(h - AMMO_BOX_FROM_BOTTOM + 78);
    float x1 = float(w - AMMO_BOX_FROM_RIGHT + 22), y1 = float(h - AMMO_BOX_FROM_BOTTOM + 113);
    float v0 = 0;
    if (level != 1.0f) {
        // The full meter is 35 pixels high (113 - 78). At level 0.6, f is 0.4: the top moves down
        // 14 pixels and the texture starts at 0.4, so the picture is cut off and not squashed.
        float f = 1 - level;
        y0 += f * 35;
        v0 = f;
    }
    meter->SetCorners(x0, y0, x1, y1, 1.0f);
    meter->SetTexCoords(0, v0, 1, 1);
}

void DrawFirstPersonLayer(GameLocal* game) {
    RenderDevice* device = MatchDevice(game);
    if (!device) return;
    // What is queued must be drawn before the clear. The clear keeps the colours but drops the
    // world's depth, so a wall right in front of the player cannot hide the gun.
    device->Frame(FRAME_FLUSH);
    device->Clear(CLEAR_KEEP_COLOUR);
    if (game->gameOver || !game->gun) return;
    FirstPersonGun* gun = game->gun;
    gun->RenderScene(game);
    device->Frame(FRAME_FLUSH);
    device->Clear(CLEAR_KEEP_COLOUR);
    // The sight is drawn with depth off so that nothing covers it, and depth must go back on
    // afterwards for whatever is drawn next.
    device->SetState(STATE_DEPTH, 0);
    if (gun->sight) {
        device->SetMaterial(&gun->sight->material);
        // renderContext needs no test here: MatchDevice gives null without one, and the function
        // has then already returned.
        int32_t w = game->renderContext->width, h = game->renderContext->height;
        gun->sight->Draw(device, {float(w / 2), float(h / 2 - AIM_MARK_RAISE), 1.0f}, AIM_MARK_SIZE);
    }
    device->SetState(STATE_DEPTH, 1);
}

void DrawAmmoBox(GameLocal* game) {
    RenderDevice* device = MatchDevice(game);
    FirstPersonGun* gun = game->gun;
    if (!gun) return;
    uint32_t now = PoolClock();
    if (game->ammoBlinkOn) {
        // The phase flips once at least 100 ms have passed, so the warning shows for about a tenth
        // of a second and hides for as long. ammoBlinkStart is moved on at each flip and so holds
        // the last flip, not the start of the blink.
        if (now - game->ammoBlinkStart >= 100) {
            game->ammoBlinkPhase = !game->ammoBlinkPhase;
            game->ammoBlinkStart = now;
        }
        if (game->ammoBlinkPhase) DrawPicture(device, gun->pictures[BOX_OUT_OF_AMMO]);
    }
    // Slot 0 is taken as this machine's player. Without one the meter is laid out full.
    Player* local = game->players ? game->players[0] : nullptr;
    LayoutCo2Meter(game, gun->pictures[BOX_CO2_METER], local ? local->co2Level : 1.0f);
    if (game->redFlag && game->redFlag->held) DrawPicture(device, gun->pictures[BOX_RED_FLAG]);
    if (game->blueFlag && game->blueFlag->held) DrawPicture(device, gun->pictures[BOX_BLUE_FLAG]);
    // A pump gun gets neither the meter nor its background, though the meter has been laid out
    // above all the same.
    if (!gun->isPump) {
        DrawPicture(device, gun->pictures[BOX_CO2_BACK]);
        DrawPicture(device, gun->pictures[BOX_CO2_METER]);
    }
    DrawPicture(device, gun->pictures[BOX_GUN]);
    DrawPicture(device, gun->pictures[BOX_CLOCK]);
    DrawPicture(device, gun->pictures[BOX_FRAME]);
    if (device) device->Frame(FRAME_FLUSH);
}

void DrawMatchStatus(GameLocal* game) {
    RenderDevice* device = MatchDevice(game);
    Font* normal1 = GetFont(FONT_NORMAL1);
    if (!game->gameOver) DrawTicker(device, normal1);
    DrawScoreboard(device, normal1);
    uint32_t now = PoolClock();
    int32_t w = game->renderContext ? game->renderContext->width : 640;
    int32_t h = game->renderContext ? game->renderContext->height : 480;
    Player* local = game->players ? game->players[0] : nullptr;
    char text[32];
    if (Font* ammo = GetFont(FONT_AMMO); ammo && local) {
        std::snprintf(text, sizeof text, "%d", local->clip);
        // The ammunition count is centred by its own width. The clock below uses the width of
        // "00:00" instead, so it does not shift sideways as its digits change.
        ammo->Printf(device, int32_t((w - AMMO_BOX_FROM_RIGHT) + (AMMO_BOX_WIDTH - ammo->GetTextWidth(text)) / 2),
                     (h - AMMO_BOX_FROM_BOTTOM) + 35, "%s", text);
    }
    int32_t minutes, seconds;
    ClockShown(game, now, minutes, seconds);
    if (Font* time = GetFont(FONT_TIME)) {
        std::snprintf(text, sizeof text, "%02d:%02d", minutes, seconds);
        time->Printf(device, int32_t((w - AMMO_BOX_FROM_RIGHT) + (AMMO_BOX_WIDTH - time->GetTextWidth("00:00")) / 2),
                     (h - AMMO_BOX_FROM_BOTTOM) + 12, "%s", text);
    }
    // Becomes 1 in the same second in which ClockShown reaches 00:00: with 20 minutes, at 1199
    // seconds. Change the two together, or the clock and the end of time will disagree.
    game->timeUp = int32_t((now - game->clockStart) / 1000) >= game->timeLimitMinutes * 60 - 1 ? 1 : 0;
    if (game->gameType == GAMETYPE_ATTACK_DEFEND) {
        // 119 matches the cap in DefenceShown, so the defence ends when its timer reads 0:00. This
        // is set after the match is over too, when the timer is no longer drawn.
        game->defendOver = (now - game->defendStart) / 1000 >= 119 ? 1 : 0;
        if (!game->gameOver && normal1) {
            DefenceShown(game, now, minutes, seconds);
            float digits = normal1->GetTextWidth("0:00");
            const char* label = "Defend time remaining: ";
            // Right-aligned to x 635: the digits take a fixed "0:00" width and the label ends
            // where they begin.
            normal1->Printf(device, int32_t(635 - digits - normal1->GetTextWidth(label)), 10, "%s", label);
            normal1->Printf(device, int32_t(635 - digits), 10, "%d:%02d", minutes, seconds);
        }
    }
}

void DrawCentreTexts(GameLocal* game) {
    RenderDevice* device = MatchDevice(game);
    uint32_t now = PoolClock();
    // An armed time of 0 means no prompt is waiting. Once SUICIDE_ARMED_MS has passed both values
    // are cleared, so a later press has to be confirmed afresh.
    if (suicide_armed_at && now - suicide_armed_at >= SUICIDE_ARMED_MS) {
        suicide_armed_at = 0;
        suicide_armed = 0;
    }
    Font* normal1 = GetFont(FONT_NORMAL1);
    // What the frame draws before the centre lines, which give way to every bit of it.
    std::vector<TextBox> drawn;
    if (rules_shown_at) {
        if (device) device->Frame(FRAME_FLUSH);
        Centred(device, normal1, 200, "Rules of Play");
        const char* const* lines = RuleLines(game->gameType);
        for (int32_t i = 0; i < 4; ++i) Centred(device, normal1, 230 + 20 * i, lines[i]);
        if (normal1) {
            // Each box repeats the position of the text drawn above; move one and the other must
            // follow, or the centre lines will run into the panel.
            drawn.push_back(TextBoxAt(normal1, float(CentredOn(normal1, 320, "Rules of Play")), 200, "Rules of Play"));
            for (int32_t i = 0; i < 4; ++i)
                drawn.push_back(
                    TextBoxAt(normal1, float(CentredOn(normal1, 320, lines[i])), float(230 + 20 * i), lines[i]));
        }
        // Checked after drawing, so the panel still appears on the frame that ends its five
        // seconds.
        if (now - rules_shown_at >= 5000) rules_shown_at = 0;
    }
    // The prompt takes the place of the centre lines, which are skipped on this frame by the
    // return.
    if (suicide_armed == 1) {
        Centred(device, normal1, 230, "SUICIDE KEY PRESSED");
        Centred(device, normal1, 250, "Press again to confirm");
        return;
    }
    // The two lines keep clear of everything else the frame draws: the rules panel, the
    // scoreboard (at the end of a match it is enlarged over the middle of the display), the
    // ticker, the ammunition box, the defence timer and the end texts; and of each other.
    Font* big = GetFont(FONT_BIGFONT);
    if (!big || (!*hud_centre_text && !*hud_second_text)) return;
    int32_t w = game->renderContext ? game->renderContext->width : 640;
    int32_t h = game->renderContext ? game->renderContext->height : 480;
    // These boxes stand for things drawn by other functions, so they count only while the match is
    // running.
    if (game->running) {
        for (const TextBox& box : ScoreboardBoxes(normal1)) drawn.push_back(box);
        if (!game->gameOver)
            for (const TextBox& box : TickerBoxes(normal1)) drawn.push_back(box);
        drawn.push_back({float(w - AMMO_BOX_FROM_RIGHT), float(h - AMMO_BOX_FROM_BOTTOM),
                         float(w - AMMO_BOX_FROM_RIGHT + AMMO_BOX_WIDTH),
                         float(h - AMMO_BOX_FROM_BOTTOM + AMMO_BOX_HEIGHT)});
        // Repeats the conditions and positions of the defence timer in DrawMatchStatus, down to
        // the cut to whole pixels, so that the box lies where the text really is.
        if (game->gameType == GAMETYPE_ATTACK_DEFEND && !game->gameOver && normal1) {
            const float digits = normal1->GetTextWidth("0:00");
            const char* label = "Defend time remaining: ";
            drawn.push_back(TextBoxAt(normal1, float(int32_t(635 - digits - normal1->GetTextWidth(label))), 10, label));
            int32_t minutes, seconds;
            DefenceShown(game, now, minutes, seconds);
            char shown[32];
            std::snprintf(shown, sizeof shown, "%d:%02d", minutes, seconds);
            drawn.push_back(TextBoxAt(normal1, float(int32_t(635 - digits)), 10, shown));
        }
    }
    if (game->gameOver && normal1)
        for (const EndText& e : EndTexts())
            drawn.push_back(TextBoxAt(normal1, float(CentredOn(normal1, 320, e.text)), float(e.y), e.text));
    const float height = float(big->glyphHeight) * big->scale;
    // The lines want heights 190 and 290. The first to be placed adds its own box to the list, so
    // the second also avoids it, wherever it ended up.
    for (const auto& [y, text] : {std::pair<int32_t, const char*>{190, hud_centre_text}, {290, hud_second_text}}) {
        if (!*text) continue;
        const TextPlace at = NearestClearPlace({CentredOn(big, 320, text), y}, big->GetTextWidth(text), height, drawn,
                                               float(w), float(h));
        big->Printf(device, at.x, at.y, "%s", text);
        drawn.push_back(TextBoxAt(big, float(at.x), float(at.y), text));
    }
}

void DrawEndTexts(GameLocal* game) {
    RenderDevice* device = MatchDevice(game);
    Font* normal1 = GetFont(FONT_NORMAL1);
    for (const EndText& e : EndTexts()) Centred(device, normal1, e.y, e.text);
}
