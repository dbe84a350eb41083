/*
 * Turns the registry file's text into keys with raw value bytes, and such keys back into text. The
 * parser joins continued lines, then takes each line either as a key header or as a name, '=' and
 * data, with ReadQuoted and ReadData decoding the parts; a line that fails is dropped and the walk
 * goes on. The writer picks the quoted, dword or hex form from a value's type and bytes. In memory
 * a parsed string carries its terminating zero and a parsed dword is four bytes, lowest first.
 */
#include "platform/registry_text.h"

#include <cctype>
#include <cstdio>
#include <unordered_map>

namespace platform::detail {

namespace {

// Strips '\r' too, so CRLF lines parse like LF ones. The casts are needed because isspace is
// undefined for negative char values.
std::string_view Trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// A quoted string starting at text[0] == '"'; `used` is the length up to the closing quote.
bool ReadQuoted(std::string_view text, std::string* out, size_t* used) {
    // On success `used` counts both quotes and any backslashes: for "ab"=1 it is 4, and the caller
    // goes on at the '='. Without a closing quote the result is false and *out holds what was read
    // so far.
    out->clear();
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            *used = i + 1;
            return true;
        }
        if (c == '\\' && i + 1 < text.size()) c = text[++i];
        out->push_back(c);
    }
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "41,42,00" (spaces allowed, empty allowed).
bool ReadHexList(std::string_view text, std::string* out) {
    out->clear();
    size_t at = 0;
    while (true) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        // Reached at the start for an empty list, and after a trailing comma, so "41," is one
        // byte.
        if (at >= text.size()) return true;
        int high = HexDigit(text[at]);
        int low = at + 1 < text.size() ? HexDigit(text[at + 1]) : -1;
        // Each byte needs two digits: "4,42" fails, since the comma stands where the low digit
        // should be.
        if (high < 0 || low < 0) return false;
        out->push_back(char(high * 16 + low));
        at += 2;
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        if (at >= text.size()) return true;
        if (text[at] != ',') return false;
        ++at;
    }
}

// The prefix chooses the form. On false, *type and *bytes may already be partly filled, so the
// caller must drop them.
bool ReadData(std::string_view text, uint32_t* type, std::string* bytes) {
    if (!text.empty() && text.front() == '"') {
        size_t used = 0;
        if (!ReadQuoted(text, bytes, &used) || !Trim(text.substr(used)).empty()) return false;
        bytes->push_back('\0');
        *type = 1;  // REG_SZ
        return true;
    }
    if (text.size() >= 6 && SameWithoutCase(text.substr(0, 6), "dword:")) {
        std::string_view digits = Trim(text.substr(6));
        // Eight hex digits are just what 32 bits hold, so the loop below can't overflow. Fewer are
        // fine: "dword:1" is 1.
        if (digits.empty() || digits.size() > 8) return false;
        uint32_t value = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) return false;
            value = value * 16u + uint32_t(d);
        }
        bytes->assign(4, '\0');
        for (int i = 0; i < 4; ++i) (*bytes)[size_t(i)] = char((value >> (8 * i)) & 0xFF);
        *type = 4;  // REG_DWORD
        return true;
    }
    if (text.size() >= 4 && SameWithoutCase(text.substr(0, 4), "hex:")) {
        *type = 3;  // REG_BINARY
        return ReadHexList(text.substr(4), bytes);
    }
    if (text.size() >= 5 && SameWithoutCase(text.substr(0, 4), "hex(")) {
        size_t close = text.find(')');
        // In "hex(1):41" the bracket closes at 5, the colon is at 6 and the bytes start at 7. A
        // close at 4 means "hex()", which has no type number.
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':' || close == 4)
            return false;
        uint32_t value = 0;
        for (char c : text.substr(4, close - 4)) {
            int d = HexDigit(c);
            // Above 0x0FFFFFFF another digit would push bits out of the 32; leading zeros do no
            // harm.
            if (d < 0 || value > 0x0FFFFFFFu) return false;
            value = value * 16u + uint32_t(d);
        }
        *type = value;
        return ReadHexList(text.substr(close + 2), bytes);
    }
    return false;
}

// The reverse of ReadQuoted: a backslash or a quote gets a backslash before it, so a\b is written
// as "a\\b".
void AppendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

// A REG_SZ that the quoted form gives back exactly: one terminating zero, none inside,
// no line break.
bool PlainString(const RegistryValueData& value) {
    // A string that fails here is written as hex(1): instead. A line break must not go out in
    // quotes, because the parser would end the line there.
    if (value.type != 1 || value.bytes.empty() || value.bytes.back() != '\0') return false;
    for (size_t i = 0; i + 1 < value.bytes.size(); ++i)
        if (value.bytes[i] == '\0' || value.bytes[i] == '\n' || value.bytes[i] == '\r') return false;
    return true;
}

}  // namespace

