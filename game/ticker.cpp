/*
 * Keeps the feed as an array of rows with the newest last, and words the announcements that go
 * into it. The announcement functions format into one shared buffer and return it without pushing;
 * a push copies the text behind a time stamp, after which the buffer may be reused. DrawTicker and
 * TickerBoxes lay out the same rows, so a change to position or scale in one must be made in the
 * other.
 */
#include "game/ticker.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/font.h"
#include "engine/timer.h"
#include "game/match_fonts.h"
#include "game/roster.h"

// Row 0 is the oldest. A row whose first character is zero counts as unused and is neither drawn
// nor measured.
char tickerLines[TICKER_LINES][TICKER_LINE_SIZE];
Vector3 tickerColours[TICKER_LINES];

namespace {

char announcement[ANNOUNCEMENT_SIZE];

// The victim is the first argument here and the shooter the second. The last two entries are
// equal, which gives that wording two of the six draws.
const char* const VICTIM_FIRST[6] = {
    "%s almost choked on %s's pellet.", "%s feels %s's power.",         "%s is taken out by %s.",
    "%s gets painted by %s.",           "%s is a sitting duck for %s.", "%s is a sitting duck for %s.",
};
const char* const SHOOTER_FIRST[4] = {
    "%s sends %s off the field with a good hit.",
    "%s must be a marksman. %s is the latest victim.",
    "Great shot by %s! %s is out.",
    "%s gets a clean hit on %s.",
};
const char* const WINNER[3] = {"%s wins!", "%s is the last one standing.", "Congratulations go out to the winner, %s."};

// Only the fixed wordings are formats; names are arguments (snprintf cuts at the buffer).
const char* Announce(const char* format, const char* a, const char* b = "") {
    // A null name prints as nothing. Wordings with a single %s ignore the second argument.
    std::snprintf(announcement, sizeof announcement, format, a ? a : "", b ? b : "");
    return announcement;
}

// Team 0 is red and 1 is blue; another value yields the bug text without the name.
const char* ByTeam(int32_t team, const char* red, const char* blue, const char* bug, const char* name) {
    if (team == 0) return Announce(red, name);
    if (team == 1) return Announce(blue, name);
    return Announce("%s", bug);
}

}  // namespace

void ClearTicker() {
    for (int32_t i = 0; i < TICKER_LINES; ++i) {
        tickerLines[i][0] = 0;
        tickerColours[i] = {};
    }
}

void PushTickerLine(uint32_t timeMs, int32_t team, const char* text) {
    // Moves rows 1 to 5 up by one, which drops row 0 and frees the last row for the new text.
    for (int32_t i = 0; i + 1 < TICKER_LINES; ++i) {
        std::memcpy(tickerLines[i], tickerLines[i + 1], TICKER_LINE_SIZE);
        tickerColours[i] = tickerColours[i + 1];
    }
    // For 83456 ms, t is 83.456, so whole is 83 and hundredths is 8345 % 100 = 45, which prints as
    // 01:23:45. Minutes run on past 59, as there is no hour field.
    float t = float(timeMs) * 0.001f;
    int32_t hundredths = int32_t(t * 100) % 100;
    int32_t whole = int32_t(t);
    std::snprintf(tickerLines[TICKER_LINES - 1], TICKER_LINE_SIZE, "%02d:%02d:%02d - %s", whole / 60, whole % 60,
                  hundredths, text ? text : "");
    // The range test keeps other team values from indexing teamColour.
    tickerColours[TICKER_LINES - 1] = (team == 0 || team == 1) ? roster.teamColour[team] : Vector3();
}

void PushTickerMessage(uint32_t timeMs, int32_t team, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Cut at 255 characters here, then again by the push: a stamp such as "01:23:45 - " takes 11
    // of the 127 a row can hold.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    PushTickerLine(timeMs, team, text);
}

void DrawTicker(RenderDevice* device, Font* font) {
    if (!font) return;
    for (int32_t i = 0; i < TICKER_LINES; ++i) {
        // Rows start at 398 and lie 12 apart, so the newest is at 458. Unused rows keep their
        // place, and the first line of a match appears at the bottom.
        int32_t y = 398 + 12 * i;
        if (!tickerLines[i][0]) continue;
        const Vector3& c = tickerColours[i];
        DrawTranslucentRect(device, 10, float(y + 4), 6, 6, c.x, c.y, c.z);
        font->scale = 0.6f;
        // Passed as an argument so that a percent sign in a player's name is printed as it stands.
        font->Printf(device, 25, y, "%s", tickerLines[i]);
    }
}

std::vector<TextBox> TickerBoxes(Font* font) {
    std::vector<TextBox> boxes;
    if (!font) return boxes;
    const float kept = font->scale;
    // Text has to be measured at the scale it is drawn with; the caller's scale is put back below.
    font->scale = 0.6f;
    for (int32_t i = 0; i < TICKER_LINES; ++i) {
        const float y = float(398 + 12 * i);
        if (!tickerLines[i][0]) continue;
        // The 6 by 6 square of DrawTicker as corners: for row 0 it spans 10 to 16 across and 402
        // to 408 down.
        boxes.push_back({10, y + 4, 16, y + 10});
        boxes.push_back(TextBoxAt(font, 25, y, tickerLines[i]));
    }
    font->scale = kept;
    return boxes;
}

const char* JoinGame(const char* name, int32_t team) {
    return ByTeam(team, "%s has joined the red team", "%s has joined the blue team",
                  "BUG: Illegal team value to JoinGame", name);
}

const char* PlayerHit(const char* victim, const char* shooter) {
    // One draw picks the group and a second the wording. The name order differs between the
    // groups, so the arguments are swapped with them.
    if (Random() & 1) return Announce(SHOOTER_FIRST[Random() % 4], shooter, victim);
    return Announce(VICTIM_FIRST[Random() % 6], victim, shooter);
}

const char* TakeFlag(const char* name, int32_t team) {
    return ByTeam(team, "%s took the red flag!", "%s took the blue flag!", "BUG: Illegal team value to TakeFlag", name);
}

const char* LostFlag(const char* name, int32_t team) {
    return ByTeam(team, "%s dropped the red flag!", "%s dropped the blue flag!", "BUG: Illegal team value to LostFlag",
                  name);
}

const char* TeamWin(int32_t team) {
    return ByTeam(team, "Red team wins.", "Blue team wins.", "BUG: Illegal team value to TeamWin", "");
}

const char* PlayerWin(const char* name) { return Announce(WINNER[Random() % 3], name); }
