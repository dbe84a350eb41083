// What the session's machines put on the network: the discovery datagrams and the frames on
// the session's connections, little-endian, with length-prefixed names.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/lan_session.h"

namespace platform::lan {

// Discovery datagrams.
constexpr uint32_t QUERY_MAGIC = 0x514C5654;   // "TVLQ"
constexpr uint32_t ANSWER_MAGIC = 0x414C5654;  // "TVLA"
constexpr uint32_t WIRE_VERSION = 1;
constexpr size_t QUERY_SIZE = 24;
constexpr size_t ANSWER_FIXED = 4 + 4 + 16 + 16 + 4 + 4 + 4 + 2 + 2;

// Frames on the session's connections; the first byte says what follows.
enum FrameKind : uint8_t {
    FRAME_HELLO = 1,            // client: instance GUID
    FRAME_WELCOME = 2,          // host: player count, then players
    FRAME_REFUSE = 3,           // host: reason
    FRAME_CREATE_REQUEST = 4,   // client: ticket, flags, name
    FRAME_CREATE_REPLY = 5,     // host: ticket, id (0: refused)
    FRAME_PLAYER_ADDED = 6,     // host: id, flags, on-host byte, name
    FRAME_DESTROY_REQUEST = 7,  // client: id
    FRAME_PLAYER_REMOVED = 8,   // host: id
    FRAME_DATA = 9,             // from, to, payload
};
constexpr size_t DATA_HEADER = 9;

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void PutName(std::vector<uint8_t>& out, const std::string& name) {
    size_t n = std::min(name.size(), LAN_NAME_MAX);
    out.push_back(uint8_t(n));
    out.insert(out.end(), name.begin(), name.begin() + n);
}
// Reads a length-prefixed name at `at`; false when it runs past the end.
inline bool GetName(const uint8_t* data, size_t size, size_t& at, std::string& name) {
    if (at >= size) return false;
    size_t n = data[at++];
    if (n > size - at) return false;
    name.assign(reinterpret_cast<const char*>(data + at), n);
    name = name.substr(0, name.find('\0'));
    at += n;
    return true;
}

}  // namespace platform::lan
