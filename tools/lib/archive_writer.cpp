/*
 * Turns queued members into an archive image, and reads or rewrites single entries of a finished
 * one. Add checks and queues a member; Build lays down the preamble and the masked header, then
 * sends each member through PackedBytes, EncodeMemberBytes and EncodeArchiveEntry and appends the
 * results. One scrambler and one keyed cipher serve a whole Build. One generator supplies the
 * header mask and then the entry masks in chain order, so an extra draw changes the masks drawn
 * after it.
 */
#include "tools/lib/archive_writer.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <utility>

#include "support/archive_config.h"
#include "support/byte_scrambler.h"
#include "support/ice_cipher.h"
#include "support/memory_compression.h"

namespace {

// SplitMix64: small, fast and the same everywhere, unlike the standard distributions.
class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed) : state(seed) {}
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    uint32_t Next32() { return uint32_t(Next() >> 32); }

private:
    uint64_t state;
};

void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// The member's stored bytes before scrambling, and its flags.
std::vector<uint8_t> PackedBytes(const PackMember& member, int32_t mode, uint32_t& flags) {
    const std::vector<uint8_t>& source = member.bytes;
    flags = member.encipher ? uint32_t(ARCHIVE_ENCIPHERED) : 0u;
    if (member.compression == PackCompression::Never || source.empty()) return source;
    std::vector<uint8_t> packed;
    if (member.compression == PackCompression::IfSmaller) {
        packed.resize(source.size());
        uint32_t n = PackBuffer(source.data(), packed.data(), uint32_t(source.size()), mode);
        // The output buffer is no larger than the source, and a result must be strictly shorter to
        // count: 100 bytes that pack to 100 are stored plain, with ARCHIVE_COMPRESSED clear.
        if (n == 0 || n >= source.size()) return source;
        packed.resize(n);
    } else {
        unsigned long n = compressBound(uLong(source.size()));
        packed.resize(n);
        if (CompressWithLevel(packed.data(), &n, source.data(), source.size(), mode) != Z_OK) return source;
        packed.resize(n);
    }
    // Set only after compression succeeded, so each early return above hands back the source bytes
    // with flags that match them.
    flags |= ARCHIVE_COMPRESSED;
    return packed;
}

}  // namespace

void KeyArchiveCipher(IceCipher& cipher) {
    uint8_t key[8];
    MakeArchiveCipherKey(ARCHIVE_KEY_TABLE, int(ARCHIVE_KEY_TABLE_LENGTH), key);
    cipher.SetKey(key);
}

void WriteArchiveEntryFields(const ArchiveEntry& entry, uint8_t* out) {
    namespace layout = archive_entry_layout;
    std::memset(out, 0, ARCHIVE_ENTRY_SIZE);
    PutLe32(out + layout::FLAGS, entry.flags);
    PutLe32(out + layout::DATA_OFFSET, entry.dataOffset);
    PutLe32(out + layout::STORED_SIZE, entry.storedSize);
    PutLe32(out + layout::UNPACKED_SIZE, entry.unpackedSize);
    PutLe32(out + layout::NEXT_OFFSET, entry.nextOffset);
    PutLe32(out + layout::TIME, uint32_t(entry.time));
    PutLe32(out + layout::TIME + 4, uint32_t(entry.time >> 32));
    // strnlen stops at the end of the field, since a name of 260 characters has no terminator; the
    // memset has already padded shorter names.
    std::memcpy(out + layout::NAME, entry.name, strnlen(entry.name, layout::NAME_SIZE));
    for (uint32_t i = 0; i < layout::MASK_WORDS; ++i) PutLe32(out + layout::MASK + 4 * i, entry.mask[i]);
}

void EncodeArchiveEntry(const ArchiveEntry& entry, const ByteScrambler& scrambler, uint8_t* out) {
    namespace layout = archive_entry_layout;
    WriteArchiveEntryFields(entry, out);
    // Masking comes before scrambling, so a reader unscrambles first and then finds the mask words
    // in the clear to undo the XOR on the first 28 bytes.
    for (uint32_t i = 0; i < 4 * layout::MASK_WORDS; ++i) out[i] ^= out[layout::MASK + i];
    scrambler.Apply(out, out, ARCHIVE_ENTRY_SIZE);
}

void EncodeMemberBytes(uint8_t* bytes, uint32_t length, bool encipher, const ByteScrambler& scrambler,
                       const IceCipher& cipher) {
    if (length == 0) return;
    scrambler.Apply(bytes, bytes, length);
    // Only whole 8-byte blocks are enciphered: of 20 bytes, 16 are enciphered and the last 4 stay
    // merely scrambled.
    if (encipher) cipher.EncryptBlocks(bytes, length / 8);
}

