/*
 * Keeps keys and their values in one text file, with the last parsed copy held in memory. Reads
 * and writes both start in LoadAll, which hands out the cached keys while the path and the stamp
 * are unchanged and parses the file again otherwise. An open handle owns a copy of one key, so
 * queries touch neither the file nor the cache. A write changes a copy of the whole key list and
 * passes it to Rewrite, which drops the cache and replaces the file.
 */
#include "platform/registry.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/file_read.h"
#include "platform/file_sync.h"
#include "platform/registry_text.h"

namespace platform {

// What a RegistryKey points at. The key is held by value, so a later load or write can't change or
// free what an open handle reads.
struct RegistryKeyRecord {
    detail::RegistryKeyData data;
};

using detail::SameWithoutCase;

namespace {

constexpr const char* ROOT = "HKEY_LOCAL_MACHINE\\";

int32_t open_keys = 0;

// The file's values as last parsed, and the version of the file they came from: the
// launcher reads the state before every window message, and an unchanged file is not
// parsed again.
struct ParsedFile {
    // False until the first parse, and again from a rewrite until the next load; the other fields
    // count only while it is true.
    bool valid = false;
    std::string path;
    FileStamp stamp;
    std::vector<detail::RegistryKeyData> keys;
};
ParsedFile parsed;
int64_t parse_count = 0;

// Missing and Refused both come with an empty key list. A write goes on after Missing and so makes
// the file, but stops at Refused.
enum class Load { Read, Missing, Refused };

// The keys of the file; a file that is no regular file or is longer than the registry can
// be gives none, as a missing one does, and is told apart so that a write leaves it alone.
// *keys points at the parsed values, which stay until the next load or write.
Load LoadAll(const std::vector<detail::RegistryKeyData>** keys) {
    // Static, so that *keys can be walked after the return whatever the result is.
    static const std::vector<detail::RegistryKeyData> none;
    *keys = &none;
    // Asked for on each load, since the environment decides it; the cache check compares the path
    // as well as the stamp.
    const std::string path = RegistryFilePath();
    FileStamp stamp;
    switch (StampFile(path.c_str(), &stamp)) {
        case FileKind::Missing: return Load::Missing;
        case FileKind::Other: return Load::Refused;
        case FileKind::Regular: break;
    }
    if (stamp.size > int64_t(REGISTRY_FILE_MAX_BYTES)) return Load::Refused;
    if (parsed.valid && parsed.path == path && parsed.stamp == stamp) {
        *keys = &parsed.keys;
        return Load::Read;
    }
    parsed.valid = false;
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path.c_str(), REGISTRY_FILE_MAX_BYTES, &bytes, &stamp)) {
        // Gone since, or grown past the bound while it was read.
        return StampFile(path.c_str(), nullptr) == FileKind::Missing ? Load::Missing : Load::Refused;
    }
    ++parse_count;
    parsed.keys =
        detail::ParseRegistryText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    parsed.path = path;
    parsed.stamp = stamp;
    parsed.valid = true;
    *keys = &parsed.keys;
    return Load::Read;
}

// "SOFTWARE\Tavrinel" and "HKEY_LOCAL_MACHINE\SOFTWARE\Tavrinel" name the same key.
std::string FullPath(const char* path) {
    // "SOFTWARE\A" becomes "HKEY_LOCAL_MACHINE\SOFTWARE\A". A path that already has the root, in
    // whatever case, keeps its own spelling.
    std::string p = path ? path : "";
    if (p.size() >= std::strlen(ROOT) && SameWithoutCase(std::string_view(p).substr(0, std::strlen(ROOT)), ROOT))
        return p;
    return ROOT + p;
}

// The pointer leads into the vector and is stale once a key is added to or erased from it.
detail::RegistryKeyData* FindKey(std::vector<detail::RegistryKeyData>& keys, const std::string& full) {
    for (auto& key : keys)
        if (SameWithoutCase(key.path, full)) return &key;
    return nullptr;
}

int32_t Rewrite(const std::vector<detail::RegistryKeyData>& keys) {
    std::string path = RegistryFilePath();
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // Passing an error code keeps this from throwing on a file system error. The code isn't looked
    // at: without the folder the write below can't succeed, and that is what gets reported.
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    std::string text = detail::FormatRegistryText(keys);
    // The parsed values are those of the file being replaced.
    parsed.valid = false;
    return WriteFileWhole(path, text.data(), text.size()) ? REGISTRY_OK : REGISTRY_WRITE_FAILED;
}

