// The ICE (Information Concealment Engine) 64-bit block cipher, as published. Level n has
// an 8n-byte key and 16n rounds; level 0 is Thin-ICE: an 8-byte key and 8 rounds.
#pragma once
#include <cstddef>
#include <cstdint>

class IceCipher {
public:
    explicit IceCipher(int level);
    ~IceCipher();
    IceCipher(const IceCipher&) = delete;
    IceCipher& operator=(const IceCipher&) = delete;

    // key holds 8 x size bytes.
    void SetKey(const uint8_t* key);
    // One 8-byte block; source and destination may be the same bytes.
    void Encrypt(const uint8_t* source, uint8_t* destination) const;
    void Decrypt(const uint8_t* source, uint8_t* destination) const;
    // Whole blocks in place, each on its own (code book order).
    void EncryptBlocks(uint8_t* blocks, size_t count) const;
    void DecryptBlocks(uint8_t* blocks, size_t count) const;

    int32_t size = 0;  // 64-bit key units
    int32_t rounds = 0;
    uint32_t (*keySchedule)[3] = nullptr;  // three subkeys per round; null without memory

private:
    void DecryptRun(uint8_t* blocks, size_t count) const;
};
