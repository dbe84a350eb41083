// The registry file's text form, parsed and written; separate from the store so the fuzz
// target and the tests can reach it without a file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

struct RegistryValueData {
    std::string name;  // "" for the key's default value (@)
    uint32_t type = 0;
    std::string bytes;
};

struct RegistryKeyData {
    std::string path;  // "HKEY_LOCAL_MACHINE\..."
    std::vector<RegistryValueData> values;
};

// Names in profile and registry files compare without case (ASCII).
bool SameWithoutCase(std::string_view a, std::string_view b);

// Lines that do not parse are skipped; a later line for the same value replaces it.
std::vector<RegistryKeyData> ParseRegistryText(std::string_view text);
std::string FormatRegistryText(const std::vector<RegistryKeyData>& keys);

}  // namespace platform::detail
