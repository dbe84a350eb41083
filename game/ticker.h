// The match's kill feed (six lines stamped with the match time) and the announcement
// texts that go into it.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/vector.h"
#include "game/match_fonts.h"

class Font;
class RenderDevice;

constexpr int32_t TICKER_LINES = 6;
constexpr int32_t TICKER_LINE_SIZE = 128;
constexpr int32_t ANNOUNCEMENT_SIZE = 128;

extern char tickerLines[TICKER_LINES][TICKER_LINE_SIZE];
extern Vector3 tickerColours[TICKER_LINES];

void ClearTicker();
// Texts longer than a line are cut at its end.
void PushTickerLine(uint32_t timeMs, int32_t team, const char* text);
void PushTickerMessage(uint32_t timeMs, int32_t team, const char* format, ...) __attribute__((format(printf, 3, 4)));
void DrawTicker(RenderDevice* device, Font* font);
// What DrawTicker covers: each drawn line's square and text.
std::vector<TextBox> TickerBoxes(Font* font);

// Each returns the one shared announcement buffer (valid until the next announcement);
// long names are cut at its end.
const char* JoinGame(const char* name, int32_t team);
const char* PlayerHit(const char* victim, const char* shooter);
const char* TakeFlag(const char* name, int32_t team);
const char* LostFlag(const char* name, int32_t team);
const char* TeamWin(int32_t team);
const char* PlayerWin(const char* name);
