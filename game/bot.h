// Computer-controlled players: how one joins the match, and its brain: patrol the
// waypoints toward the rules' goal, run now and then, look for enemies, aim and fire.
#pragma once
#include <cstdint>
#include <string>

class GameLocal;
class Texture;
struct Player;

constexpr uint32_t BOT_FIRE_INTERVAL = 5000;
constexpr uint32_t BOT_STILL_RESPAWN_MS = 8000;
constexpr float BOT_SIGHT_RANGE = 600.0f;
constexpr float BOT_SEEN_TOLERANCE = 37.5f;
constexpr float BOT_PROGRESS_DISTANCE = 100.0f;

// The four character models' folders (male1, male2, female1, female2) and the folder their
// models' textures come from; network players are built from the same.
extern const char* const CHARACTER_FOLDERS[4];
extern const char* const BOT_SKIN_FOLDER;

// The character model in `folder` (one of CHARACTER_FOLDERS) on the player: its vertex
// animation, its model set (whose textures load from `textureFolder` into the match's player
// textures) and its first mesh object, welded. False, with no mesh on the player, when the
// model did not load; the set stays with the player, whose destructor frees it.
bool LoadCharacterModel(GameLocal* game, Player* player, const std::string& folder,
                        const char* textureFolder = BOT_SKIN_FOLDER);
// A skin from `folder` out of the player textures on every polygon of the player's mesh:
// `skin` 0 "ared.jpg", 1 "ablue.jpg", 2 "aneut.jpg", -1 the team's ("ared.jpg" for red, else
// "ablue.jpg"); the texture, or null when it did not load.
Texture* SkinCharacter(Player* player, const std::string& folder, int32_t skin = -1);

// Nothing when eight players are in the match. False (logged, nobody added) when the
// character model does not load.
bool AddBot(GameLocal* game, int32_t team, int32_t role);
// The bot part of UpdatePlayer, after the steps every player shares.
void UpdateBot(Player* bot);
void BotStart(Player* bot);
void BotPatrol(Player* bot);
void BotOut(Player* bot);
void BotCheckTarget(Player* bot);
void BotScanForEnemies(Player* bot);
