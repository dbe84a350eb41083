#include "support/ice_cipher.h"

#include <cstring>
#include <new>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ICE_WIDE_PATH 1
#else
#define ICE_WIDE_PATH 0
#endif

namespace {

// The standard tables of the cipher.
constexpr int ICE_SMOD[4][4] = {{333, 313, 505, 369}, {379, 375, 319, 391}, {361, 445, 451, 397}, {397, 425, 395, 505}};
constexpr int ICE_SXOR[4][4] = {
    {0x83, 0x85, 0x9b, 0xcd}, {0xcc, 0xa7, 0xad, 0x41}, {0x4b, 0x2e, 0xd4, 0x33}, {0xea, 0xcb, 0x2e, 0x04}};
constexpr uint32_t ICE_PBOX[32] = {0x00000001, 0x00000080, 0x00000400, 0x00002000, 0x00080000, 0x00200000, 0x01000000,
                                   0x40000000, 0x00000008, 0x00000020, 0x00000100, 0x00004000, 0x00010000, 0x00800000,
                                   0x04000000, 0x20000000, 0x00000004, 0x00000010, 0x00000200, 0x00008000, 0x00020000,
                                   0x00400000, 0x08000000, 0x10000000, 0x00000002, 0x00000040, 0x00000800, 0x00001000,
                                   0x00040000, 0x00100000, 0x02000000, 0x80000000};
constexpr int ICE_KEYROT[16] = {0, 1, 2, 3, 2, 1, 3, 0, 1, 3, 2, 0, 3, 1, 0, 2};

// Static storage is zero before any constructor runs, so a cipher built during static
// initialisation still finds the flag clear and fills the boxes.
uint32_t ice_sbox[4][1024];
bool ice_sboxes_ready = false;

// Multiplication in GF(2^8) modulo m.
uint32_t GfMult(uint32_t a, uint32_t b, uint32_t m) {
    uint32_t result = 0;
    while (b) {
        if (b & 1) result ^= a;
        a <<= 1;
        b >>= 1;
        if (a >= 256) a ^= m;
    }
    return result;
}

// b to the 7th power in GF(2^8) modulo m.
uint32_t GfExp7(uint32_t b, uint32_t m) {
    if (b == 0) return 0;
    uint32_t x = GfMult(b, b, m);
    x = GfMult(b, x, m);
    x = GfMult(x, x, m);
    return GfMult(b, x, m);
}

uint32_t Perm32(uint32_t x) {
    uint32_t result = 0;
    for (const uint32_t* p = ICE_PBOX; x; ++p, x >>= 1)
        if (x & 1) result |= *p;
    return result;
}

void InitSboxes() {
    for (uint32_t i = 0; i < 1024; ++i) {
        uint32_t column = (i >> 1) & 0xff;
        uint32_t row = (i & 0x1) | ((i & 0x200) >> 8);
        for (int box = 0; box < 4; ++box) {
            uint32_t x = GfExp7(column ^ uint32_t(ICE_SXOR[box][row]), uint32_t(ICE_SMOD[box][row]));
            ice_sbox[box][i] = Perm32(x << (24 - 8 * box));
        }
    }
    ice_sboxes_ready = true;
}

inline uint32_t RoundFunction(uint32_t p, const uint32_t* subkey) {
    uint32_t tl = ((p >> 16) & 0x3ff) | (((p >> 14) | (p << 18)) & 0xffc00);  // left half expansion
    uint32_t tr = (p & 0x3ff) | ((p << 2) & 0xffc00);                         // right half expansion
    // Salt: swap the bits of tl and tr where the third subkey has a one.
    uint32_t al = subkey[2] & (tl ^ tr);
    uint32_t ar = al ^ tr;
    al ^= tl;
    al ^= subkey[0];
    ar ^= subkey[1];
    return ice_sbox[0][al >> 10] | ice_sbox[1][al & 0x3ff] | ice_sbox[2][ar >> 10] | ice_sbox[3][ar & 0x3ff];
}

inline uint32_t LoadBig(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void StoreBig(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Four independent blocks side by side: each round's table lookups wait on the previous
// round, so interleaving lets the processor overlap them. Same result as one at a time.
template <bool DECRYPT> void CryptFour(const uint32_t (*schedule)[3], int rounds, uint8_t* blocks) {
    uint32_t l[4], r[4];
    for (int b = 0; b < 4; ++b) {
        l[b] = LoadBig(blocks + 8 * b);
        r[b] = LoadBig(blocks + 8 * b + 4);
    }
    for (int i = 0; i < rounds; i += 2) {
        const uint32_t* first = schedule[DECRYPT ? rounds - 1 - i : i];
        const uint32_t* second = schedule[DECRYPT ? rounds - 2 - i : i + 1];
        for (int b = 0; b < 4; ++b) l[b] ^= RoundFunction(r[b], first);
        for (int b = 0; b < 4; ++b) r[b] ^= RoundFunction(l[b], second);
    }
    for (int b = 0; b < 4; ++b) {
        StoreBig(blocks + 8 * b, r[b]);
        StoreBig(blocks + 8 * b + 4, l[b]);
    }
}

#if ICE_WIDE_PATH
// Eight blocks side by side in 256-bit vectors, four vectors at a time: the same rounds, with
// the table lookups as vector gathers. Taken when the processor has them (AVX2).

__attribute__((target("avx2"))) inline __m256i ExpandWide(__m256i x) {
    // The low ten bits, and bits 8 .. 17 moved up to 10 .. 19.
    return _mm256_or_si256(_mm256_and_si256(x, _mm256_set1_epi32(0x3ff)),
                           _mm256_and_si256(_mm256_slli_epi32(x, 2), _mm256_set1_epi32(0xffc00)));
}

__attribute__((target("avx2"))) inline __m256i RoundWide(__m256i p, const uint32_t* subkey) {
    // The left half's expansion is the right half's of p turned by 16 bits.
    const __m256i turn16 = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0, 1, 6, 7, 4,
                                            5, 10, 11, 8, 9, 14, 15, 12, 13);
    __m256i tl = ExpandWide(_mm256_shuffle_epi8(p, turn16));
    __m256i tr = ExpandWide(p);
    __m256i al = _mm256_and_si256(_mm256_set1_epi32(int(subkey[2])), _mm256_xor_si256(tl, tr));
    __m256i ar = _mm256_xor_si256(_mm256_xor_si256(al, tr), _mm256_set1_epi32(int(subkey[1])));
    al = _mm256_xor_si256(_mm256_xor_si256(al, tl), _mm256_set1_epi32(int(subkey[0])));
    const __m256i low = _mm256_set1_epi32(0x3ff);
    __m256i s0 = _mm256_i32gather_epi32(reinterpret_cast<const int*>(ice_sbox[0]), _mm256_srli_epi32(al, 10), 4);
    __m256i s1 = _mm256_i32gather_epi32(reinterpret_cast<const int*>(ice_sbox[1]), _mm256_and_si256(al, low), 4);
    __m256i s2 = _mm256_i32gather_epi32(reinterpret_cast<const int*>(ice_sbox[2]), _mm256_srli_epi32(ar, 10), 4);
    __m256i s3 = _mm256_i32gather_epi32(reinterpret_cast<const int*>(ice_sbox[3]), _mm256_and_si256(ar, low), 4);
    return _mm256_or_si256(_mm256_or_si256(s0, s1), _mm256_or_si256(s2, s3));
}

constexpr size_t WIDE_GROUPS = 4;
constexpr size_t WIDE_BLOCKS = 8 * WIDE_GROUPS;

// Deciphers the first count - count % WIDE_BLOCKS blocks; answers how many that was.
__attribute__((target("avx2"))) size_t DecryptWide(const uint32_t (*schedule)[3], int rounds, uint8_t* blocks,
                                                   size_t count) {
    // Each 32-bit half is big-endian in the block.
    const __m256i swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4,
                                          11, 10, 9, 8, 15, 14, 13, 12);
    size_t done = 0;
    for (; done + WIDE_BLOCKS <= count; done += WIDE_BLOCKS) {
        uint8_t* group = blocks + 8 * done;
        __m256i l[WIDE_GROUPS], r[WIDE_GROUPS];
        for (size_t g = 0; g < WIDE_GROUPS; ++g) {
            // Four blocks per load: l0 r0 l1 r1 | l2 r2 l3 r3; the left halves and the right
            // halves of eight blocks are then gathered into one vector each.
            __m256 a = _mm256_castsi256_ps(
                _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(group + 64 * g)), swap));
            __m256 b = _mm256_castsi256_ps(
                _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(group + 64 * g + 32)), swap));
            l[g] = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
            r[g] = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xdd));
        }
        for (int i = rounds - 1; i > 0; i -= 2) {
            for (size_t g = 0; g < WIDE_GROUPS; ++g) l[g] = _mm256_xor_si256(l[g], RoundWide(r[g], schedule[i]));
            for (size_t g = 0; g < WIDE_GROUPS; ++g) r[g] = _mm256_xor_si256(r[g], RoundWide(l[g], schedule[i - 1]));
        }
        for (size_t g = 0; g < WIDE_GROUPS; ++g) {
            // The halves go back swapped, as in the one-block form.
            __m256i a = _mm256_unpacklo_epi32(r[g], l[g]), b = _mm256_unpackhi_epi32(r[g], l[g]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(group + 64 * g), _mm256_shuffle_epi8(a, swap));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(group + 64 * g + 32), _mm256_shuffle_epi8(b, swap));
        }
    }
    return done;
}

