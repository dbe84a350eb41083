/*
 * Gives the game its view of the platform's LAN session layer: finding, hosting and joining
 * sessions, listing players and passing messages. ConnectTcpIp has to succeed first, since it sets
 * `play`; until then the calls that need the layer fail with DPERR_NOCONNECTION. EnumSessions
 * sorts what it finds by three lists: `struck` and `putOff`, filled by Strike and PutOff, and
 * `heard`, left by the asking before. It and EnumPlayers leave their counts in the globals
 * session_count and player_count.
 */
#include "game/net_session.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "game/net_messages.h"

// How many records the latest EnumSessions filled. It is shared by all NetSession objects and is
// set to 0 on entry, so a failed asking leaves no old count behind.
int32_t session_count = 0;
int32_t player_count = 0;

namespace {

// Empty means that no override is set. The static inside the function is made on first use, so it
// does not depend on the order in which other globals are set up.
std::optional<platform::LanSettings>& OverriddenSettings() {
    static std::optional<platform::LanSettings> settings;
    return settings;
}

// The buffer must hold SESSION_NAME_BUFFER_SIZE bytes; a longer name is cut to leave room for the
// terminator, and a null buffer is skipped.
void CopyName(char* buffer, const std::string& name) {
    if (!buffer) return;
    size_t n = std::min(name.size(), SESSION_NAME_BUFFER_SIZE - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
}

}  // namespace

// An override replaces the settings as a whole, and the environment is then not read. Otherwise
// each variable that is unset or empty leaves the layer's default in place.
platform::LanSettings NetSessionSettings() {
    if (OverriddenSettings()) return *OverriddenSettings();
    platform::LanSettings settings;
    if (const char* address = std::getenv("TAVRINEL_LAN_ADDRESS"); address && *address)
        settings.discoveryAddress = address;
    if (const char* local = std::getenv("TAVRINEL_LAN_LOCAL"); local && *local) settings.localAddress = local;
    if (const char* port = std::getenv("TAVRINEL_LAN_PORT"); port && *port) {
        char* end = nullptr;
        unsigned long value = std::strtoul(port, &end, 10);
        // The text must be a number to its last character and fit a port: "4000x", "0" and "65536"
        // all leave the default port.
        if (*end == '\0' && value > 0 && value < 65536) settings.discoveryPort = uint16_t(value);
    }
    return settings;
}
// Read when ConnectTcpIp makes its session, so a connection already made is not changed.
void SetNetSessionSettings(const platform::LanSettings& settings) { OverriddenSettings() = settings; }
void ResetNetSessionSettings() { OverriddenSettings().reset(); }

NetSession::~NetSession() {
    if (play) play->Close();
}

bool NetSession::Connect(platform::Window window) { return ConnectTcpIp(window, ""); }

bool NetSession::ConnectTcpIp(platform::Window, const char* address) {
    platform::LanSettings settings = NetSessionSettings();
    if (address && *address) settings.discoveryAddress = address;
    // Held locally until Initialize succeeds, so that a failure leaves `play` as it was.
    auto session = std::make_unique<platform::LanSession>(settings);
    if (!Store(session->Initialize())) return false;
    // Only what one of the game's message layouts reads is queued or relayed.
    session->SetMessageFilter(IsWellFormedNetMessage);
    play = std::move(session);
    return true;
}

bool NetSession::EnumSessions(SessionRecord* table, int32_t capacity, const platform::Guid& application) {
    session_count = 0;
    if (!play) return Store(platform::DPERR_NOCONNECTION);
    more_found = false;
    std::vector<platform::LanSessionInfo> found;
    if (!Store(play->EnumSessions(application, found))) return false;
    // A session is known by its instance, address and port together, not by its name, so a changed
    // name does not make it a new one.
    auto placeOf = [](const platform::LanSessionInfo& info) {
        return SessionPlace{info.instance, info.address, info.port};
    };
    auto listed = [&](const std::vector<SessionPlace>& list, const platform::LanSessionInfo& info) {
        return std::find(list.begin(), list.end(), placeOf(info)) != list.end();
    };
    auto wasPutOff = [&](const platform::LanSessionInfo& info) {
        return std::any_of(putOff.begin(), putOff.end(), [&](const auto& p) { return p.first == placeOf(info); });
    };
    // A session heard of again before one heard of only now: machines that name a new
    // session at every asking do not push back one that stays. The ones put off come last.
    std::vector<const platform::LanSessionInfo*> order;
    // Three passes build the order. If A, B, C and D are found, B was heard before, C is put off
    // and D is struck, the order is B, A, C.
    for (const auto& info : found)
        if (!listed(struck, info) && !wasPutOff(info) && listed(heard, info)) order.push_back(&info);
    for (const auto& info : found)
        if (!listed(struck, info) && !wasPutOff(info) && !listed(heard, info)) order.push_back(&info);
    // Goes by the order of `putOff`, so the session put off longest ago comes first among these.
    for (const auto& [place, times] : putOff)
        for (const auto& info : found)
            if (placeOf(info) == place && !listed(struck, info)) order.push_back(&info);
    // Cleared only now, because the passes above still compare against the previous asking's list.
    heard.clear();
    for (const platform::LanSessionInfo* next : order) {
        if (heard.size() < NET_REMEMBERED_SESSIONS) heard.push_back(placeOf(*next));
        // Records past the caller's named ones have nowhere to put a name: stop there.
        if (!table || session_count >= capacity || !table[session_count].name) {
            // The loop goes on without recording, so that the sessions left over still enter
            // `heard`. With 8 named records and 10 sessions, 8 are recorded and this flag tells of
            // the rest.
            more_found = true;
            continue;
        }
        const platform::LanSessionInfo& info = *next;
        SessionRecord& record = table[session_count];
        CopyName(record.name, info.name.empty() ? std::string("NULL") : info.name);
        record.instance = info.instance;
        record.application = info.application;
        record.flags = info.flags;
        record.maxPlayers = info.maxPlayers;
        record.currentPlayers = info.currentPlayers;
        record.address = info.address;
        record.port = info.port;
        ++session_count;
    }
    return true;
}

void NetSession::Strike(const SessionRecord& record) {
    const SessionPlace place{record.instance, record.address, record.port};
    if (std::find(struck.begin(), struck.end(), place) != struck.end()) return;
    // When the list is full the oldest entry makes room, and that session can be listed again.
    if (struck.size() >= NET_REMEMBERED_SESSIONS) struck.erase(struck.begin());
    struck.push_back(place);
}

void NetSession::PutOff(const SessionRecord& record) {
    const SessionPlace place{record.instance, record.address, record.port};
    // The count must be read before the old entry is erased, or it would start at 1 each time.
    // Putting off A when the list is A 1, B 1 gives B 1, A 2: the entry also moves to the end.
    uint32_t times = TimesPutOff(record) + 1;
    putOff.erase(std::remove_if(putOff.begin(), putOff.end(), [&](const auto& p) { return p.first == place; }),
                 putOff.end());
    if (putOff.size() >= NET_REMEMBERED_SESSIONS) putOff.erase(putOff.begin());
    putOff.emplace_back(place, times);
}

uint32_t NetSession::TimesPutOff(const SessionRecord& record) const {
    const SessionPlace place{record.instance, record.address, record.port};
    for (const auto& [known, times] : putOff)
        if (known == place) return times;
    return 0;
}

bool NetSession::HostSession(const SessionRecord& record) {
    if (!play) return Store(platform::DPERR_NOCONNECTION);
    // The length is bounded by the buffer size, so a name that fills its buffer without a
    // terminator is not read past it; a null name hosts with an empty one.
    std::string name = record.name ? std::string(record.name, strnlen(record.name, SESSION_NAME_BUFFER_SIZE)) : "";
    return Store(play->Host(name, record.application, record.flags, record.maxPlayers));
}

bool NetSession::JoinSession(const SessionRecord& record) {
    if (!play) return Store(platform::DPERR_NOCONNECTION);
    return Store(play->Join(record.instance, record.address, record.port));
}

// A return of true only means that the attempt ran. Whether a session was joined is told by
// `joined`, which stays -1 when none accepted.
bool NetSession::JoinFirst(const SessionRecord* records, int32_t count, int32_t& joined,
                           std::vector<int32_t>& results) {
    joined = -1;
    // One result for each record, set to a failure at first, so that an early return does not
    // leave the caller with old results; a negative count gives none.
    results.assign(size_t(std::max(count, 0)), platform::DPERR_GENERIC);
    if (!play) return Store(platform::DPERR_NOCONNECTION);
    std::vector<platform::LanPlace> places;
    for (int32_t i = 0; i < count; ++i)
        places.push_back(platform::LanPlace{records[i].instance, records[i].address, records[i].port});
    if (!Store(play->JoinFirst(places, results))) return false;
    // Places were added in the order of the records, so a result's index is also the index of its
    // record.
    for (size_t i = 0; i < results.size(); ++i)
        if (results[i] == platform::DP_OK) joined = int32_t(i);
    return true;
}

// Leaves `play` set, so later calls still reach the layer instead of failing here.
bool NetSession::Close() {
    if (!play) return Store(platform::DPERR_NOCONNECTION);
    return Store(play->Close());
}

bool NetSession::EnumPlayers(SessionPlayer* table, int32_t capacity, uint32_t flags) {
    player_count = 0;
    if (!play) return Store(platform::DPERR_NOCONNECTION);
    std::vector<platform::LanPlayerInfo> players;
    if (!Store(play->EnumPlayers(flags, players))) return false;
    for (const auto& player : players) {
        // Players beyond the capacity are dropped and the call still returns true; unlike
        // EnumSessions, it sets no flag for them.
        if (!table || player_count >= capacity) break;
        SessionPlayer& record = table[player_count];
        record.id = player.id;
        // A record without a name buffer still gets its id and flags, where EnumSessions would
        // stop recording.
        CopyName(record.name, player.name);
        record.flags = player.flags;
        ++player_count;
    }
    return true;
}

bool NetSession::CreatePlayer(SessionPlayer& player) {
    if (!play) return Store(platform::DPERR_NOCONNECTION);
    std::string name = player.name ? std::string(player.name, strnlen(player.name, SESSION_NAME_BUFFER_SIZE)) : "";
    return Store(play->CreatePlayer(name, player.flags, player.id));
}

bool NetSession::DestroyPlayer(const SessionPlayer& player) {
    if (!play) return Store(platform::DPERR_NOCONNECTION);
    return Store(play->DestroyPlayer(player.id));
}

// Hands back the layer's own code rather than a bool, as Receive does, so the caller can tell one
// outcome from another.
int32_t NetSession::Send(uint32_t from, uint32_t to, uint32_t flags, const void* data, uint32_t size) {
    if (!play) return platform::DPERR_NOCONNECTION;
    return play->Send(from, to, flags, data, size);
}

int32_t NetSession::Receive(uint32_t* from, uint32_t* to, uint32_t flags, void* buffer, uint32_t* size) {
    if (!play) return platform::DPERR_NOCONNECTION;
    if (!from || !to || !size) return platform::DPERR_INVALIDPARAMS;
    // `*size` goes in as the buffer's capacity and is overwritten with the layer's length whatever
    // the result, so the caller must set it again before each call.
    size_t length = *size;
    int32_t result = play->Receive(*from, *to, flags, buffer, length);
    *size = uint32_t(length);
    return result;
}
