// LAN sessions: a small peer-session service in the manner the game was written against.
// One machine hosts a named session, the others find it by a UDP broadcast and join it;
// every machine creates players (session-wide ids, never 0) and sends raw messages to one
// player or to every other player. Messages travel on ENet: guaranteed ones on a reliable
// channel, the rest on an unreliable one. The host relays between the joined machines and
// stamps every message with the sender the connection owns, so a peer cannot speak for
// another.
//
// Calls are made from one thread (the game's); a service thread of the session keeps the
// connections alive and queues what arrives, so nothing is lost while the caller is busy. A
// call never waits for the transport's reading: what it sends is handed on by the service
// thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Results. The values are the ones the callers compare with.
constexpr int32_t DP_OK = 0;
constexpr int32_t DPERR_GENERIC = int32_t(0x80004005u);
constexpr int32_t DPERR_INVALIDPARAMS = int32_t(0x80070057u);
constexpr int32_t DPERR_BUFFERTOOSMALL = int32_t(0x8877001Eu);
constexpr int32_t DPERR_CANTCREATEPLAYER = int32_t(0x8877003Cu);
constexpr int32_t DPERR_INVALIDPLAYER = int32_t(0x88770096u);
constexpr int32_t DPERR_NOCONNECTION = int32_t(0x887700B4u);
constexpr int32_t DPERR_NOMESSAGES = int32_t(0x887700BEu);
constexpr int32_t DPERR_NOSESSIONS = int32_t(0x887700C8u);
constexpr int32_t DPERR_SENDTOOBIG = int32_t(0x887700E6u);
constexpr int32_t DPERR_TIMEOUT = int32_t(0x887700F0u);
constexpr int32_t DPERR_CANTCREATESESSION = int32_t(0x88770046u);

// Send flags.
constexpr uint32_t DPSEND_GUARANTEED = 0x1;
// Receive flags.
constexpr uint32_t DPRECEIVE_ALL = 0x1;
constexpr uint32_t DPRECEIVE_TOPLAYER = 0x2;
constexpr uint32_t DPRECEIVE_FROMPLAYER = 0x4;
constexpr uint32_t DPRECEIVE_PEEK = 0x8;
// Player enumeration flags (0 = every player of the session).
constexpr uint32_t DPENUMPLAYERS_LOCAL = 0x8;
constexpr uint32_t DPENUMPLAYERS_REMOTE = 0x10;

// System messages (sender 0): word 0 the type, word 1 the player type, word 2 the player id,
// word 3 the number of players in the session after the change.
constexpr uint32_t DPSYS_CREATEPLAYERORGROUP = 0x3;
constexpr uint32_t DPSYS_DESTROYPLAYERORGROUP = 0x5;
constexpr uint32_t DPPLAYERTYPE_PLAYER = 0x1;
constexpr size_t SYSTEM_MESSAGE_SIZE = 16;

