// The loop of one match and its frame: messages, the two fixed keys, and every frame's
// work in its fixed order (round start, pellets, players, countdowns, network, level, end
// of the match, sounds, first-person gun and head-up display).
#pragma once
#include <cstdint>

class GameLocal;
class RenderDevice;

constexpr int32_t HUD_TEXT_SIZE = 128;
constexpr int32_t END_TEXT_SIZE = 256;
constexpr uint32_t SUICIDE_ARMED_MS = 4000;

extern int32_t quit_match;
extern char hud_centre_text[HUD_TEXT_SIZE];
extern int32_t hud_countdown;  // -1 = none
extern uint32_t hud_countdown_tick;
extern char hud_second_text[HUD_TEXT_SIZE];
extern char end_text[END_TEXT_SIZE];
extern uint8_t suicide_armed;
extern uint32_t suicide_armed_at;
extern uint8_t suicide_key_latch;

// The centre line with its countdown of seconds (4 for the team and hit-out announcements).
void SetCentreText(const char* text, int32_t countdown);
// Clears the frame's texts and the suicide prompt, as a new match finds them.
void ResetMatchFrameState();

// Has the match's device make, now, every drawing state the round's frames can need: the
// level's scene with its pooled pellets and splats, the players and flags under a sheared
// heading (as a bot facing a point above it draws them), the first-person gun and the sky,
// drawn where nothing reaches the screen. The round's start does it, once everything it draws is in
// place.
void PrepareMatchDrawing(GameLocal* game);

// Runs until Esc or the network layer sets `quit_match` (true), or WM_QUIT arrives (false;
// the message is consumed and only the match ends), or a quit signal has come (false).
bool RunMainLoop(GameLocal* game);
void UpdateGameFrame(GameLocal* game);
// Saves the screen as prefix + yymmddhhmmss + "." + extension in the working folder.
void TakeScreenshot(RenderDevice* device, const char* prefix, const char* extension);
