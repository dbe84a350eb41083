// The per-frame update of one player: its clock, animation and rule hook, then the bot
// brain, or the local player's keys, mouse, movement, gun and camera.
#pragma once
#include <cstdint>

struct Player;

constexpr uint8_t SCAN_TAB = 15;
constexpr uint8_t SCAN_F5 = 63;

void UpdatePlayer(Player* player);
// This frame's time scale: one unit per 100 ms since the previous update.
float PlayerTimeScale(const Player* player);
// Gravity, the feelers and the path check after the frame's movement (shared with bots,
// whose movement is not smoothed).
void MoveWithGravity(Player* player, bool smoothed);
