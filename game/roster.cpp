/*
 * Keeps one global table of eight slots and two teams for a match and lays out the scoreboard from
 * it. The value in slotRecord decides how a slot behaves: an index from 0 up ties it to a stored
 * character, ROSTER_NETWORK_SLOT makes it a used slot without a record, and -1 leaves it out of
 * the board and the ranking. The setters fill the slots, CountHit raises their counters, and the
 * layout reads them afresh on each call. Drawing and measuring run the same layout with different
 * callbacks, so the boxes follow what is drawn.
 */
#include "game/roster.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/font.h"
#include "engine/timer.h"
#include "frontend/record_store.h"
#include "game/match_fonts.h"

// The values go to the members by position, so they must stay in the order of the struct. Slots
// start unused, and the team overrides start at -1 so that the summed scores are shown.
Roster roster = {
    {-1, -1, -1, -1, -1, -1, -1, -1},
    {"No name", "No name", "No name", "No name", "No name", "No name", "No name", "No name"},
    {-1, -1, -1, -1, -1, -1, -1, -1},
    {},
    {},
    {},
    {},
    {-1, -1},
    10.0f,
    10.0f,
    1.0f,
};

namespace {

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < ROSTER_SLOTS; }

// Negative slot values, -1 as well as ROSTER_NETWORK_SLOT, are stopped here before the store is
// asked. Callers take null to mean that no stored character stands behind the slot.
PlayerRecord* StoredRecord(int32_t index) { return index >= 0 ? GetPlayerStore().Get(index) : nullptr; }

void SetName(int32_t slot, const char* name) {
    std::snprintf(roster.slotName[slot], ROSTER_NAME_SIZE, "%s", name ? name : "");
}

// A record's nickname, read within its field.
void TakeRecordName(int32_t slot, const PlayerRecord& record) {
    std::string_view nick = RecordText(record.nickname);
    // The view carries its own length, so the precision stops the read there and no terminator is
    // needed in the record.
    std::snprintf(roster.slotName[slot], ROSTER_NAME_SIZE, "%.*s", int(nick.size()), nick.data());
}

// ROSTER_NETWORK_SLOT is negative too, so a plain test for >= 0 would drop those players from the
// board and the ranking.
bool SlotUsed(int32_t slot) { return roster.slotRecord[slot] >= 0 || roster.slotRecord[slot] == ROSTER_NETWORK_SLOT; }

float SlotRating(int32_t slot) { return PlayerRating(roster.slotScore[slot], roster.slotAgainst[slot]); }

}  // namespace

// Restarts names and counters but leaves slot teams, team names, colours and score overrides as
// they were; those have their own setters. Each call adds a game to every stored record it is
// given, so it belongs once at the start of a match.
void ResetRoster(const int32_t records[ROSTER_SLOTS]) {
    for (int32_t i = 0; i < ROSTER_SLOTS; ++i) {
        roster.slotRecord[i] = records[i];
        roster.slotScore[i] = 0;
        roster.slotAgainst[i] = 0;
        SetName(i, "No name");
        if (PlayerRecord* record = StoredRecord(records[i])) {
            record->games += 1;
            TakeRecordName(i, *record);
        }
    }
}

void SetTeam(int32_t team, const char* name, float r, float g, float b) {
    if ((team != 0 && team != 1) || !name) return;
    std::snprintf(roster.teamName[team], ROSTER_NAME_SIZE, "%s", name);
    roster.teamColour[team] = {r, g, b};
    // Naming a team also drops a fixed score set earlier, so the board returns to the sum of its
    // slots.
    roster.teamScoreOverride[team] = -1;
}

void SetSlotTeams(const int32_t teams[ROSTER_SLOTS]) {
    for (int32_t i = 0; i < ROSTER_SLOTS; ++i) roster.slotTeam[i] = teams[i];
}

// Puts a character into one slot with fresh counters and adds a game to its record, as ResetRoster
// does for all eight. The slot's team is not changed, so SetSlotTeam is needed when it differs.
void SetSlotPlayer(int32_t slot, int32_t record) {
    if (!ValidSlot(slot)) return;
    roster.slotRecord[slot] = record;
    if (PlayerRecord* stored = StoredRecord(record)) {
        stored->games += 1;
        TakeRecordName(slot, *stored);
    } else {
        SetName(slot, "No name");
    }
    roster.slotScore[slot] = 0;
    roster.slotAgainst[slot] = 0;
}

void SetSlotTeam(int32_t slot, int32_t team) {
    if (ValidSlot(slot)) roster.slotTeam[slot] = team;
}