// The largest message the session carries; longer ones are refused at the sender and dropped
// at the receiver, so a receive buffer of this size never stalls the queue.
constexpr size_t LAN_MESSAGE_MAX = 4096;
constexpr uint32_t LAN_MAX_PLAYERS_LIMIT = 8;
// A host takes a few more connections than seats, so that machines still joining or gone
// quiet never lock a real one out; the extra ones are dropped when they stay without a player.
constexpr uint32_t LAN_SPARE_CONNECTIONS = 4;
// What a session may have queued towards one connection and not yet had acknowledged; a
// peer that takes more (acknowledging slowly while it asks for answers) is dropped.
constexpr size_t LAN_PEER_OUTGOING_LIMIT = 1u << 20;
// How many connections one address may hold on a host, made or being made. A machine plays
// over one connection; the second lets it join again at once after it lost its last one,
// which the host may go on holding for the time-out. No real machine needs more, and one
// address can then never take the slots of the others. A handshake not yet completed gives
// way to the address's next request once past LAN_HANDSHAKE_GRACE_MS: any machine can send
// a request under another's address, and only the one that receives there completes it.
constexpr uint32_t LAN_CONNECTIONS_PER_ADDRESS = 2;
// How long a new connection without a player is left alone before it gives way to a machine
// that arrives while every slot is taken: far more than a machine needs to take each step of
// a join (a round trip each) on a LAN.
constexpr uint32_t LAN_JOIN_GRACE_MS = 500;
// How long a connection may take to be established before the host frees its place: a
// machine that asks and never completes the handshake would hold it for ENet's own
// time-out, half a minute.
constexpr uint32_t LAN_PENDING_CONNECTION_MS = 3000;
// Handshakes a host lets be under way at once, in places of their own beside the slots: a
// request holds no slot until its machine has answered from its address. A request that
// finds as many under way makes the oldest past its grace give way; one arriving while all
// are within it is not heard (the asking machine asks again). Requests from addresses that
// never answer thus take at most this many places a grace (640 a second): below that rate
// every request is heard and its handshake kept for at least the grace; above it, requests
// are heard as fast as places pass their grace, a real machine's among them.
constexpr uint32_t LAN_HANDSHAKES_MAX = 64;
// What a handshake is given before another request may take its place: a LAN round trip is
// a few milliseconds, and a busy machine's turn a few tens.
constexpr uint32_t LAN_HANDSHAKE_GRACE_MS = 100;
// How long a host hears no connection request from an address whose connection it dropped
// for what the connection did (the guard's bounds, a player that never joined the match): a
// machine asking again at once would take the freed slot before anyone else, or repeat what
// it was dropped for. A handshake never completed refuses nothing: anybody can ask under
// another's address.
constexpr uint32_t LAN_REFUSED_ADDRESS_MS = 10000;
// How often at most a host hands the memory of connections it dropped back to the system (a
// walk of the whole heap, a fraction of a millisecond): drops that repeat faster wait for it.
constexpr uint32_t LAN_TRIM_INTERVAL_MS = 5000;
// How long a player may go without a guaranteed message (the game's first is its info, once
// it has the host's offer and has loaded the level) before it gives its seat back: from its
// creation, and again from the host's first message to it alone (the game's offer). As long
// as a joining machine waits for the host's offer: a machine whose own thread is held, or
// whose host's match is held or still loading, sends nothing the host can tell from an idle
// player's, and keeps its seat for as long as it may be waiting.
constexpr uint32_t LAN_PLAYER_JOIN_MS = 60000;
// What a connection may make the transport keep for it, waiting for a reliable command
// before it can be handed on: the commands, and how far past the last one handed on a
// command may point (one of the transport's reliable windows: a machine has far fewer in
// flight). A connection that asks for more is dropped.
constexpr uint32_t LAN_PEER_PARKED_MAX = 8192;
constexpr uint32_t LAN_PEER_AHEAD_MAX = 4096;
// How many parked commands the transport may walk past in a second for one connection,
// putting its commands in their order or handing them on: a machine's commands arrive in
// the order sent and walk past none, but for a datagram overtaken or sent again, which walks
// past at most every parked one. Beyond it the connection is dropped.
constexpr uint32_t LAN_PEER_WALKED_PER_SECOND = 1u << 22;
// The packets a session may have queued towards one connection and not yet had let go,
// besides their bytes (LAN_PEER_OUTGOING_LIMIT): small replies each cost the transport a
// command it walks on every send.
constexpr size_t LAN_PEER_OUTGOING_PACKETS_LIMIT = 8192;
// What one connection may send the host in a second before its frames are dropped: far more
// than a machine sends at any frame rate (a state a frame, its shots, the host's hits).
constexpr uint32_t LAN_PEER_FRAMES_PER_SECOND = 5000;
constexpr uint32_t LAN_PEER_GUARANTEED_PER_SECOND = 500;
constexpr uint32_t LAN_PEER_BYTES_PER_SECOND = 2u << 20;
// How many messages of one sender the receive queue holds (on a host: of one connection,
// whatever players it makes); beyond it the sender's oldest non-guaranteed message goes, or
// the new one when all of them are guaranteed. The whole queue holds a share for every
// connection a host takes; the session's notices come on top and are never dropped.
constexpr size_t LAN_QUEUE_PER_SENDER = 256;
constexpr size_t LAN_QUEUE_LIMIT = (LAN_MAX_PLAYERS_LIMIT + LAN_SPARE_CONNECTIONS) * LAN_QUEUE_PER_SENDER;
// How soon a connection may create a player again after it last did: a machine plays one
// player, and one that keeps creating and destroying it would fill everybody's queue with
// notices.
constexpr uint32_t LAN_PEER_CREATE_INTERVAL_MS = 1000;
// Players a client believes its host creates in a second: one for each of the host's
// connection slots (each creates a player once a second at most) and the host's own.
constexpr uint32_t LAN_HOST_CREATIONS_PER_SECOND = LAN_MAX_PLAYERS_LIMIT + LAN_SPARE_CONNECTIONS + 1;
// Enumeration answers a host sends in a second at most, and to one asking machine (by its
// address, whatever socket it asks from; every enumeration asks a few times).
constexpr uint32_t LAN_ANSWERS_PER_SECOND = 200;
constexpr uint32_t LAN_ANSWERS_PER_ADDRESS_PER_SECOND = 10;
// Sessions an enumeration keeps of those it hears (a network has a few; a machine naming
// thousands must not fill the asker's memory): when more answer, each sending machine's
// first sessions are kept before anyone's later ones.
constexpr size_t LAN_SESSIONS_HEARD_MAX = 256;
// Names longer than this are cut.
constexpr size_t LAN_NAME_MAX = 255;
// Sessions one join asks side by side at most (LanSession::JoinFirst): a connection request
// to an address where nobody answers costs nothing to send, and the first host to welcome
// is joined.
constexpr size_t LAN_JOINS_AT_ONCE = 8;

