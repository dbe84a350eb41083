// The game's thin wrapper around the LAN session service: it keeps the last result and the
// numbers of records the last session and player enumerations wrote.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/lan_session.h"
#include "platform/messages.h"

// The application's sessions.
constexpr platform::Guid DABBER_APPLICATION_GUID = {
    {0xB4, 0x0D, 0xEC, 0x93, 0xFE, 0xA7, 0x92, 0x48, 0x93, 0xEA, 0x36, 0x59, 0x32, 0x69, 0x4C, 0x2D}};

// Name buffers the callers give the records; names are cut to fit with their terminator.
constexpr size_t SESSION_NAME_BUFFER_SIZE = 256;

struct SessionRecord {
    char* name = nullptr;  // the caller's buffer of SESSION_NAME_BUFFER_SIZE bytes
    platform::Guid instance;
    platform::Guid application;
    uint32_t flags = 0;
    uint32_t maxPlayers = 0;
    uint32_t currentPlayers = 0;
    // Where the enumeration heard it (platform::LanSessionInfo's address and port).
    uint32_t address = 0;
    uint16_t port = 0;
};

// One session as the enumerations tell them apart: its instance where it was heard.
struct SessionPlace {
    platform::Guid instance;
    uint32_t address = 0;
    uint16_t port = 0;
    bool operator==(const SessionPlace&) const = default;
};

struct SessionPlayer {
    uint32_t id = 0;
    uint32_t reserved = 0;
    char* name = nullptr;  // the caller's buffer of SESSION_NAME_BUFFER_SIZE bytes
    uint32_t flags = 0;
    void* event = nullptr;
};

// How many sessions an enumeration remembers of those heard of and of those struck off.
constexpr size_t NET_REMEMBERED_SESSIONS = 64;

// Records written by the last enumerations.
extern int32_t session_count;
extern int32_t player_count;

// Where sessions are looked for: the LAN broadcast unless set (TAVRINEL_LAN_ADDRESS and
// TAVRINEL_LAN_PORT in the environment, or a test's call), and the address this machine
// speaks from when it joins (TAVRINEL_LAN_LOCAL; the system's choice unless set).
platform::LanSettings NetSessionSettings();
void SetNetSessionSettings(const platform::LanSettings& settings);
void ResetNetSessionSettings();

class NetSession {
public:
    NetSession() = default;
    ~NetSession();
    NetSession(const NetSession&) = delete;
    NetSession& operator=(const NetSession&) = delete;

    bool Connect(platform::Window window);
    // `address` "" asks the whole local network; otherwise the one address given.
    bool ConnectTcpIp(platform::Window window, const char* address);
    // Writes one record per session found, stopping at `capacity` or at the first record
    // without a name buffer. Sessions struck off are not written; the ones the last
    // enumeration heard of too come before the ones heard of only now, each in the order heard.
    bool EnumSessions(SessionRecord* table, int32_t capacity, const platform::Guid& application);
    // Whether the last enumeration heard of more sessions than it wrote.
    bool MoreFound() const { return more_found; }
    // How many answers of the last enumeration named a session without a free seat (none of
    // them is written).
    size_t FullSessionsHeard() const { return play ? play->FullSessionsHeard() : 0; }
    // A session whose join failed, where it was heard: later enumerations leave it out, so
    // that one heard of after it takes its record (the last NET_REMEMBERED_SESSIONS struck
    // stay out). The same instance heard from elsewhere stays in.
    void Strike(const SessionRecord& record);
    // A session whose try ran out unanswered, where it was heard: later enumerations place
    // it after every session not put off, the ones put off longest ago first.
    void PutOff(const SessionRecord& record);
    // How many times the session was put off (the last NET_REMEMBERED_SESSIONS put off).
    uint32_t TimesPutOff(const SessionRecord& record) const;
    // How long the next joins and player creations wait for the host (0: as long as the
    // session layer's settings say).
    void SetReplyWait(uint32_t ms) {
        if (play) play->SetReplyWait(ms);
    }
    bool HostSession(const SessionRecord& record);
    bool JoinSession(const SessionRecord& record);
    // Joins the first of `count` records (at most platform::LAN_JOINS_AT_ONCE) whose host
    // welcomes this machine, asking each of them at once: `joined` is its index. `results`
    // says what each came to (platform::LanSession::JoinFirst).
    bool JoinFirst(const SessionRecord* records, int32_t count, int32_t& joined, std::vector<int32_t>& results);
    bool Close();
    // Fills at most `capacity` records with the session's players.
    bool EnumPlayers(SessionPlayer* table, int32_t capacity, uint32_t flags);
    bool CreatePlayer(SessionPlayer& player);
    bool DestroyPlayer(const SessionPlayer& player);
    int32_t Send(uint32_t from, uint32_t to, uint32_t flags, const void* data, uint32_t size);
    int32_t Receive(uint32_t* from, uint32_t* to, uint32_t flags, void* buffer, uint32_t* size);
    // Whether `id` is a player of the hosting machine, as the session layer knows it.
    bool IsHostPlayer(uint32_t id) const { return play && play->IsHostPlayer(id); }
    // Whether a session is hosted or joined and its host still there.
    bool InSession() const { return play && play->InSession(); }
    int32_t SessionCount() const { return session_count; }
    int32_t PlayerCount() const { return player_count; }

    int32_t lastResult = 0;
    // Null until ConnectTcpIp.
    std::unique_ptr<platform::LanSession> play;

private:
    std::vector<SessionPlace> struck;
    std::vector<SessionPlace> heard;                        // what the last enumeration wrote and left over, in order
    std::vector<std::pair<SessionPlace, uint32_t>> putOff;  // the last put off last, with the times
    bool more_found = false;

    bool Store(int32_t result) {
        lastResult = result;
        return result == platform::DP_OK;
    }
};
