/*
 * Fills the competitors table that TopListScreen shows: it sorts the player store, then adds one
 * line of text and numbers per record to the given text effect.
 */
#include "frontend/top_competitors_screen.h"

#include <algorithm>

#include "frontend/page_browser.h"
#include "frontend/record_store.h"
#include "menulib/text_effect.h"

void TopCompetitorsScreen::LayOutTable(TextEffect* table, Font* font) {
    AddTextLine(table, font, 500, 240, 180, 0.6f, "Nickname");
    AddCenteredText(table, font, 500, 450, 180, 0.6f, "Sessions");
    AddCenteredText(table, font, 500, 490, 180, 0.6f, "Win");
    AddCenteredText(table, font, 500, 530, 180, 0.6f, "Lose");
    PlayerStore& players = GetPlayerStore();
    players.SortByScore();
    // Fewer than ten records give a shorter table, and an empty store leaves only the header.
    const int32_t rows = std::min(players.Count(), ROWS);
    for (int32_t i = 0; i < rows; ++i) {
        const PlayerRecord& r = *players.Get(i);
        // The first row has y 200, delay 500 and nickname x 230; the tenth has y 380, delay 2300
        // and x 140, with its "10" at 104.
        const int32_t y = 200 + 20 * i, delay = 500 + 200 * i, xo = 230 - 10 * i;
        // The two digits of "10" start further left.
        AddNumberLine(table, font, delay, i + 1 < 10 ? xo - 30 : xo - 36, y, 1.0f, i + 1);
        AddTextLine(table, font, delay, xo, y, 1.0f, FieldText(r.nickname).c_str());
        AddNumberLine(table, font, delay, xo + 210, y, 1.0f, r.games);
        AddNumberLine(table, font, delay, xo + 250, y, 1.0f, r.scoredFor);
        AddNumberLine(table, font, delay, xo + 290, y, 1.0f, r.scoredAgainst);
    }
}