struct Guid {
    uint8_t bytes[16] = {};
    bool operator==(const Guid&) const = default;
    bool IsNull() const;
};
Guid MakeRandomGuid();

// Where sessions are looked for and served. Defaults search the local network.
struct LanSettings {
    // Enumeration queries go to this address (a broadcast address or one host).
    std::string discoveryAddress = "255.255.255.255";
    // Hosts listen for queries on this port (0 when hosting: any free port, see
    // LanSession::DiscoveryPort).
    uint16_t discoveryPort = 47810;
    // The address hosts bind their sockets to.
    std::string bindAddress = "0.0.0.0";
    // The address a joining machine's connection and its enumeration queries go out from
    // (empty: the system's choice). A host tells machines apart by their addresses and takes
    // only a few connections of one, so machines sharing one computer (on its loopback) each
    // speak from one of their own.
    std::string localAddress;
    // The session's own port (0: any free one; enumeration answers carry it).
    uint16_t sessionPort = 0;
    // How long an enumeration collects answers.
    uint32_t enumerateMs = 500;
    // How long a join or a remote player creation waits for the host.
    uint32_t replyWaitMs = 5000;
    // A peer that sends nothing for this long counts as lost.
    uint32_t peerTimeoutMs = 10000;
    // A host drops a connection that has no player this long after it connected: long enough
    // for a busy machine's join and player creation (each may wait replyWaitMs).
    uint32_t admitMs = 10000;
    // The session's clock in milliseconds, which its budgets per second, admission and
    // time-outs go by (unset: the monotonic clock). Tests drive it; it is read on the
    // session's own thread too. The waits for answers (enumeration, join, creation) are real
    // waits whatever it says.
    std::function<uint64_t()> clock;
    // Called on the session's own thread with the sender of each datagram its connections'
    // socket receives (IPv4 address in host order, port), before the transport reads it
    // (unset: nothing). Tests hold the session's reading there.
    std::function<void(uint32_t address, uint16_t port)> reading;
    // Called on the session's own thread each time a host hands the memory its dropped
    // connections left back to the system (unset: nothing). Tests count them.
    std::function<void()> trimming;
};

struct LanSessionInfo {
    std::string name;
    Guid instance;
    Guid application;
    uint32_t flags = 0;
    uint32_t maxPlayers = 0;
    uint32_t currentPlayers = 0;
    // Where it was heard: the answering machine's IPv4 address (host order) and the
    // session's port there. Machines naming one instance are sessions apart.
    uint32_t address = 0;
    uint16_t port = 0;
};

// A session to join where it was heard (address 0: wherever its instance was heard).
struct LanPlace {
    Guid instance;
    uint32_t address = 0;
    uint16_t port = 0;
};

struct LanPlayerInfo {
    uint32_t id = 0;
    std::string name;
    uint32_t flags = 0;
    bool local = false;
    bool onHost = false;  // a player of the hosting machine
};