bool SameWithoutCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<RegistryKeyData> ParseRegistryText(std::string_view text) {
    std::vector<RegistryKeyData> keys;
    // Maps a path in lower case to its position in keys. valueIndex runs parallel to keys, one map
    // for each key, and must grow with it.
    std::unordered_map<std::string, size_t> index;
    // The same for each key's values.
    std::vector<std::unordered_map<std::string, size_t>> valueIndex;
    // Points into keys, which may move when a key is added; each header therefore sets it anew
    // after the push.
    RegistryKeyData* current = nullptr;
    size_t at = 0;
    while (at < text.size()) {
        // One logical line: a trailing backslash continues a hex list on the next line.
        std::string line;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            std::string_view part = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
            at = end == std::string_view::npos ? text.size() : end + 1;
            part = Trim(part);
            // A backslash continues a line only when one is already being joined or this part
            // holds "=hex". Other lines that end in a backslash, such as a comment, stay single
            // and don't swallow the next one.
            bool continued =
                !part.empty() && part.back() == '\\' && (!line.empty() || part.find("=hex") != std::string_view::npos);
            if (continued) {
                line.append(part.substr(0, part.size() - 1));
                continue;
            }
            line.append(part);
            break;
        }
        std::string_view l = Trim(line);
        if (l.empty() || l.front() == ';') continue;
        if (l.front() == '[') {
            // Cleared first, so the values under a broken header aren't filed under the key before
            // it.
            current = nullptr;
            if (l.back() != ']' || l.size() < 3) continue;
            std::string path(Trim(l.substr(1, l.size() - 2)));
            if (path.empty()) continue;  // names no key; its values are dropped with it
            // Keys (and below, values) are found by their name without case through an
            // index, so a file of many keys or values parses in linear time.
            std::string folded = path;
            for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
            // keys.size() is the position a new key is about to take. A header seen before adds
            // nothing: its values join the first entry, which keeps its spelling.
            auto [found, added] = index.try_emplace(std::move(folded), keys.size());
            if (added) {
                keys.push_back({path, {}});
                valueIndex.emplace_back();
            }
            current = &keys[found->second];
            continue;
        }
        if (!current) continue;
        std::string name;
        size_t used = 0;
        if (l.front() == '@') {
            // The name stays empty, which stands for the default value; a name written as "" ends
            // up as the same one.
            used = 1;
        } else if (l.front() != '"' || !ReadQuoted(l, &name, &used)) {
            continue;
        }
        std::string_view rest = Trim(l.substr(used));
        if (rest.empty() || rest.front() != '=') continue;
        RegistryValueData value{name, 0, {}};
        // A line with bad data is dropped whole, so an earlier value of that name stays.
        if (!ReadData(Trim(rest.substr(1)), &value.type, &value.bytes)) continue;
        std::string folded = value.name;
        for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
        // The pointer difference is the key's position, which is also that of its map in
        // valueIndex.
        auto [found, added] =
            valueIndex[size_t(current - keys.data())].try_emplace(std::move(folded), current->values.size());
        if (added)
            current->values.push_back(std::move(value));
        else
            current->values[found->second] = std::move(value);
    }
    return keys;
}

std::string FormatRegistryText(const std::vector<RegistryKeyData>& keys) {
    std::string out = "REGEDIT4\n";
    for (const auto& key : keys) {
        out += "\n[" + key.path + "]\n";
        for (const auto& value : key.values) {
            if (value.name.empty())
                out += "@";
            else
                AppendQuoted(out, value.name);
            out += "=";
            // Room for the longest prefix: "hex(ffffffff):" is 14 characters and the terminating
            // zero.
            char hex[16];
            if (PlainString(value)) {
                // The terminating zero is left out here, and ReadData puts it back.
                AppendQuoted(out, std::string_view(value.bytes).substr(0, value.bytes.size() - 1));
            } else if (value.type == 4 && value.bytes.size() == 4) {
                uint32_t v = 0;
                // From the last byte down, as the lowest is stored first. The cast keeps a byte
                // above 7F from spreading its sign over the higher bits.
                for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(value.bytes[size_t(i)]);
                std::snprintf(hex, sizeof hex, "dword:%08x", v);
                out += hex;
            } else {
                if (value.type == 3) {
                    out += "hex:";
                } else {
                    // Also takes known types whose bytes don't fit their own form: a REG_DWORD of
                    // two bytes becomes hex(4): with two bytes.
                    std::snprintf(hex, sizeof hex, "hex(%x):", value.type);
                    out += hex;
                }
                for (size_t i = 0; i < value.bytes.size(); ++i) {
                    std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", uint8_t(value.bytes[i]));
                    out += hex;
                }
            }
            out += "\n";
        }
    }
    return out;
}

}  // namespace platform::detail
