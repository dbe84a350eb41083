#include "frontend/record_store.h"

#include "frontend/settings_file.h"

namespace {

// One object holds the four, so they are built in the order player, weapon, arena,
// keyboard and saved in the reverse order at exit, whichever accessor is called first.
struct RecordStores {
    PlayerStore player{"player.rec"};
    WeaponStore weapon{"weapon.rec"};
    ArenaStore arena{"arena.rec"};
    KeyboardStore keyboard{"keyboard.rec"};
};

RecordStores& Stores() {
    static RecordStores stores;
    return stores;
}

// The files are loaded before the program's entry, from the folder it was started in.
struct LoadAtStart {
    LoadAtStart() { Stores(); }
} load_at_start;

}  // namespace

PlayerStore& GetPlayerStore() { return Stores().player; }
WeaponStore& GetWeaponStore() { return Stores().weapon; }
ArenaStore& GetArenaStore() { return Stores().arena; }
KeyboardStore& GetKeyboardStore() { return Stores().keyboard; }

void SaveRecordsAndSettings() {
    // What a match changes first.
    RecordStores& stores = Stores();
    stores.player.SaveIfChanged();
    stores.weapon.SaveIfChanged();
    stores.arena.SaveIfChanged();
    stores.keyboard.SaveIfChanged();
    SaveSettingsIfChanged();
}

void StopSavingRecords() {
    RecordStores& stores = Stores();
    stores.player.StopSaving();
    stores.weapon.StopSaving();
    stores.arena.StopSaving();
    stores.keyboard.StopSaving();
}

int32_t CountHumanPlayers() {
    const PlayerStore& players = GetPlayerStore();
    int32_t humans = 0;
    for (int32_t i = 0; i < players.Count(); ++i)
        if (players.Get(i)->human != 0) ++humans;
    return humans;
}
