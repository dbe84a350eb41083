// The match's eight score slots and two teams, and the scoreboard that draws them. Hits
// counted in a slot tied to a stored character also raise that record's counters.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/vector.h"

class Font;
struct TextBox;
class RenderDevice;

constexpr int32_t ROSTER_SLOTS = 8;
constexpr int32_t ROSTER_NAME_SIZE = 64;
constexpr int32_t ROSTER_NETWORK_SLOT = -10;  // a slot that carries only a name

struct Roster {
    int32_t slotRecord[ROSTER_SLOTS];
    char slotName[ROSTER_SLOTS][ROSTER_NAME_SIZE];
    int32_t slotTeam[ROSTER_SLOTS];
    int32_t slotScore[ROSTER_SLOTS];
    int32_t slotAgainst[ROSTER_SLOTS];
    char teamName[2][ROSTER_NAME_SIZE];
    Vector3 teamColour[2];
    int32_t teamScoreOverride[2];
    float scoreboardX, scoreboardY, scoreboardScale;
};
extern Roster roster;

void ResetRoster(const int32_t records[ROSTER_SLOTS]);
void SetTeam(int32_t team, const char* name, float r, float g, float b);
void SetSlotTeams(const int32_t teams[ROSTER_SLOTS]);
void SetSlotPlayer(int32_t slot, int32_t record);
void SetSlotTeam(int32_t slot, int32_t team);
// The name is cut to the slot (a peer's name need not end within it).
void SetNamedSlot(int32_t slot, int32_t team, const char* name, int32_t score, int32_t against);
void ClearSlot(int32_t slot);
// Copies slot `from` whole (record, team, name, score, against) over slot `to`.
void MoveSlot(int32_t from, int32_t to);
void CountHit(int32_t slot, int32_t scoredFor);
void SetTeamScore(int32_t team, int32_t score);
float PlayerRating(int32_t score, int32_t against);
void DrawScoreboard(RenderDevice* device, Font* font);
// What DrawScoreboard covers with `font` at the board's origin and scale: the box of every
// text and square of it, none when it draws nothing.
std::vector<TextBox> ScoreboardBoxes(Font* font);
void SetScoreboardX(float x);
void SetScoreboardY(float y);
void SetScoreboardScale(float s);
// A random stored character that is not a human player's; -1 when the store has none
// (the draw is bounded, so a hand-edited store cannot hang the match start).
int32_t PickRandomCharacter();
// Slots outside 0-7 give "No name" and 0.
const char* GetSlotName(int32_t slot);
int32_t GetSlotPlayer(int32_t slot);
int32_t GetBestSlot();
int32_t GetSlotScore(int32_t slot);
int32_t GetSlotAgainst(int32_t slot);
