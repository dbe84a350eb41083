/*
 * Looks up one key of an ini file and gives its value as text or as a number. Both public calls go
 * through FindValue, which loads the file, walks it line by line and returns the value or nothing;
 * the caller then puts the default in the place of nothing. No state is kept between calls.
 */
#include "platform/profile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <cctype>
#include <string>
#include <string_view>

#include <vector>

#include "platform/file_read.h"
#include "platform/registry_text.h"

namespace platform {

using detail::SameWithoutCase;

namespace {

std::string_view Trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
    return text.substr(begin, end - begin);
}

// The raw value of the first matching key in the first matching section.
std::optional<std::string> FindValue(const char* section, const char* key, const char* file) {
    if (!section || !key || !file) return std::nullopt;
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(file, PROFILE_FILE_MAX_BYTES, &bytes)) return std::nullopt;
    std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    bool inSection = false, sectionSeen = false;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // The last line may have no newline. npos + 1 would wrap to 0 and hand out the same line
        // forever, so the rest is emptied instead.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::string_view text = Trim(line);
        if (!text.empty() && text.front() == '[') {
            size_t close = text.find(']');
            // A header without its closing bracket takes the remainder of the line as the name:
            // "[Main" gives "Main", as "[Main]" does.
            std::string_view name = Trim(text.substr(1, close == std::string_view::npos ? text.size() - 1 : close - 1));
            // Only the first section of that name is searched.
            if (inSection) return std::nullopt;
            inSection = !sectionSeen && SameWithoutCase(name, section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) continue;
        // Only the first '=' divides the line, so "a=b=c" is key "a" with value "b=c".
        size_t eq = text.find('=');
        if (eq == std::string_view::npos) continue;
        if (!SameWithoutCase(Trim(text.substr(0, eq)), key)) continue;
        std::string_view value = Trim(text.substr(eq + 1));
        // The length test keeps a value that is one lone quote from matching itself.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // The view points into bytes, which ends with this call, so the text is copied out.
        return std::string(value);
    }
    return std::nullopt;
}

uint32_t CopyCut(std::string_view text, char* buffer, uint32_t size) {
    if (!buffer || size == 0) return 0;
    // One place is kept for the terminating zero; size 0 has already returned, so size - 1 can't
    // wrap.
    uint32_t n = uint32_t(std::min<size_t>(text.size(), size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

}  // namespace

uint32_t GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, uint32_t size,
                          const char* file) {
    std::optional<std::string> value = FindValue(section, key, file);
    // A key that is there with an empty value gives "", not the default.
    if (value) return CopyCut(*value, buffer, size);
    return CopyCut(Trim(defaultValue ? defaultValue : ""), buffer, size);
}

int32_t GetProfileInt(const char* section, const char* key, int32_t defaultValue, const char* file) {
    std::optional<std::string> value = FindValue(section, key, file);
    if (!value) return defaultValue;
    std::string_view text = *value;
    bool negative = false;
    size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return defaultValue;
    uint32_t number = 0;
    // Unsigned arithmetic makes the wrap well defined: "4294967295" comes back as -1, and "12abc"
    // stops at 12.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        number = number * 10u + uint32_t(text[at] - '0');
    return int32_t(negative ? 0u - number : number);
}

}  // namespace platform