bool HasWidePath() {
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
}
#endif

// Builds rounds n .. n+7 of the schedule from the four 16-bit key words.
void BuildSchedule(uint32_t (*schedule)[3], uint16_t* keyWords, int n, const int* keyRotation) {
    for (int i = 0; i < 8; ++i) {
        int rotation = keyRotation[i];
        uint32_t* subkey = schedule[n + i];
        subkey[0] = subkey[1] = subkey[2] = 0;
        for (int j = 0; j < 15; ++j) {
            uint32_t& current = subkey[j % 3];
            for (int k = 0; k < 4; ++k) {
                uint16_t& word = keyWords[(rotation + k) & 3];
                uint32_t bit = word & 1;
                current = (current << 1) | bit;
                word = uint16_t((word >> 1) | ((bit ^ 1) << 15));
            }
        }
    }
}

}  // namespace

IceCipher::IceCipher(int level) {
    if (!ice_sboxes_ready) InitSboxes();
    if (level < 1) {
        size = 1;
        rounds = 8;
    } else {
        size = level;
        rounds = level * 16;
    }
    keySchedule = new (std::nothrow) uint32_t[rounds][3];
    if (keySchedule) std::memset(keySchedule, 0, sizeof(uint32_t) * 3 * size_t(rounds));
}