ArchiveWriter::ArchiveWriter(PackOptions options) : options(std::move(options)) {}

bool ArchiveWriter::Add(PackMember member) {
    // Build copies the name into the fixed entry field without another check, so this limit is
    // what keeps that copy inside it.
    if (member.name.empty() || member.name.size() > archive_entry_layout::NAME_SIZE) return false;
    if (member.name.find('\0') != std::string::npos) return false;
    if (member.bytes.size() > UINT32_MAX) return false;
    members.push_back(std::move(member));
    return true;
}

std::vector<uint8_t> ArchiveWriter::Build(std::vector<PackedEntry>* placed) const {
    ByteScrambler scrambler;
    IceCipher cipher(0);
    KeyArchiveCipher(cipher);
    SeededRandom random(options.seed);

    std::vector<uint8_t> out(options.preamble.begin(), options.preamble.end());
    out.push_back(0);
    uint8_t header[ARCHIVE_HEADER_SIZE];
    for (int i = 0; i < 8; ++i) {
        header[8 + i] = uint8_t(random.Next32());
        // The magic is stored XORed with the eight random bytes that follow it, so XORing the two
        // halves gives it back.
        header[i] = uint8_t(ARCHIVE_MAGIC[i] ^ header[8 + i]);
    }
    out.insert(out.end(), header, header + sizeof header);

    std::vector<const PackMember*> chain;
    // Declared outside the if because chain keeps a pointer to it until the loop below has
    // finished.
    PackMember headerMember;
    if (options.headerMember) {
        headerMember.name = ARCHIVE_HEADER_MEMBER;
        std::string text = "Tavrinel archive, " + std::to_string(members.size()) + " members\n";
        headerMember.bytes.assign(text.begin(), text.end());
        headerMember.compression = PackCompression::Never;
        chain.push_back(&headerMember);
    }
    for (const PackMember& member : members) chain.push_back(&member);
    if (placed) placed->clear();

    for (size_t index = 0; index < chain.size(); ++index) {
        const PackMember& member = *chain[index];
        ArchiveEntry entry;
        std::vector<uint8_t> stored = PackedBytes(member, options.compressionMode, entry.flags);
        // Offsets are 32-bit: an archive cannot pass 4 GB.
        if (out.size() + ARCHIVE_ENTRY_SIZE + stored.size() > UINT32_MAX) return {};
        uint32_t entryOffset = uint32_t(out.size());
        // With an entry at offset 1000, the data starts at 1316, and 50 stored bytes put the next
        // entry at 1366.
        entry.dataOffset = entryOffset + ARCHIVE_ENTRY_SIZE;
        entry.storedSize = uint32_t(stored.size());
        entry.unpackedSize = uint32_t(member.bytes.size());
        // The last entry points at the end of the file, which ends the chain.
        entry.nextOffset = entry.dataOffset + entry.storedSize;
        entry.time = member.time;
        std::memcpy(entry.name, member.name.data(), member.name.size());
        for (uint32_t& word : entry.mask) word = random.Next32();
        EncodeMemberBytes(stored.data(), entry.storedSize, member.encipher, scrambler, cipher);

        out.resize(out.size() + ARCHIVE_ENTRY_SIZE);
        // The address is taken after the resize, which may have moved the buffer.
        EncodeArchiveEntry(entry, scrambler, out.data() + entryOffset);
        out.insert(out.end(), stored.begin(), stored.end());
        if (placed) placed->push_back({entryOffset, entry});
    }
    return out;
}

bool ArchiveWriter::Write(const std::string& path, std::vector<PackedEntry>* placed) const {
    std::vector<uint8_t> bytes = Build(placed);
    // A successful Build holds at least the NUL after the preamble, so an empty result can only
    // mean the size limit; no file is touched then.
    return !bytes.empty() && WriteBytesToFile(path, bytes);
}

bool ReadArchiveEntryAt(const std::vector<uint8_t>& archive, uint32_t offset, ArchiveEntry& entry) {
    // Added in 64 bits, because in 32 bits offset 0xFFFFFFF0 plus 316 would wrap to 300 and pass.
    if (uint64_t(offset) + ARCHIVE_ENTRY_SIZE > archive.size()) return false;
    ByteScrambler scrambler;
    return DecodeArchiveEntry(archive.data() + offset, scrambler, entry);
}

bool WriteArchiveEntryAt(std::vector<uint8_t>& archive, uint32_t offset, const ArchiveEntry& entry) {
    if (uint64_t(offset) + ARCHIVE_ENTRY_SIZE > archive.size()) return false;
    ByteScrambler scrambler;
    EncodeArchiveEntry(entry, scrambler, archive.data() + offset);
    return true;
}

bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    // Closing first flushes the buffer, so a failed last write shows in the state tested here.
    return bool(file);
}
