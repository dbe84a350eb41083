// The top competitors and top weapons: the tables ranked from record files with ties, with
// fewer records than places and with an empty store, the rank "10" set further left, and
// the screens' codes on the recording device.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "frontend/game_state.h"
#include "frontend/screen_run.h"
#include "frontend/top_competitors_screen.h"
#include "frontend/top_weapons_screen.h"
#include "menulib/text_effect.h"
#include "page_probe.h"
#include "platform/messages.h"
#include "screen_fixture.h"

namespace {

using TopLists = ScreenTest;

// One line of the table: where its first letter lands, its text, and the start delay of its
// first letter.
struct Row {
    // Read from path[2]; in a table row this is the x of the rank, which is laid out first.
    float x = 0;
    std::string text;
    int32_t delay = 0;
};

// The table's lines by their y, laid out at `now`.
std::map<int, Row> Lines(const TextEffect& table, int32_t now) {
    // Keyed by whole y, so the map runs from top to bottom: the header at 180, then the rows from
    // 200.
    std::map<int, Row> lines;
    for (int i = 0; i < table.cursor; ++i) {
        const EffectLetter& l = table.letters[i];
        Row& row = lines[int(l.path[2].y)];
        // The first letter met fixes x and delay, and later ones add only their text. The items of
        // a line therefore run together, as in "NicknameSessionsWinLose".
        if (row.text.empty()) {
            row.x = l.path[2].x;
            // Start times are absolute, so `now` must be the time at which the table was laid out;
            // a clock that moved in between would shift every delay.
            row.delay = l.startTime - now;
        }
        row.text += char(l.character);
    }
    return lines;
}

// The items of a row in the order laid out: each item is one text line, whose first letter
// starts its flight at the line's own starting point (x -100).
std::vector<std::pair<int, std::string>> Items(const TextEffect& table, int y) {
    std::vector<std::pair<int, std::string>> items;
    for (int i = 0; i < table.cursor; ++i) {
        const EffectLetter& l = table.letters[i];
        if (int(l.path[2].y) != y) continue;
        // The check for an empty list comes first so that back() below has an item even if the
        // row's first letter does not start at -100. A competitor row ranked first begins {200,
        // "1"}, {230, "Ben"}.
        if (items.empty() || l.path[1].x == -100) items.push_back({int(l.path[2].x), ""});
        items.back().second += char(l.character);
    }
    return items;
}

// Only name, score and id vary. The fixed counters differ from each other, 2 uses and 1 against,
// so swapped columns would show.
WeaponRecord Weapon(const char* name, int32_t scoredFor, uint8_t id) {
    WeaponRecord r{};
    SetRecordText(r.designation, name);
    SetRecordText(r.type, "Pump");
    r.scoredFor = scoredFor;
    r.timesUsed = 2;
    r.scoredAgainst = 1;
    r.weaponId = id;
    return r;
}

TEST_F(TopLists, CompetitorsRankedWithTiesInStoreOrderAndFewerRecordsThanPlaces) {
    // The scores stand as 10, 20, 10, 20: a stable ranking gives Ben, Dov, Ann, Cat, while an
    // unstable one could swap either pair.
    LoadRecords(GetPlayerStore(), folder.dir, "player.rec",
                std::vector<PlayerRecord>{Player("Ann", false, 10), Player("Ben", true, 20), Player("Cat", false, 10),
                                          Player("Dov", false, 20)});
    TopCompetitorsScreen screen;
    TextEffect table(512);
    screen.LayOutTable(&table, fontA.get());
    const auto lines = Lines(table, NowMs());
    ASSERT_EQ(lines.size(), 5u) << "the header and four rows";
    EXPECT_EQ(lines.at(180).text, "NicknameSessionsWinLose");
    // Equal scores keep their order in the store; humans and built-in characters alike.
    const char* order[] = {"Ben", "Dov", "Ann", "Cat"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Each row sits 20 pixels lower and 10 further left. Row 0 has its rank at 200, name at
        // 230, sessions at 440, wins at 480 and losses at 520; row 3 has its rank at 170.
        const int y = 200 + 20 * i, xo = 230 - 10 * i;
        const auto items = Items(table, y);
        // Read by rank, so the store itself must be in ranked order once the table is laid out:
        // Get(0) has to be Ben with 20, not Ann, who was loaded first.
        const std::string sf = std::to_string(GetPlayerStore().Get(i)->scoredFor);
        EXPECT_EQ(
            items,
            (std::vector<std::pair<int, std::string>>{
                {xo - 30, std::to_string(i + 1)}, {xo, order[i]}, {xo + 210, "3"}, {xo + 250, sf}, {xo + 290, "1"}}));
        // The rows start 200 ms apart: 500, 700, 900 and 1100.
        EXPECT_EQ(lines.at(y).delay, 500 + 200 * i);
    }
}

TEST_F(TopLists, TenOfTheSeededCompetitorsAndRankTenSixteenPixelsLeftOfNine) {
    // With no more records than the ten places, the row limit would go untested.
    ASSERT_GE(GetPlayerStore().Count(), 50);
    TopCompetitorsScreen screen;
    TextEffect table(512);
    screen.LayOutTable(&table, fontA.get());
    const auto lines = Lines(table, NowMs());
    EXPECT_EQ(lines.size(), 11u) << "the header and exactly ten rows";
    const auto nine = Items(table, 200 + 20 * 8), ten = Items(table, 200 + 20 * 9);
    EXPECT_EQ(nine.at(0), (std::pair<int, std::string>{120, "9"}));
    // Row 9 has its name at 230 - 90 = 140, which would put the rank at 110; "10" stands 6 further
    // left, at 104, so that its extra digit has room.
    EXPECT_EQ(ten.at(0), (std::pair<int, std::string>{104, "10"}));
    const auto eight = Items(table, 200 + 20 * 7);
    EXPECT_EQ(eight.at(0).first - nine.at(0).first, 10) << "the other ranks step 10 pixels";
}

TEST_F(TopLists, AnEmptyStoreShowsOnlyTheHeader) {
    // Both stores are loaded from files without records; the header must still be laid out, with
    // no row below it.
    LoadRecords(GetPlayerStore(), folder.dir, "player.rec", std::vector<PlayerRecord>{});
    LoadRecords(GetWeaponStore(), folder.dir, "weapon.rec", std::vector<WeaponRecord>{});
    TopCompetitorsScreen competitors;
    TextEffect players(512);
    competitors.LayOutTable(&players, fontA.get());
    EXPECT_EQ(Lines(players, NowMs()).size(), 1u);
    TopWeaponsScreen weapons;
    TextEffect guns(512);
    weapons.LayOutTable(&guns, fontA.get());
    const auto lines = Lines(guns, NowMs());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.at(180).text, "DesignationTypeUsedForAgainst");
}

