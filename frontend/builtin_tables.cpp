/*
 * Holds the constant weapons, arenas, default keys, key prompts and key names, and turns scan
 * codes and ratings into words. The tables are filled by position, so the order of values matters
 * as much as the values: default keys follow the order of the actions and key names follow the
 * scan codes, while each prompt carries its action with it. KeyName joins the fixed names to a
 * buffer filled on demand, so it can answer for all 256 byte values with text that stays valid
 * while the program runs.
 */
#include "frontend/builtin_tables.h"

#include <cstdio>

#include "platform/scan_code.h"

// Values follow the field order of WeaponEntry: four texts, the hopper, four more texts, then the
// gun model and the weapon id. The id equals the row's position, 0 to 7, whereas gun models are
// shared, as Rogue-110, Titan-90 and Goliath-110 all use 1. Each text has 31 bytes including its
// terminator, so 30 characters are the limit. Four texts take 124 bytes, which puts the hopper on
// a multiple of four and leaves no padding in the 256. The closing {} zeroes the unused bytes.
const WeaponEntry weapon_table[WEAPON_COUNT] = {
    {"Action TT-75", "Pump", "Short", "Medium", 75, "NA", "Fair", "Slow", "Medium", 0, 0, {}},
    {"Action TX-100", "Pump", "Medium", "Long", 100, "NA", "Very good", "Slow", "Long", 0, 1, {}},
    {"Rogue-110", "Semi-auto", "Short", "Short", 110, "Blow-back", "Poor", "Medium", "Short", 1, 2, {}},
    {"Rogue-125", "Semi-auto", "Medium", "Short", 125, "Blow-back", "Very good", "Fast", "Short", 2, 3, {}},
    // The hoppers are as the makers sold them, whatever the names suggest.
    {"Titan-90", "Semi-auto", "Medium", "Medium", 100, "Blow-forward", "Good", "Very fast", "Short", 1, 4, {}},
    {"Titan-100", "Semi-auto", "Long", "Medium", 90, "Blow-back", "Fair", "Fast", "Medium", 2, 5, {}},
    {"Goliath-110", "Semi-auto", "Long", "Long", 125, "Blow-forward", "Good", "Fast", "Long", 1, 6, {}},
    {"Goliath-125", "Semi-auto", "Short", "Long", 110, "Blow-forward", "Very good", "Medium", "Very long", 2, 7, {}},
};