// The counters are taken from the caller instead of starting at zero, and no stored record is
// touched.
void SetNamedSlot(int32_t slot, int32_t team, const char* name, int32_t score, int32_t against) {
    if (!ValidSlot(slot)) return;
    roster.slotRecord[slot] = ROSTER_NETWORK_SLOT;
    roster.slotTeam[slot] = team;
    SetName(slot, name);
    roster.slotScore[slot] = score;
    roster.slotAgainst[slot] = against;
}

void ClearSlot(int32_t slot) {
    if (!ValidSlot(slot)) return;
    roster.slotRecord[slot] = -1;
    roster.slotTeam[slot] = 0;
    SetName(slot, "No name");
    roster.slotScore[slot] = 0;
    roster.slotAgainst[slot] = 0;
}

// The source slot keeps its contents. Until it is cleared or refilled, the same player stands in
// both slots and counts twice in the team's sum.
void MoveSlot(int32_t from, int32_t to) {
    // Equal slots must stop here, because memcpy may not copy a buffer onto itself.
    if (!ValidSlot(from) || !ValidSlot(to) || from == to) return;
    roster.slotRecord[to] = roster.slotRecord[from];
    roster.slotTeam[to] = roster.slotTeam[from];
    std::memcpy(roster.slotName[to], roster.slotName[from], ROSTER_NAME_SIZE);
    roster.slotScore[to] = roster.slotScore[from];
    roster.slotAgainst[to] = roster.slotAgainst[from];
}

// A nonzero scoredFor counts a hit made, zero a hit taken. A stored character's record and slot
// rise together, while a network slot raises only its slot counters.
void CountHit(int32_t slot, int32_t scoredFor) {
    if (!ValidSlot(slot)) return;
    int32_t index = roster.slotRecord[slot];
    if (PlayerRecord* record = StoredRecord(index)) {
        if (scoredFor)
            record->scoredFor += 1;
        else
            record->scoredAgainst += 1;
    } else if (index != ROSTER_NETWORK_SLOT) {
        // An unused slot, or an index for which the store gives no record, counts nothing.
        return;
    }
    if (scoredFor)
        roster.slotScore[slot] += 1;
    else
        roster.slotAgainst[slot] += 1;
}

// Any score from 0 up replaces the summed score on the board, so 0 really shows 0; a negative one
// brings the sum back.
void SetTeamScore(int32_t team, int32_t score) {
    if (team == 0 || team == 1) roster.teamScoreOverride[team] = score;
}

// Orders the players on the board and picks the best slot. With 10 for and 5 against it gives 11 -
// 4.5 = 6.5.
float PlayerRating(int32_t score, int32_t against) { return float(score) * 1.1f - float(against) * 0.9f; }

namespace {

// The board as it is laid out: `text` (font scale, x, y, text) for each text at its place and
// `square` (x, y, side, colour) for each team square, in the order they are drawn.
template <typename Text, typename Square> void LayScoreboard(Font* font, Text text, Square square) {
    float x = roster.scoreboardX, y = roster.scoreboardY, s = roster.scoreboardScale;
    char number[16];
    for (int32_t t = 0; t < 2; ++t) {
        int32_t count = 0, sum = 0;
        for (int32_t i = 0; i < ROSTER_SLOTS; ++i)
            if (SlotUsed(i) && roster.slotTeam[i] == t) {
                ++count;
                sum += roster.slotScore[i];
            }
        // A team without used slots takes no room, so the second team moves up to the board's
        // origin.
        if (count == 0) continue;
        // Starts far below ordinary ratings, so the loop ends with the team's highest one.
        float level = -1e9f;
        for (int32_t i = 0; i < ROSTER_SLOTS; ++i)
            if (SlotUsed(i) && roster.slotTeam[i] == t && SlotRating(i) > level) level = SlotRating(i);
        int32_t shown = roster.teamScoreOverride[t] >= 0 ? roster.teamScoreOverride[t] : sum;
        std::snprintf(number, sizeof number, "%d", shown);
        text(1.4f * s, int32_t(x), int32_t(y - 4 * s), number);
        text(1.2f * s, int32_t(x + 40 * s), int32_t(y), roster.teamName[t]);
        // CentredOn is given no scale, so the font must already have the heading's size when the
        // three positions are worked out.
        font->scale = 0.6f * s;
        text(0.6f * s, CentredOn(font, x + 256 * s, "Score"), int32_t(y), "Score");
        text(0.6f * s, CentredOn(font, x + 236 * s, "For"), int32_t(y + 15 * s), "For");
        text(0.6f * s, CentredOn(font, x + 276 * s, "Against"), int32_t(y + 15 * s), "Against");
        y += 32 * s;
        const Vector3& c = roster.teamColour[t];
        // Ranks without sorting: each round lays out the slots whose rating equals level, then
        // steps down to the next lower rating. Ratings of 6.5, 6.5 and 2.2 give two rows, then
        // one, and the third round finds none. There are never more distinct ratings than players,
        // so count rounds are enough.
        for (int32_t round = 0; round < count; ++round) {
            for (int32_t i = 0; i < ROSTER_SLOTS; ++i) {
                if (!SlotUsed(i) || roster.slotTeam[i] != t || SlotRating(i) != level) continue;
                square(x + 40 * s, y + 8 * s, 8 * s, c);
                text(s, int32_t(x + 56 * s), int32_t(y), roster.slotName[i]);
                std::snprintf(number, sizeof number, "%d", roster.slotScore[i]);
                text(0.8f * s, int32_t(x + 230 * s), int32_t(y + 4 * s), number);
                std::snprintf(number, sizeof number, "%d", roster.slotAgainst[i]);
                text(0.8f * s, int32_t(x + 270 * s), int32_t(y + 4 * s), number);
                y += 17 * s;
            }
            float next = -1e9f;
            for (int32_t i = 0; i < ROSTER_SLOTS; ++i)
                if (SlotUsed(i) && roster.slotTeam[i] == t && SlotRating(i) < level && SlotRating(i) > next)
                    next = SlotRating(i);
            level = next;
        }
        y += 15 * s;
    }
}

}  // namespace