TEST_F(TopLists, FiveWeaponsRankedWithTiesAndTheirColumns) {
    // Seven records compete for five places. Rook and Kit tie at 9, Vex and Tam at 5, each pair
    // keeping its store order, and Oda with 1 and Jax with 0 drop out.
    LoadRecords(
        GetWeaponStore(), folder.dir, "weapon.rec",
        std::vector<WeaponRecord>{Weapon("Vex", 5, 0), Weapon("Rook", 9, 1), Weapon("Tam", 5, 2), Weapon("Oda", 1, 3),
                                  Weapon("Kit", 9, 4), Weapon("Jax", 0, 5), Weapon("Ivo", 7, 6)});
    TopWeaponsScreen screen;
    TextEffect table(512);
    screen.LayOutTable(&table, fontA.get());
    const auto lines = Lines(table, NowMs());
    ASSERT_EQ(lines.size(), 6u) << "the header and five rows";
    const char* order[] = {"Rook", "Kit", "Ivo", "Vex", "Tam"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Rows are 30 pixels apart here. Row 0 has its rank at 150, name at 180, type at 330, uses
        // at 440, points for at 480 and against at 520.
        const int y = 200 + 30 * i, xo = 180 - 10 * i;
        const std::string sf = std::to_string(GetWeaponStore().Get(i)->scoredFor);
        EXPECT_EQ(Items(table, y), (std::vector<std::pair<int, std::string>>{{xo - 30, std::to_string(i + 1)},
                                                                             {xo, order[i]},
                                                                             {xo + 150, "Pump"},
                                                                             {xo + 260, "2"},
                                                                             {xo + 300, sf},
                                                                             {xo + 340, "1"}}));
        EXPECT_EQ(lines.at(y).delay, 600 + 200 * i - 100) << "the rank flies in first";
    }
    // A second visit shows the same table: nothing raises the weapon counters.
    TextEffect again(512);
    // This lays out a store that is already ranked, so the tie at 9 must leave Rook before Kit.
    // Item 0 is the rank and item 1 the name.
    screen.LayOutTable(&again, fontA.get());
    EXPECT_EQ(Items(again, 200).at(1).second, "Rook");
}

TEST_F(TopLists, BackReturnsToTheStatisticsAndIdleOrQuitToTheMainMenu) {
    for (bool weapons : {false, true}) {
        SCOPED_TRACE(weapons ? "weapons" : "competitors");
        // Each visit gets a screen object of its own, so nothing kept by an earlier visit can
        // influence the next.
        TopCompetitorsScreen c1, c2, c3;
        TopWeaponsScreen w1, w2, w3;
        // Both arguments bind to the common base class and the flag chooses between them, so one
        // body tests both screens.
        auto pick = [&](TopListScreen& c, TopListScreen& w) -> MenuScreen& { return weapons ? w : c; };
        Visit back = RunScreen(pick(c1, w1), [&](int frame) {
            // Pressed 3 seconds in, after the last competitor rank has started its flight at 500 +
            // 200 * 9 = 2300 ms.
            if (frame == 3000 / FRAME_MS) Press(585, 40);
        });
        EXPECT_EQ(back.code, GAMESTATE_STATISTICS);
        Visit idle = RunScreen(pick(c2, w2));
        EXPECT_EQ(idle.code, GAMESTATE_MAINMENU);
        EXPECT_GT(idle.FirstFadingFrame() * FRAME_MS, SCREEN_IDLE_MS);
        // Together with the check above, this leaves a window of six frames after the idle limit,
        // so a screen that leaves too early fails as well as one that lingers.
        EXPECT_LE(idle.FirstFadingFrame() * FRAME_MS, SCREEN_IDLE_MS + 6 * FRAME_MS);
        Visit quit = RunScreen(pick(c3, w3), [&](int frame) {
            if (frame == 50) platform::PostQuitMessage(0);
        });
        EXPECT_EQ(quit.code, GAMESTATE_MAINMENU);
    }
}

}  // namespace
