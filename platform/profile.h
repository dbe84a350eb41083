// Profile (ini) files read the way the system's profile calls read them: sections and keys
// compare without case, the first match wins, keys and values are trimmed, one pair of
// matching quotes around a value is stripped, LF and CRLF lines read alike. The file is read
// again on every call, so a file changed by another program is seen at once. Only a regular
// file of at most PROFILE_FILE_MAX_BYTES is read: anything else (a device, a pipe, a longer
// file) reads as a missing file.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// A page of the start window holds a few dozen keys; a megabyte leaves room for thousands.
constexpr size_t PROFILE_FILE_MAX_BYTES = size_t(1) << 20;

// Copies the value (or the default, "" for null, when the key or the file is missing) into
// buffer, cut to size - 1 characters and always terminated; returns the characters copied.
uint32_t GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, uint32_t size,
                          const char* file);

// The value's leading decimal number (an optional sign, then digits; what follows them is
// ignored; wraps as a 32-bit value would). A missing key, an empty value or one that does
// not start with a number gives the default.
int32_t GetProfileInt(const char* section, const char* key, int32_t defaultValue, const char* file);

}  // namespace platform
