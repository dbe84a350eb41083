// The archive's building blocks: the ICE cipher, the byte scrambler, the cipher key and the
// zlib pack/unpack pair.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "support/archive_config.h"
#include "support/archive_entry.h"
#include "support/byte_scrambler.h"
#include "support/ice_cipher.h"
#include "support/memory_compression.h"

namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

TEST(IceCipher, PublishedTestVectors) {
    struct Case {
        int level;
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {0, "deadbeef01234567", "fedcba9876543210", "de240d83a00a9cc0"},  // Thin-ICE
        {1, "deadbeef01234567", "fedcba9876543210", "7d6ef1ef30d47a96"},
        {2, "00112233445566778899aabbccddeeff", "fedcba9876543210", "f94840d86972f21c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        IceCipher ice(c.level);
        EXPECT_EQ(ice.rounds, c.level < 1 ? 8 : 16 * c.level);
        std::vector<uint8_t> key = FromHex(c.key), plain = FromHex(c.plain), expected = FromHex(c.cipher);
        ice.SetKey(key.data());
        uint8_t block[8];
        ice.Encrypt(plain.data(), block);
        EXPECT_EQ(std::vector<uint8_t>(block, block + 8), expected);
        ice.Decrypt(block, block);  // in place
        EXPECT_EQ(std::vector<uint8_t>(block, block + 8), plain);
    }
    // Any level below 1 is Thin-ICE.
    IceCipher negative(-3);
    EXPECT_EQ(negative.size, 1);
    EXPECT_EQ(negative.rounds, 8);
}

TEST(IceCipher, BlockRunsMatchSingleBlocks) {
    IceCipher ice(0);
    uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ice.SetKey(key);
    // Counts around the four-block groups of the one-block form and the 32-block groups of
    // the vector form (where the processor has it), and a member part's 2048 blocks.
    for (size_t count : {0, 1, 3, 4, 5, 8, 9, 31, 32, 33, 36, 63, 64, 65, 100, 2048, 2049, 70001}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> plain = RandomBytes(8 * count, count + 1), runs = plain, single = plain;
        ice.EncryptBlocks(runs.data(), count);
        for (size_t i = 0; i < count; ++i) ice.Encrypt(&single[8 * i], &single[8 * i]);
        EXPECT_EQ(runs, single);
        ice.DecryptBlocks(runs.data(), count);
        EXPECT_EQ(runs, plain);
        // Deciphering any bytes, not only what was enciphered, matches the one-block form.
        std::vector<uint8_t> noise = RandomBytes(8 * count, count + 2), one = noise;
        ice.DecryptBlocks(noise.data(), count);
        for (size_t i = 0; i < count; ++i) ice.Decrypt(&one[8 * i], &one[8 * i]);
        EXPECT_EQ(noise, one);
    }
}

TEST(MemberBytes, PartsAndHelperThreadsGiveTheWholeMemberResult) {
    // The member's bytes taken off in one pass: every whole block deciphered, then the whole
    // length descrambled from table index 0.
    ByteScrambler scrambler;
    IceCipher ice(0);
    uint8_t key[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    ice.SetKey(key);
    // Lengths around the 16 KiB parts and the size from which helpers share them, with and
    // without a tail that is not a whole block.
    for (uint32_t length : {7u, 8u, 1025u, 16384u, 16391u, 65535u, 65536u, 65537u, 5u * 16384 + 7, 300003u}) {
        for (uint32_t flags : {uint32_t(ARCHIVE_ENCIPHERED), 0u, uint32_t(ARCHIVE_ENCIPHERED | ARCHIVE_COMPRESSED)}) {
            SCOPED_TRACE(testing::Message() << length << " bytes, flags " << flags);
            std::vector<uint8_t> stored = RandomBytes(length, length + flags), expected = stored;
            if (flags & ARCHIVE_ENCIPHERED)
                for (uint32_t i = 0; i + 8 <= length; i += 8) ice.Decrypt(&expected[i], &expected[i]);
            for (uint32_t i = 0; i < length; ++i) expected[i] ^= scrambler.table[i % SCRAMBLE_TABLE_SIZE];
            ASSERT_TRUE(DecodeMemberBytes(flags, stored.data(), length, scrambler, ice));
            EXPECT_EQ(stored, expected);
        }
    }
    // Keys it needs and does not have fail.
    IceCipher unkeyed(0);
    delete[] unkeyed.keySchedule;
    unkeyed.keySchedule = nullptr;
    std::vector<uint8_t> bytes(100000);
    EXPECT_FALSE(DecodeMemberBytes(ARCHIVE_ENCIPHERED, bytes.data(), uint32_t(bytes.size()), scrambler, unkeyed));
    EXPECT_TRUE(DecodeMemberBytes(0, bytes.data(), uint32_t(bytes.size()), scrambler, unkeyed));
}

TEST(ByteScrambler, XorsTheTableFromIndexZeroOnEveryCall) {
    ByteScrambler scrambler;
    ASSERT_NE(scrambler.table, nullptr);
    std::vector<uint8_t> zeros(3000, 0), once(3000);
    ASSERT_TRUE(scrambler.Apply(zeros.data(), once.data(), 3000));
    for (size_t i = 0; i < 3000; ++i) ASSERT_EQ(once[i], scrambler.table[i % 1024]) << i;
    // A second call starts at index 0 again, so two halves differ from one whole.
    std::vector<uint8_t> halves(3000, 0);
    scrambler.Apply(halves.data(), halves.data(), 1500);
    scrambler.Apply(halves.data() + 1500, halves.data() + 1500, 1500);
    EXPECT_EQ(halves[1500], scrambler.table[0]);
    EXPECT_NE(halves, once);
    // XOR twice gives the data back, also in place.
    std::vector<uint8_t> data = TextBytes(2500), copy = data;
    scrambler.Apply(data.data(), data.data(), 2500);
    EXPECT_NE(data, copy);
    scrambler.Apply(data.data(), data.data(), 2500);
    EXPECT_EQ(data, copy);
}

TEST(ByteScrambler, RefusesMissingInput) {
    ByteScrambler scrambler;
    uint8_t in[4] = {1, 2, 3, 4}, out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(scrambler.Apply(nullptr, out, 4));
    EXPECT_FALSE(scrambler.Apply(in, nullptr, 4));
    EXPECT_FALSE(scrambler.Apply(in, out, 0));
    EXPECT_EQ(out[0], 9);
    EXPECT_FALSE(scrambler.SetKey(nullptr, 5));
    EXPECT_FALSE(scrambler.SetKey(in, 0));
}

TEST(ByteScrambler, TableDependsOnEveryKeyByte) {
    ByteScrambler a, b;
    std::vector<uint8_t> passphrase(ARCHIVE_PASSPHRASE, ARCHIVE_PASSPHRASE + ARCHIVE_PASSPHRASE_LENGTH);
    ASSERT_TRUE(b.SetKey(passphrase.data(), uint32_t(passphrase.size())));
    EXPECT_EQ(0, std::memcmp(a.table, b.table, SCRAMBLE_TABLE_SIZE)) << "the default key is the passphrase";
    for (size_t i : {size_t(0), size_t(69), passphrase.size() - 1}) {
        std::vector<uint8_t> changed = passphrase;
        changed[i] ^= 1;
        b.SetKey(changed.data(), uint32_t(changed.size()));
        EXPECT_NE(0, std::memcmp(a.table, b.table, SCRAMBLE_TABLE_SIZE)) << i;
    }
}

TEST(ArchiveCipherKey, LaterTableBytesReplaceEarlierOnes) {
    uint8_t table[40], key[8];
    for (int i = 0; i < 40; ++i) table[i] = uint8_t(i * 7 + 1);
    ASSERT_TRUE(MakeArchiveCipherKey(table, 40, key));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(key[i], uint8_t(ARCHIVE_KEY_CONSTANT[i] ^ table[32 + i]));
    EXPECT_FALSE(MakeArchiveCipherKey(table, 39, key));
    EXPECT_FALSE(MakeArchiveCipherKey(nullptr, 40, key));
}

TEST(MemoryCompression, PacksAndUnpacksWholeBuffers) {
    std::vector<uint8_t> data = TextBytes(100000);
    for (int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        std::vector<uint8_t> packed(data.size());
        uint32_t n = PackBuffer(data.data(), packed.data(), uint32_t(data.size()), mode);
        ASSERT_GT(n, 0u);
        ASSERT_LT(n, data.size());
        std::vector<uint8_t> back(data.size());
        EXPECT_EQ(UnpackBuffer(packed.data(), back.data(), n, uint32_t(back.size())), data.size());
        EXPECT_EQ(back, data);
        // One byte short of room is an error, not a partial result.
        EXPECT_EQ(UnpackBuffer(packed.data(), back.data(), n, uint32_t(back.size() - 1)), 0u);
        // So is a stream cut short.
        EXPECT_EQ(UnpackBuffer(packed.data(), back.data(), n - 1, uint32_t(back.size())), 0u);
        // Bytes after the end of the stream are not read.
        packed[n] = 0xA5;
        EXPECT_EQ(UnpackBuffer(packed.data(), back.data(), n + 1, uint32_t(back.size())), data.size());
    }
    // The fastest and the best level are different streams of the same data.
    std::vector<uint8_t> fast(data.size()), best(data.size());
    uint32_t nf = PackBuffer(data.data(), fast.data(), uint32_t(data.size()), 2);
    uint32_t nb = PackBuffer(data.data(), best.data(), uint32_t(data.size()), 1);
    EXPECT_TRUE(nf != nb || fast != best);
}

TEST(MemoryCompression, DataThatDoesNotShrinkIsRefused) {
    std::vector<uint8_t> noise = RandomBytes(4096, 7), out(noise.size());
    EXPECT_EQ(PackBuffer(noise.data(), out.data(), uint32_t(noise.size()), 1), 0u);
    std::vector<uint8_t> garbage = RandomBytes(64, 8), back(1000);
    EXPECT_EQ(UnpackBuffer(garbage.data(), back.data(), 64, 1000), 0u);
}

}  // namespace
