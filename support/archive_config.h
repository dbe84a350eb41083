// Key material of the ".dat" archives. The reader and the packer both take these values
// from here; archives open only with the values they were written with, so changing any of
// them means rebuilding every archive.
#pragma once
#include <cstdint>

// The byte scrambler's passphrase: 138 letters and digits.
inline constexpr char ARCHIVE_PASSPHRASE[] =
    "VYS3sk5aB1auOFs4bTxKNa7qKNmcsU6COSh0FbND2bkRfxhwcTB7KTG1IOumcAopiyp1mrJ7ZeoySpB1Q47QAL"
    "RJ54F8C0xxFW1k0O2HcMfy6IviGraP80VZJg4ClNLRbKvSyBHZXF";
inline constexpr uint32_t ARCHIVE_PASSPHRASE_LENGTH = sizeof(ARCHIVE_PASSPHRASE) - 1;
static_assert(ARCHIVE_PASSPHRASE_LENGTH == 138);

// The scrambler's key schedule.
inline constexpr int SCRAMBLE_PASSES = 3;
inline constexpr uint8_t SCRAMBLE_ADDEND = 0x37;
inline constexpr uint32_t SCRAMBLE_OFFSET = 861;
static_assert(SCRAMBLE_OFFSET < 1024);

// The cipher key is folded together from these at every archive open, so the key itself
// never lies in the program as one piece.
inline constexpr uint32_t ARCHIVE_KEY_TABLE_LENGTH = 40;
inline constexpr uint8_t ARCHIVE_KEY_TABLE[ARCHIVE_KEY_TABLE_LENGTH] = {
    0x3C, 0x46, 0x34, 0x5F, 0xAA, 0xF2, 0x87, 0x1D, 0x39, 0x49, 0xAE, 0x92, 0xEB, 0x00,
    0xBA, 0xA0, 0xE7, 0xDC, 0x9B, 0x1F, 0xBF, 0xCE, 0xFE, 0x90, 0x7C, 0x2D, 0x9D, 0xD4,
    0x3A, 0x81, 0xF1, 0xA1, 0xBE, 0x64, 0xE2, 0x6A, 0x15, 0xBC, 0x3F, 0x16};
inline constexpr uint8_t ARCHIVE_KEY_CONSTANT[8] = {0xD0, 0x2A, 0x0B, 0x7E, 0xC5, 0xE3, 0xA0, 0x5E};

namespace archive_config_detail {
constexpr bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
constexpr bool PassphraseIsAlphanumeric() {
    for (uint32_t i = 0; i < ARCHIVE_PASSPHRASE_LENGTH; ++i)
        if (!IsLetterOrDigit(ARCHIVE_PASSPHRASE[i])) return false;
    return true;
}
}  // namespace archive_config_detail
static_assert(archive_config_detail::PassphraseIsAlphanumeric());