IceCipher::~IceCipher() {
    if (keySchedule) {
        explicit_bzero(keySchedule, sizeof(uint32_t) * 3 * size_t(rounds));
        delete[] keySchedule;
        keySchedule = nullptr;
    }
    size = rounds = 0;
}

void IceCipher::SetKey(const uint8_t* key) {
    if (!keySchedule || !key) return;
    uint16_t keyWords[4];
    if (rounds == 8) {
        for (int i = 0; i < 4; ++i) keyWords[3 - i] = uint16_t(key[i * 2] << 8 | key[i * 2 + 1]);
        BuildSchedule(keySchedule, keyWords, 0, ICE_KEYROT);
        return;
    }
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < 4; ++j) keyWords[3 - j] = uint16_t(key[i * 8 + j * 2] << 8 | key[i * 8 + j * 2 + 1]);
        BuildSchedule(keySchedule, keyWords, i * 8, ICE_KEYROT);
        BuildSchedule(keySchedule, keyWords, rounds - 8 - i * 8, &ICE_KEYROT[8]);
    }
}

void IceCipher::Encrypt(const uint8_t* source, uint8_t* destination) const {
    if (!keySchedule) return;
    uint32_t l = LoadBig(source), r = LoadBig(source + 4);
    for (int i = 0; i < rounds; i += 2) {
        l ^= RoundFunction(r, keySchedule[i]);
        r ^= RoundFunction(l, keySchedule[i + 1]);
    }
    StoreBig(destination, r);
    StoreBig(destination + 4, l);
}

void IceCipher::Decrypt(const uint8_t* source, uint8_t* destination) const {
    if (!keySchedule) return;
    uint32_t l = LoadBig(source), r = LoadBig(source + 4);
    for (int i = rounds - 1; i > 0; i -= 2) {
        l ^= RoundFunction(r, keySchedule[i]);
        r ^= RoundFunction(l, keySchedule[i - 1]);
    }
    StoreBig(destination, r);
    StoreBig(destination + 4, l);
}

void IceCipher::EncryptBlocks(uint8_t* blocks, size_t count) const {
    if (!keySchedule) return;
    size_t i = 0;
    for (; i + 4 <= count; i += 4) CryptFour<false>(keySchedule, rounds, blocks + 8 * i);
    for (; i < count; ++i) Encrypt(blocks + 8 * i, blocks + 8 * i);
}

void IceCipher::DecryptBlocks(uint8_t* blocks, size_t count) const {
    if (!keySchedule) return;
    DecryptRun(blocks, count);
}

void IceCipher::DecryptRun(uint8_t* blocks, size_t count) const {
    size_t i = 0;
#if ICE_WIDE_PATH
    if (count >= WIDE_BLOCKS && HasWidePath()) i = DecryptWide(keySchedule, rounds, blocks, count);
#endif
    for (; i + 4 <= count; i += 4) CryptFour<true>(keySchedule, rounds, blocks + 8 * i);
    for (; i < count; ++i) Decrypt(blocks + 8 * i, blocks + 8 * i);
}