// Changes or adds one value, then writes the whole file out. An existing value keeps its place and
// the spelling of its name.
int32_t SetValue(const char* path, const char* name, uint32_t type, std::string bytes) {
    if (!path || !name) return REGISTRY_INVALID;
    const std::vector<detail::RegistryKeyData>* loaded = nullptr;
    if (LoadAll(&loaded) == Load::Refused) return REGISTRY_WRITE_FAILED;
    std::vector<detail::RegistryKeyData> keys = *loaded;
    std::string full = FullPath(path);
    detail::RegistryKeyData* key = FindKey(keys, full);
    if (!key) {
        keys.push_back({full, {}});
        // Taken after the push, which may have moved the elements.
        key = &keys.back();
    }
    for (auto& value : key->values) {
        if (!SameWithoutCase(value.name, name)) continue;
        value.type = type;
        value.bytes = std::move(bytes);
        return Rewrite(keys);
    }
    key->values.push_back({name, type, std::move(bytes)});
    return Rewrite(keys);
}

}  // namespace

// A variable that is set but empty counts as unset. Without HOME the path starts at the current
// folder.
std::string RegistryFilePath() {
    if (const char* path = std::getenv("TAVRINEL_REGISTRY"); path && *path) return path;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/tavrinel/registry.reg";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/tavrinel/registry.reg";
}

RegistryKey OpenRegistryKey(const char* path) {
    if (!path) return nullptr;
    const std::vector<detail::RegistryKeyData>* keys = nullptr;
    // The result isn't needed: a missing or refused file gives an empty list, and the loop then
    // ends in null.
    LoadAll(&keys);
    const std::string full = FullPath(path);
    for (const auto& key : *keys) {
        if (!SameWithoutCase(key.path, full)) continue;
        ++open_keys;
        // The caller owns the record and gives it back through CloseRegistryKey, which also keeps
        // the count right.
        return new RegistryKeyRecord{key};
    }
    return nullptr;
}

void CloseRegistryKey(RegistryKey key) {
    if (!key) return;
    --open_keys;
    delete key;
}

int32_t OpenRegistryKeyCount() { return open_keys; }

int64_t RegistryFileParseCount() { return parse_count; }

int32_t QueryRegistryValue(RegistryKey key, const char* name, uint32_t* type, uint8_t* data, uint32_t* size) {
    if (!key || !name) return REGISTRY_INVALID;
    for (const auto& value : key->data.values) {
        if (!SameWithoutCase(value.name, name)) continue;
        // Set before the size check, so the type is known on REGISTRY_MORE_DATA too.
        if (type) *type = value.type;
        uint32_t bytes = uint32_t(value.bytes.size());
        if (data) {
            // With data, *size is read as the buffer's room, so it can't be left out. A four-byte
            // value and *size 2 give *size 4 and REGISTRY_MORE_DATA; with data null the same query
            // just reports 4.
            if (!size) return REGISTRY_INVALID;
            if (bytes > *size) {
                *size = bytes;
                return REGISTRY_MORE_DATA;
            }
            std::memcpy(data, value.bytes.data(), bytes);
        }
        if (size) *size = bytes;
        return REGISTRY_OK;
    }
    return REGISTRY_NOT_FOUND;
}

int32_t SetRegistryString(const char* path, const char* name, const char* value) {
    std::string bytes = value ? value : "";
    // The terminating zero is part of the stored bytes: "abc" takes four, and null is stored like
    // "" as one.
    bytes.push_back('\0');
    return SetValue(path, name, REG_SZ, std::move(bytes));
}

int32_t SetRegistryDword(const char* path, const char* name, uint32_t value) {
    std::string bytes(4, '\0');
    // Lowest byte first, whatever the machine's own order: 300 (0x12C) is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char((value >> (8 * i)) & 0xFF);
    return SetValue(path, name, REG_DWORD, std::move(bytes));
}

int32_t DeleteRegistryKey(const char* path) {
    if (!path) return REGISTRY_INVALID;
    const std::vector<detail::RegistryKeyData>* loaded = nullptr;
    if (LoadAll(&loaded) == Load::Refused) return REGISTRY_WRITE_FAILED;
    std::vector<detail::RegistryKeyData> keys = *loaded;
    std::string full = FullPath(path);
    size_t before = keys.size();
    // Its subkeys go with it.
    std::erase_if(keys, [&](const detail::RegistryKeyData& key) {
        // The backslash after the prefix marks a subkey: deleting "...\A" takes "...\A\B" with it
        // but leaves "...\AB".
        return SameWithoutCase(key.path, full) ||
               (key.path.size() > full.size() && key.path[full.size()] == '\\' &&
                SameWithoutCase(std::string_view(key.path).substr(0, full.size()), full));
    });
    // Nothing matched, so the file is neither rewritten nor, when missing, created.
    if (keys.size() == before) return REGISTRY_OK;
    return Rewrite(keys);
}

}  // namespace platform
