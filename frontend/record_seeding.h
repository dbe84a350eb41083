// Filling the record stores from the built-in tables, and the reset of the key bindings.
#pragma once

class PlayerStore;
class WeaponStore;
class ArenaStore;
class KeyboardStore;

// Makes the missing lists: fewer than 50 players, 8 weapons, 5 arenas or 14 bindings
// rebuild that list's built-in records (the built-in players and weapons with small random
// statistics) and sort it. A list that is long enough is left alone: key bindings stay as
// read, those to no key of the key-down table too (every look-up of a key is bounded).
void SeedDefaultRecords();
void SeedDefaultRecords(PlayerStore& players, WeaponStore& weapons, ArenaStore& arenas, KeyboardStore& keys);

// Restores all fourteen default bindings, whatever is stored.
void ResetDefaultKeys();
void ResetDefaultKeys(KeyboardStore& keys);
