// The models of the characters, guns and arenas that the front end shows as 3D icons,
// indexed by the model number their records carry.
#pragma once
#include <cstdint>

constexpr int32_t CHARACTER_MODELS = 4;
constexpr int32_t GUN_MODELS = 3;
constexpr int32_t ARENA_MODELS = 5;

inline constexpr const char* CHARACTER_FILES[CHARACTER_MODELS] = {
    "menu.dat/gameicon/male1.3ds", "menu.dat/gameicon/male2.3ds", "menu.dat/gameicon/female1.3ds",
    "menu.dat/gameicon/female2.3ds"};
inline constexpr const char* GUN_FILES[GUN_MODELS] = {"menu.dat/gameicon/gunp.3ds", "menu.dat/gameicon/guna.3ds",
                                                      "menu.dat/gameicon/gunb.3ds"};
inline constexpr const char* ARENA_FILES[ARENA_MODELS] = {
    "menu.dat/gameicon/bunker.3ds", "menu.dat/gameicon/gloomy.3ds", "menu.dat/gameicon/irish.3ds",
    "menu.dat/gameicon/hilltop.3ds", "menu.dat/gameicon/ghetto.3ds"};
