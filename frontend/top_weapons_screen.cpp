/*
 * Fills the weapons table that TopListScreen shows, after sorting the weapon store. The cells of a
 * row get rising delays, so the row builds up from left to right.
 */
#include "frontend/top_weapons_screen.h"

#include <algorithm>

#include "frontend/page_browser.h"
#include "frontend/record_store.h"
#include "menulib/text_effect.h"

void TopWeaponsScreen::LayOutTable(TextEffect* table, Font* font) {
    AddTextLine(table, font, 600, 190, 180, 0.6f, "Designation");
    AddTextLine(table, font, 700, 340, 180, 0.6f, "Type");
    AddCenteredText(table, font, 800, 450, 180, 0.6f, "Used");
    AddCenteredText(table, font, 900, 490, 180, 0.6f, "For");
    AddCenteredText(table, font, 1000, 530, 180, 0.6f, "Against");
    WeaponStore& weapons = GetWeaponStore();
    weapons.Sort(0);
    const int32_t rows = std::min(weapons.Count(), ROWS);
    for (int32_t i = 0; i < rows; ++i) {
        const WeaponRecord& r = *weapons.Get(i);
        // The first row's cells from designation to last counter use delays 600 to 1000, the same
        // as their column headings. The fifth row has y 320, x 140 and d 1400, so its rank comes
        // at 1300 and its last counter at 1800.
        const int32_t y = 200 + 30 * i, xo = 180 - 10 * i, d = 600 + 200 * i;
        AddNumberLine(table, font, d - 100, xo - 30, y, 1.0f, i + 1);
        AddTextLine(table, font, d, xo, y, 1.0f, FieldText(r.designation).c_str());
        AddTextLine(table, font, d + 100, xo + 150, y, 1.0f, FieldText(r.type).c_str());
        AddNumberLine(table, font, d + 200, xo + 260, y, 1.0f, r.timesUsed);
        AddNumberLine(table, font, d + 300, xo + 300, y, 1.0f, r.scoredFor);
        AddNumberLine(table, font, d + 400, xo + 340, y, 1.0f, r.scoredAgainst);
    }
}
