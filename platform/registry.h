// The installation's registry values, kept in a text file in the REGEDIT4 style:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Tavrinel]
//   "installed"=dword:00000001
//   "location"="/home/player/tavrinel"
//   "raw"=hex(1):41,42
//
// Strings are REG_SZ stored with their terminating zero ('\\' and '"' escaped), dword: is a
// REG_DWORD of four bytes, hex(N): gives the raw bytes of type N (hex: is REG_BINARY). Key
// paths are under HKEY_LOCAL_MACHINE; keys and value names compare without case. The
// file's path is a setting: the environment variable TAVRINEL_REGISTRY, else
// $XDG_CONFIG_HOME/tavrinel/registry.reg (~/.config/... without it). The file is looked
// at on every open, so another program's change is seen at once; its values are parsed
// again only when its inode, size or modification time differ from the last parse. A
// file that is no regular file, or is longer than REGISTRY_FILE_MAX_BYTES, reads as a
// missing one and is not written over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

constexpr int32_t REGISTRY_OK = 0;
constexpr int32_t REGISTRY_NOT_FOUND = 2;
constexpr int32_t REGISTRY_MORE_DATA = 234;
constexpr int32_t REGISTRY_INVALID = 87;
constexpr int32_t REGISTRY_WRITE_FAILED = 29;

// The installation keeps one key of six values, each read into 256 bytes; a megabyte holds
// hundreds of such keys.
constexpr size_t REGISTRY_FILE_MAX_BYTES = size_t(1) << 20;

struct RegistryKeyRecord;
using RegistryKey = RegistryKeyRecord*;

// The file the values live in.
std::string RegistryFilePath();

// Opens an existing key for reading (a snapshot of its values); null when there is none.
RegistryKey OpenRegistryKey(const char* path);
void CloseRegistryKey(RegistryKey key);
// Keys opened and not yet closed.
int32_t OpenRegistryKeyCount();
// How often the file's text has been parsed (tests and benchmarks).
int64_t RegistryFileParseCount();

// RegQueryValueEx's rules: type and size are always reported for a value that exists; with
// data, the bytes are copied when they fit in *size bytes, else REGISTRY_MORE_DATA and
// nothing is copied. *size becomes the value's size in bytes.
int32_t QueryRegistryValue(RegistryKey key, const char* name, uint32_t* type, uint8_t* data, uint32_t* size);

// Writing, for the installer and uninstaller: the key is made when missing, the file is
// replaced as a whole (written beside it, synced, renamed over it). A file that reads as
// refused (see above) makes them fail with REGISTRY_WRITE_FAILED.
int32_t SetRegistryString(const char* path, const char* name, const char* value);
int32_t SetRegistryDword(const char* path, const char* name, uint32_t value);
// Removes the key and its values; a missing key is not an error.
int32_t DeleteRegistryKey(const char* path);

}  // namespace platform