// The descriptions are shown on the arena screen; the tips are notes for the players.
const ArenaEntry arena_table[ARENA_COUNT] = {
    {"Bunker Hill", "3.4 Sqkm",
     "In Bunker Hill, you have to make your way through plenty of multi-level bunkers to make"
     " it to the other team's base.  Be careful not to get picked off from above.",
     "Bunker Hill is built in tiers. Each base sits on a low rise at either end of the arena,"
     " and between them three rows of concrete bunkers climb towards a central ridge. The"
     " upper bunkers have firing slits that cover almost every lane below, so whoever holds"
     " the ridge decides the round. Flags stand at the back of each base inside an"
     " open-fronted pillbox; the only straight approach is covered from the roof. Send one"
     " runner along the left-hand trench, which stays below the sight lines of the top tier,"
     " and keep two players on the ridge to pin the defenders. Never stop in the gaps between"
     " bunkers: they are exactly where an upper-level shooter is looking. When defending, put"
     " someone on the roof of your pillbox and someone in the last bunker of the trench.",
     0, 0},
    {"Gloomy Woods", "3.1 Sqkm",
     "In Gloomy Woods, you have to make your way through the forest to obtain the other team's"
     " flag.  There are lots of trees to cover your passage, but not too many bunkers.",
     "Gloomy Woods is a dense stand of dark conifers with very few bunkers. The trunks give"
     " good cover but the low light makes movement hard to judge, so keep still and watch for"
     " a flicker rather than a shape. A muddy track runs the length of the wood and joins both"
     " bases; it is the quickest route and the most watched. The two flags are planted in"
     " small clearings, one beside a fallen tree and the other behind a cluster of log piles."
     " Attackers do best moving in pairs from trunk to trunk along either side of the track,"
     " never on it. The clearings themselves are killing grounds: wait at their edge until the"
     " defender shows, then rush the flag together. Defenders should hide in the undergrowth a"
     " few trees back from the clearing rather than beside the flag itself.",
     1, 1},
    {"Irish Forest", "4.1 Sqkm",
     "Irish Woods is marked by large trees and little else for cover.  Scattered through the"
     " forest are a few bunkers to hide behind, but most combatants will have to rely on"
     " mother nature to provide their cover.",
     "Irish Forest is open woodland of broad old trees with wide gaps between them and long"
     " lines of sight. Only a handful of bunkers are scattered about, mostly near the middle,"
     " and the teams fight over them from the first horn. Each flag is set at the foot of a"
     " great oak near its team's edge of the wood, with a shallow stream running across the"
     " approach. The stream bed is the only low cover on the way in: a crawling player can"
     " follow it almost to the oak unseen. Keep your long-barrelled markers at the central"
     " bunkers where range matters, and send your quickest players down the stream. Defenders"
     " should watch the banks rather than the open ground, and one player behind the oak"
     " itself is worth two in front of it.",
     2, 2},
    {"Hilltop Village", "2.5 Sqkm",
     "Hilltop Village, as the name suggests, is dominated by a group of structures atop a"
     " central hill.  Take control of the hill and you could very easily take the game.",
     "Hilltop Village is a cluster of cottages, a chapel and a walled yard on top of a single"
     " round hill, with open pasture falling away on every side. Both bases sit at the foot of"
     " the slope on opposite sides, and both flags are kept in barns at the bottom, so every"
     " attack has to go over the top or around the shoulder of the hill. The team that takes"
     " the village first can fire down on anything crossing the pasture. Rush the hill with"
     " most of the team at the start and hold the chapel, whose tower sees both barns. Send a"
     " single runner around the long way while the others keep the defenders busy. If the"
     " other team owns the hilltop, stay low behind the stone walls that run up the slope and"
     " push house by house.",
     3, 3},
    {"Ghettoville", "1.7 Sqkm",
     "In Ghettoville, make your way through an urban forest.  This is a small city where"
     " danger can lurk behind every corner.  Be careful.",
     "Ghettoville is a small run-down town of narrow streets, alleys and courtyards where"
     " almost every fight happens at short range. Semi-automatic markers with a quick rate of"
     " fire suit it best; long range counts for little. The flags are kept in two courtyards"
     " at opposite corners of the town, each reached through an archway from the main street"
     " and by a back alley behind the shops. The main street is covered from upstairs windows"
     " and from the burnt-out car at the crossroads, so avoid it. Move along the alleys, check"
     " every corner before you round it, and clear doorways with a partner. Defenders should"
     " watch both the archway and the alley; a player behind the rubbish skip in the courtyard"
     " can cover either.",
     4, 4},
};

// The position decides which action a key belongs to, and the names beside the values are only
// comments: swapping two lines swaps two bindings without any complaint from the compiler. The
// sixth value, SCAN_E, is thus the key for BIND_RELOAD_CO2. A value left out at the end would
// become 0, so a new action needs its key added here as well.
const uint8_t default_keys[KEY_ACTION_COUNT] = {
    SCAN_LEFT,        // BIND_TURN_LEFT
    SCAN_RIGHT,       // BIND_TURN_RIGHT
    SCAN_W,           // BIND_FORWARD
    SCAN_S,           // BIND_BACKWARD
    SCAN_R,           // BIND_RELOAD_HOPPER
    SCAN_E,           // BIND_RELOAD_CO2
    SCAN_Z,           // BIND_STRAFE
    SCAN_SPACE,       // BIND_SHOOT
    SCAN_A,           // BIND_STRAFE_LEFT
    SCAN_D,           // BIND_STRAFE_RIGHT
    SCAN_O,           // BIND_LOOK_UP
    SCAN_L,           // BIND_LOOK_DOWN
    SCAN_C,           // BIND_CRAWL
    SCAN_LEFT_SHIFT,  // BIND_RUN
};

