/*
 * Turns records into fixed-size byte images and back, and handles the text fields inside them. An
 * encode or decode call sets a Writer or Reader on the caller's buffer and hands it to the
 * record's field list, which moves the cursor on one field at a time. The order of the calls in a
 * list is therefore the file layout. A key binding is a single byte and needs no list.
 */
#include "frontend/records.h"

#include <cstring>

#include "frontend/record_file.h"

namespace {

// Knows no buffer size, so the caller's buffer must hold the full RecordSize bytes of the record.
class Writer {
public:
    explicit Writer(uint8_t* out) : p(out) {}
    template <size_t N> void Text(const char (&field)[N]) {
        std::memcpy(p, field, N);
        p += N;
    }
    template <size_t N> void Bytes(const uint8_t (&field)[N]) {
        std::memcpy(p, field, N);
        p += N;
    }
    void U8(uint8_t v) { *p++ = v; }
    void I32(int32_t value) {
        WriteLE32(p, uint32_t(value));
        p += 4;
    }

private:
    uint8_t* p;
};

class Reader {
public:
    Reader(const uint8_t* in, bool endTexts) : p(in), endTexts(endTexts) {}
    template <size_t N> void Text(char (&field)[N]) {
        std::memcpy(field, p, N);
        p += N;
        // A 31-byte nickname without a NUL keeps 30 characters; with endTexts off all 31 bytes
        // stay.
        if (endTexts && !std::memchr(field, 0, N)) field[N - 1] = 0;
    }
    template <size_t N> void Bytes(uint8_t (&field)[N]) {
        std::memcpy(field, p, N);
        p += N;
    }
    void U8(uint8_t& v) { v = *p++; }
    void I32(int32_t& value) {
        value = int32_t(ReadLE32(p));
        p += 4;
    }

private:
    const uint8_t* p;
    bool endTexts;
};

// One field list per record serves both directions, so reading and writing cannot drift.
template <typename Io, typename R> void PlayerFields(Io& io, R& r) {
    // The offsets add up without padding: nickname (31) and fullName (41) put age at 72, and
    // description ends at 361, where rosterGroup starts.
    io.Text(r.nickname);
    io.Text(r.fullName);
    io.I32(r.age);
    io.Text(r.height);
    io.I32(r.weight);
    io.Text(r.style);
    io.Text(r.motto);
    io.Text(r.shooting);
    io.Text(r.tactics);
    io.Text(r.attitude);
    io.Text(r.fitness);
    io.Text(r.description);
    io.U8(r.rosterGroup);
    io.U8(r.male);
    io.U8(r.model);
    io.U8(r.human);
    io.Bytes(r.unused);
    io.I32(r.games);
    io.I32(r.scoredAgainst);
    io.I32(r.scoredFor);
}

template <typename Io, typename R> void WeaponFields(Io& io, R& r) {
    io.Text(r.designation);
    io.Text(r.type);
    io.Text(r.stalk);
    io.Text(r.barrel);
    io.I32(r.hopper);
    io.Text(r.action);
    io.Text(r.accuracy);
    io.Text(r.speed);
    io.Text(r.distance);
    io.U8(r.gunModel);
    io.U8(r.weaponId);
    io.Bytes(r.unused);
    io.I32(r.timesUsed);
    io.I32(r.scoredAgainst);
    io.I32(r.scoredFor);
}

// The texts take 31 + 15 + 400 + 1024 = 1470 bytes and the two single bytes bring games to 1472.
template <typename Io, typename R> void ArenaFields(Io& io, R& r) {
    io.Text(r.name);
    io.Text(r.size);
    io.Text(r.description);
    io.Text(r.tips);
    io.U8(r.model);
    io.U8(r.arenaId);
    io.I32(r.games);
    io.I32(r.scoredAgainst);
    io.I32(r.scoredFor);
}

}  // namespace

void EncodeRecord(const PlayerRecord& record, uint8_t* out) {
    Writer io(out);
    PlayerFields(io, record);
}

void EncodeRecord(const WeaponRecord& record, uint8_t* out) {
    Writer io(out);
    WeaponFields(io, record);
}

void EncodeRecord(const ArenaRecord& record, uint8_t* out) {
    Writer io(out);
    ArenaFields(io, record);
}

void EncodeRecord(const KeyBinding& record, uint8_t* out) { out[0] = record.scanCode; }

void DecodeRecord(const uint8_t* in, PlayerRecord* record) {
    Reader io(in, true);
    PlayerFields(io, *record);
}

void DecodeRecordBytes(const uint8_t* in, PlayerRecord* record) {
    Reader io(in, false);
    PlayerFields(io, *record);
}

void DecodeRecord(const uint8_t* in, WeaponRecord* record) {
    Reader io(in, true);
    WeaponFields(io, *record);
}

void DecodeRecordBytes(const uint8_t* in, WeaponRecord* record) {
    Reader io(in, false);
    WeaponFields(io, *record);
}

void DecodeRecord(const uint8_t* in, ArenaRecord* record) {
    Reader io(in, true);
    ArenaFields(io, *record);
}

void DecodeRecordBytes(const uint8_t* in, ArenaRecord* record) {
    Reader io(in, false);
    ArenaFields(io, *record);
}

void DecodeRecord(const uint8_t* in, KeyBinding* record) { record->scanCode = in[0]; }

// The loop stops one short of the width to leave room for the NUL: a 15-byte field takes at most
// 14 characters, and "Average" gets its NUL at index 7.
void CopyRecordText(char* field, size_t width, const char* text) {
    if (!field || width == 0) return;
    size_t length = 0;
    if (text)
        while (length + 1 < width && text[length]) ++length;
    // A null text has length 0, but memcpy must still be given a valid source pointer.
    std::memcpy(field, text ? text : "", length);
    field[length] = 0;
}

// The view points into the field, so it must not outlive the record; without a NUL it covers the
// whole width.
std::string_view RecordTextView(const char* field, size_t width) {
    const void* end = std::memchr(field, 0, width);
    return std::string_view(field, end ? size_t(static_cast<const char*>(end) - field) : width);
}