class LanSession {
public:
    explicit LanSession(const LanSettings& settings = LanSettings());
    ~LanSession();
    LanSession(const LanSession&) = delete;
    LanSession& operator=(const LanSession&) = delete;

    // Whether the transport starts and the settings' addresses are usable.
    int32_t Initialize();
    // Asks the network for sessions of `application` (a null GUID: every application) and
    // collects the answers for the settings' enumeration time. Joinable afterwards by their
    // instance GUIDs.
    int32_t EnumSessions(const Guid& application, std::vector<LanSessionInfo>& found);
    // How many answers of the last enumeration named a session of the application without a
    // free seat (none of them is among those found; each asking of an enumeration counts).
    size_t FullSessionsHeard() const;
    // Opens a new session this machine hosts. maxPlayers 0 or over 8 means 8. Host and Join
    // refuse (DPERR_GENERIC) until Close while a session is open, also one whose host is gone.
    int32_t Host(const std::string& name, const Guid& application, uint32_t flags, uint32_t maxPlayers);
    // Joins a session seen by the last enumeration, where it was heard (address 0: wherever
    // the instance was heard): the connection and the host's welcome within one reply wait.
    int32_t Join(const Guid& instance, uint32_t address = 0, uint16_t port = 0);
    // Joins the first of the sessions (at most LAN_JOINS_AT_ONCE, seen by the last
    // enumeration) whose host welcomes this machine within one reply wait: it asks each of
    // them at once. `results` says, for each place, DP_OK for the one joined,
    // DPERR_CANTCREATEPLAYER when its host refused, DPERR_NOCONNECTION when no welcome came
    // from it within the wait, DPERR_NOSESSIONS when the last enumeration did not see it and
    // DPERR_GENERIC when it was not waited for (another welcomed first, or it was past the
    // ones asked at once). The result is DP_OK when one was joined, DPERR_CANTCREATEPLAYER
    // when every one asked refused, DPERR_NOSESSIONS when none was seen, else
    // DPERR_NOCONNECTION.
    int32_t JoinFirst(const std::vector<LanPlace>& places, std::vector<int32_t>& results);
    // How long the next joins and remote player creations wait for the host (0: the
    // settings' replyWaitMs).
    void SetReplyWait(uint32_t ms);
    // Leaves or ends the session; this machine's players are destroyed for the others.
    int32_t Close();

    int32_t CreatePlayer(const std::string& name, uint32_t flags, uint32_t& id);
    int32_t DestroyPlayer(uint32_t id);
    int32_t EnumPlayers(uint32_t flags, std::vector<LanPlayerInfo>& players);

    // Messages the filter refuses are dropped as they arrive: the host neither queues nor
    // relays them. Unset: every message is taken.
    void SetMessageFilter(std::function<bool(const uint8_t* data, size_t size)> accepts);

    // From a local player to one player or, with to 0, to every other player.
    int32_t Send(uint32_t from, uint32_t to, uint32_t flags, const void* data, size_t size);
    // The oldest waiting message. DPERR_NOMESSAGES when none; DPERR_BUFFERTOOSMALL with the
    // needed size in `size` when it does not fit (it stays queued). Taking any message
    // (DPRECEIVE_ALL), the senders take turns: the oldest message of the next sender after
    // the last one served, so one busy sender cannot hold back the others; each sender's
    // messages keep their order, and a player's creation and destruction notices keep theirs
    // against that player's messages.
    int32_t Receive(uint32_t& from, uint32_t& to, uint32_t flags, void* buffer, size_t& size);
    size_t QueuedMessages() const;
    // Whether the player belongs to the hosting machine (as the session knows, whatever its
    // messages claim).
    bool IsHostPlayer(uint32_t id) const;

    bool IsHost() const;
    bool InSession() const;
    // The port the hosted session answers enumerations on (useful when the setting was 0).
    uint16_t DiscoveryPort() const;
    // The session's own port and instance (0 / null outside a session).
    uint16_t SessionPort() const;
    Guid Instance() const;

    struct State;

private:
    // In a session, or still holding the transport of one (a client whose host is gone).
    bool Opened() const;

    std::unique_ptr<State> state;
};

}  // namespace platform