void DrawScoreboard(RenderDevice* device, Font* font) {
    if (!font) return;
    LayScoreboard(
        font,
        [&](float scale, int32_t x, int32_t y, const char* text) {
            // The font keeps the size of the last text drawn, so later users of it must set their
            // own scale.
            font->scale = scale;
            font->Printf(device, x, y, "%s", text);
        },
        [&](float x, float y, float side, const Vector3& c) {
            DrawTranslucentRect(device, x, y, side, side, c.x, c.y, c.z);
        });
}

std::vector<TextBox> ScoreboardBoxes(Font* font) {
    std::vector<TextBox> boxes;
    if (!font) return boxes;
    // Measuring sets the font's scale just as drawing does; the caller's value is put back at the
    // end.
    const float kept = font->scale;
    LayScoreboard(
        font,
        [&](float scale, int32_t x, int32_t y, const char* text) {
            font->scale = scale;
            TextBox box = TextBoxAt(font, float(x), float(y), text);
            if (!box.Empty()) boxes.push_back(box);
        },
        [&](float x, float y, float side, const Vector3&) {
            boxes.push_back({x, y, x + side, y + side});
        });
    font->scale = kept;
    return boxes;
}

void SetScoreboardX(float x) { roster.scoreboardX = x; }
void SetScoreboardY(float y) { roster.scoreboardY = y; }
void SetScoreboardScale(float s) { roster.scoreboardScale = s; }

int32_t PickRandomCharacter() {
    PlayerStore& store = GetPlayerStore();
    int32_t count = store.Count();
    // Also keeps the modulo below from dividing by zero.
    if (count <= 0) return -1;
    // Enough draws to find one of a handful of stored characters among many players; past
    // that the first non-human record in store order is taken.
    for (int32_t attempt = 0; attempt < 1000; ++attempt) {
        int32_t index = Random() % count;
        if (!store.Get(index)->human) return index;
    }
    // Looks at every record once, so -1 after it means that all of them are human players.
    for (int32_t i = 0; i < count; ++i)
        if (!store.Get(i)->human) return i;
    return -1;
}

const char* GetSlotName(int32_t slot) { return ValidSlot(slot) ? roster.slotName[slot] : "No name"; }
int32_t GetSlotPlayer(int32_t slot) { return ValidSlot(slot) ? roster.slotRecord[slot] : 0; }

int32_t GetBestSlot() {
    int32_t best = -1;
    for (int32_t i = 0; i < ROSTER_SLOTS; ++i) {
        if (!SlotUsed(i) || (roster.slotTeam[i] != 0 && roster.slotTeam[i] != 1)) continue;
        // The strict comparison leaves a tie with the lower slot. The result stays -1 when no used
        // slot is on team 0 or 1.
        if (best < 0 || SlotRating(i) > SlotRating(best)) best = i;
    }
    return best;
}

int32_t GetSlotScore(int32_t slot) { return ValidSlot(slot) ? roster.slotScore[slot] : 0; }
int32_t GetSlotAgainst(int32_t slot) { return ValidSlot(slot) ? roster.slotAgainst[slot] : 0; }
