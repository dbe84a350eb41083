// The record stores: a list of fixed records that loads its file when it is built and
// writes the whole list back when it is destroyed. The four global stores (players,
// weapons, arenas, key bindings) are built before the program's entry and saved at exit.
#pragma once
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "frontend/record_file.h"
#include "frontend/records.h"

// The most records a store holds: the fourteen key bindings; a weapon's and an arena's id
// is one byte; players are the fifty built-in characters and those users create one at a
// time, and 65536 of them are far more than that. A file stating more gives its first ones.
template <typename Record> struct MaxRecords;
template <> struct MaxRecords<PlayerRecord> { static constexpr int32_t value = 65536; };
template <> struct MaxRecords<WeaponRecord> { static constexpr int32_t value = 256; };
template <> struct MaxRecords<ArenaRecord> { static constexpr int32_t value = 256; };
template <> struct MaxRecords<KeyBinding> { static constexpr int32_t value = KEY_ACTION_COUNT; };

template <typename Record> class RecordStore {
public:
    static constexpr size_t RECORD_SIZE = RecordSize<Record>::value;
    static constexpr int32_t MAX_RECORDS = MaxRecords<Record>::value;

    explicit RecordStore(const char* fileName) { Load(fileName); }
    ~RecordStore() { SaveIfChanged(); }
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    int32_t Count() const { return int32_t(records.size()); }
    const std::string& FileName() const { return fileName; }

    // Null outside 0 .. Count() - 1. The pointer stays valid until a Set that grows the
    // list or a sort, both of which replace the array.
    Record* Get(int32_t index) { return index >= 0 && index < Count() ? &records[size_t(index)] : nullptr; }
    const Record* Get(int32_t index) const { return index >= 0 && index < Count() ? &records[size_t(index)] : nullptr; }

    // Stores a copy at `index`; past the end the list grows with zero-filled records up to
    // it. Appending is Set(Count(), record). A negative index, one past MAX_RECORDS - 1, or
    // a growth that cannot be allocated, changes nothing.
    void Set(int32_t index, const Record& record) {
        if (index < 0 || index >= MAX_RECORDS) return;
        if (index >= Count()) {
            try {
                records.resize(size_t(index) + 1, Record{});
            } catch (const std::exception&) {  // out of memory
                return;
            }
        }
        records[size_t(index)] = record;
    }

    // Keeps the file name even when the file is missing, so the list can be written at exit.
    // The stated count of records is read, or as many whole ones as the file holds when it
    // is shorter, and no more than MAX_RECORDS of them: a file stating more gives its first
    // MAX_RECORDS records, so nothing past what a store holds is ever allocated.
    void Load(const char* name) {
        fileName = name ? name : "";
        records.clear();
        written.clear();
        RecordFileReader file(fileName, RECORD_SIZE);
        const int32_t stated = int32_t(std::min(file.StatedCount(), uint32_t(MAX_RECORDS)));
        const int32_t count = std::min(stated, file.Available());
        if (count <= 0) return;
        records.reserve(size_t(count));
        uint8_t bytes[RECORD_SIZE];
        Record record{};
        while (Count() < count && file.Next(bytes)) {
            DecodeRecord(bytes, &record);
            try {
                records.push_back(record);
            } catch (const std::exception&) {
                break;
            }
        }
    }

    // Writes the count and every record; an empty list leaves its file as it was. Failures
    // are silent and keep the previous file.
    void Save() { Write(false); }
    // The same, unless the file would get exactly what this store last wrote to it: the way
    // out saves as soon as it starts and again at exit, and the second finds nothing to do.
    void SaveIfChanged() { Write(true); }
    // From now on the file is left as it stands: no save and no save at exit writes it.
    void StopSaving() { saving = false; }

protected:
    // The stable descending sort every list screen applies: records with equal keys keep
    // their order. Keys are compared as single-precision floats.
    template <typename KeyFn> void SortDescending(KeyFn key);

    std::vector<Record> records;
    std::string fileName;

private:
    void Write(bool onlyWhenChanged) {
        if (!saving || fileName.empty() || records.empty()) return;
        std::vector<uint8_t> bytes;
        try {
            bytes.resize(4 + records.size() * RECORD_SIZE);
        } catch (const std::exception&) {
            return;
        }
        WriteLE32(bytes.data(), uint32_t(records.size()));
        uint8_t* out = bytes.data() + 4;
        for (const Record& record : records) {
            EncodeRecord(record, out);
            out += RECORD_SIZE;
        }
        if (onlyWhenChanged && bytes == written) return;
        if (WriteFileReplacing(fileName, bytes.data(), bytes.size())) written.swap(bytes);
    }

    // What the last save that succeeded wrote (empty before one).
    std::vector<uint8_t> written;
    bool saving = true;
};

class PlayerStore : public RecordStore<PlayerRecord> {
public:
    using RecordStore::RecordStore;
    static float Score(const PlayerRecord& record);
    void SortByScore();
};

class WeaponStore : public RecordStore<WeaponRecord> {
public:
    using RecordStore::RecordStore;
    static float Score(const WeaponRecord& record);
    // 15 - weaponId: sorting by it in descending order gives ascending ids.
    static float IdKey(const WeaponRecord& record);
    void Sort(int byId);
};

class ArenaStore : public RecordStore<ArenaRecord> {
public:
    using RecordStore::RecordStore;
    static float Score(const ArenaRecord& record);
    void SortByScore();
};

class KeyboardStore : public RecordStore<KeyBinding> {
public:
    using RecordStore::RecordStore;
    // The scan code bound at `index`, 0 outside the list.
    uint8_t Get(int32_t index) const {
        const KeyBinding* binding = RecordStore::Get(index);
        return binding ? binding->scanCode : 0;
    }
    void Set(int32_t index, uint8_t scanCode) { RecordStore::Set(index, KeyBinding{scanCode}); }
};

// The global stores, built in the order player, weapon, arena, keyboard before the
// program's entry, and saved and destroyed in the reverse order at exit.
PlayerStore& GetPlayerStore();
WeaponStore& GetWeaponStore();
ArenaStore& GetArenaStore();
KeyboardStore& GetKeyboardStore();

// The way out's first step, before anything slow: the four global stores and the settings
// written, each only when it differs from what this run last wrote to it (so the saves at
// exit after it find nothing left to do). It needs no display and no device, and is also
// what is written when the display goes away under the program.
void SaveRecordsAndSettings();

// A copy of the program that is refused (another copy runs from the same file) ends
// without writing: the four global stores leave their files to the running copy.
void StopSavingRecords();

// The records of the player store whose `human` flag is set.
int32_t CountHumanPlayers();