// Each prompt names its action, so the order can suit the player and need not match default_keys:
// strafing left is asked third here but stands ninth there. Every action occurs exactly once; a
// duplicate would ask for one key twice and leave another action without a prompt.
const BindingDescription binding_descriptions[KEY_ACTION_COUNT] = {
    {"Key for turning left", BIND_TURN_LEFT},
    {"Key for turning right", BIND_TURN_RIGHT},
    {"Key for strafing left", BIND_STRAFE_LEFT},
    {"Key for strafing right", BIND_STRAFE_RIGHT},
    {"Key for moving forward", BIND_FORWARD},
    {"Key for moving backwards", BIND_BACKWARD},
    {"Key for looking up", BIND_LOOK_UP},
    {"Key for lookin down", BIND_LOOK_DOWN},
    {"Key for strafing sideways", BIND_STRAFE},
    {"Key for shooting", BIND_SHOOT},
    {"Key for reloading hopper", BIND_RELOAD_HOPPER},
    {"Key for reloading CO2", BIND_RELOAD_CO2},
    {"Key for crawling", BIND_CRAWL},
    {"Key for running", BIND_RUN},
};

// Eight names to a row, with the row's first scan code in hex at its end. Code 0x1E is found in
// the row marked 18, six places on, and reads "A Key". The "Key x.." entries hold the places of
// codes without a name of their own; removing one would shift every later name to the wrong key.
// Each name has 30 bytes including its terminator.
const char key_names[KEY_NAME_COUNT][30] = {
    "Key x00",  "Esc",       "1 Key",      "2 Key",      "3 Key",     "4 Key",       "5 Key",       "6 Key",    // 00
    "7 Key",    "8 Key",     "9 Key",      "0 Key",      "Key x0C",   "Key x0D",     "Backspace",   "Tab",      // 08
    "Q Key",    "W Key",     "E Key",      "R Key",      "T Key",     "Y Key",       "U Key",       "I Key",    // 10
    "O Key",    "P Key",     "Key x1A",    "Key x1B",    "Enter",     "Ctrl",        "A Key",       "S Key",    // 18
    "D Key",    "F Key",     "G Key",      "H Key",      "J Key",     "K Key",       "L Key",       "Key x27",  // 20
    "Key x28",  "Key x29",   "Left Shift", "Key x2B",    "Z Key",     "X Key",       "C Key",       "V Key",    // 28
    "B Key",    "N Key",     "M Key",      "Key x33",    "Key x34",   "Key x35",     "Right Shift", "Key x37",  // 30
    "Alt",      "Space",     "Caps Lock",  "F1 Key",     "F2 Key",    "F3 Key",      "F4 Key",      "F5 Key",   // 38
    "F6 Key",   "F7 Key",    "F8 Key",     "F9 Key",     "F10 Key",   "Num Lock",    "Key x46",     "Home",     // 40
    "Up Arrow", "Page Up",   "Key x4A",    "Left Arrow", "Center",    "Right Arrow", "Key x4E",     "End",      // 48
    "Down Key", "Page Down", "Insert",     "Delete",     "Key x54",   "Key x55",     "Key x56",     "F11 Key",  // 50
    "F12 Key",  "Key x59",   "Right Ctrl", "Key x5B",    "Right Alt", "Key x5D",     "Key x5E",     "Key x5F",  // 58
};

// The caller gets a pointer into static storage and must not free it. Each code has its own text,
// so the names of two keys can be held or printed together without one overwriting the other.
const char* KeyName(uint8_t scanCode) {
    // The last code answered from the table is 0x5F, or 95; from 0x60 on, the subtraction below
    // starts at slot 0.
    if (scanCode < KEY_NAME_COUNT) return key_names[scanCode];
    // A stored binding may hold any byte; those codes have no key of their own.
    static char generated[256 - KEY_NAME_COUNT][8];
    // The 160 slots cover the codes 0x60 to 0xFF: 0x60 uses slot 0 and 0xFF slot 159. Eight bytes
    // are exactly enough for "Key x", two hex digits and the terminator.
    char* name = generated[scanCode - KEY_NAME_COUNT];
    // Static storage starts as zeros, so an empty first character means that the slot has not been
    // written yet. The first request for 0x60 writes "Key x60"; later ones skip the formatting and
    // return the same pointer. The bound is the size of one slot, not of the whole array.
    if (!name[0]) std::snprintf(name, sizeof generated[0], "Key x%02X", unsigned(scanCode));
    return name;
}

// Takes a plain byte instead of a Rating, so a stored value outside the enum still gets a word: 1
// and 7 both read "Average". The results are string literals, which the caller neither frees nor
// changes.
const char* RatingWord(uint8_t rating) {
    if (rating == RATING_POOR) return "Poor";
    if (rating == RATING_GOOD) return "Good";
    return "Average";
}
