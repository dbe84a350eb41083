// What a session holds while it runs, shared by its parts: discovery (lan_discovery.cpp),
// the host's admission and budgets (lan_admission.cpp), what a client takes from its host
// (lan_client.cpp), the connection service (lan_service.cpp) and the calls of
// lan_session.cpp.
//
// Two locks, apart: `lock` guards the session's state (its players, queue, connections'
// records and the frames waiting to be sent), which the game's calls and the service thread
// share; `transport` guards ENet (the host, its peers, every `enet_*` call) and what only the
// service thread and the guard in front of ENet keep. While the service thread runs, it alone
// takes `transport`: the game's calls never reach ENet, they queue what they send in `outbox`
// and the service thread hands it to ENet. Before the service starts (Host, Join) and after
// it is joined (Shut) the calling thread has ENet. The order is always `transport`, then
// `lock`: a thread holding `lock` never takes `transport`. `enet_host_service` runs without
// `lock`, and the service thread holds `lock` for one event at a time. Every member is
// guarded by `lock` unless said otherwise.
#pragma once
#include <enet/enet.h>
#include <netinet/in.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/lan_queue.h"
#include "platform/lan_session.h"

namespace platform {

namespace lan {

using Clock = std::chrono::steady_clock;

constexpr enet_uint8 RELIABLE_CHANNEL = 0;
constexpr enet_uint8 UNRELIABLE_CHANNEL = 1;

bool EnsureEnet();
// A host's connection slots: the players' and spare connections it keeps, and one more, the
// place where a machine arriving while every slot is taken waits for one to give way
// (MakeRoom). Its ENet host has LAN_HANDSHAKES_MAX places besides, for handshakes under way.
constexpr size_t HOST_SLOTS = LAN_MAX_PLAYERS_LIMIT + LAN_SPARE_CONNECTIONS + 1;
// A host's handshake under way: its answer sent, its machine not yet heard acknowledging it
// from the address it asked from. Anybody can ask under another's address; only the machine
// that receives there completes the handshake.
inline bool Handshaking(const ENetPeer* peer) { return peer->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT; }
// The slots a host's connections hold: its places but the free ones and the handshakes.
inline size_t SlotsHeld(const ENetHost* host) {
    size_t held = 0;
    for (size_t i = 0; i < host->peerCount; ++i)
        held += host->peers[i].state != ENET_PEER_STATE_DISCONNECTED && !Handshaking(&host->peers[i]);
    return held;
}
// An ENet host of the session: it takes no packet larger than the largest frame, keeps no
// more than a second of a connection's budget waiting for its order (ENet's defaults, 32 MiB
// each, let one connection park that much with a few unfinished fragments) and has the
// system keep LAN_SESSION_RECEIVE_BYTES of datagrams for it.
ENetHost* CreateHost(const ENetAddress* address, size_t connections);

struct Player {
    uint32_t id = 0;
    std::string name;
    uint32_t flags = 0;
    ENetPeer* owner = nullptr;  // null: this machine's (on a client: also the host's)
    bool local = false;
    bool onHost = false;  // the hosting machine's: what only the host decides comes from it
};

inline Player RemovedPlayer(uint32_t id) {
    Player player;
    player.id = id;
    return player;
}

// A host's record of one connection: since when it has been there without a player, and
// what it sent in the current second.
struct Connection {
    uint64_t since = 0;
    bool hasPlayer = false;
    uint64_t second = 0;
    uint32_t frames = 0, guaranteed = 0;
    size_t bytes = 0;
    bool greeted = false;    // its hello was answered
    bool admitted = false;   // its hello named the session and was welcomed
    uint64_t refusedAt = 0;  // its last creation refused (0: none)
    // When its player was created, when the host first sent that player a message of its
    // own (0: not yet), and whether the player has sent a guaranteed message since (what a
    // machine that joins the match does).
    uint64_t created = 0;
    uint64_t answered = 0;
    bool joined = false;
    // How many connections' budgets this one has (a client's host relays everybody's).
    uint32_t scale = 1;
    // Whether one more frame fits this second's budget (`now` the session's clock).
    bool Take(uint64_t now, size_t size, bool reliable);
};

// What a session has handed one connection and ENet has not yet let go of (sent, when
// unreliable; acknowledged, when reliable).
struct Outgoing {
    size_t bytes = 0, packets = 0;
};

// A frame a session sends, waiting in its outbox for the service thread to hand it to ENet.
struct Sending {
    ENetPeer* peer = nullptr;
    std::shared_ptr<const std::vector<uint8_t>> frame;  // shared by the recipients of one frame
    bool reliable = false;
};

// What one connection has made ENet keep for it, by the guard's count (lan_guard.cpp), and
// what it has made ENet walk in the current second. The commands on each channel waiting
// for a reliable one are counted by the reliable sequence number they wait for; each goes
// once the channel's last handed-on number reaches it. Each of ENet's two lists of a channel
// (the reliable commands, the others) is kept in its order: `top` is the farthest number
// any of its parked commands names and `topUnreliable` the highest unreliable number named
// with it, so that a command that arrives in that order is known to cost ENet no walk.
struct Parked {
    bool known = false;
    bool dropping = false;  // past its bound: dropped after this service call
    enet_uint32 connectID = 0;
    const ENetChannel* channels = nullptr;
    size_t total = 0;
    uint64_t walkedSecond = 0;  // the session's second of `walked`
    uint64_t walked = 0;        // parked commands ENet walked past this second
    struct List {
        size_t count = 0;
        enet_uint16 top = 0, topUnreliable = 0;
    };
    struct Channel {
        enet_uint16 handedOn = 0;  // the channel's last reliable sequence number handed on
        // By the number waited for: how many of each list, with the other list's
        // unsequenced commands and unreliable fragments apart: ENet walks past the first as
        // it puts a command in order, and keeps the second, their packets unfinished, at the
        // head of the list until the channel has passed the number they name, walking past
        // them on every hand-on.
        std::map<enet_uint16, std::array<uint32_t, 4>> commands;
        List lists[2];  // RELIABLE_LIST, OTHER_LIST
        uint32_t unsequenced = 0;
    } waiting[2];
};
constexpr size_t RELIABLE_LIST = 0, OTHER_LIST = 1, UNSEQUENCED = 2, UNRELIABLE_FRAGMENTS = 3;

// When a host's connection slot (ENet's peer index) last created a player, whichever
// connection held it: one dropped and made again at once does not create sooner.
struct SlotCreation {
    bool created = false;
    uint64_t at = 0;
};

// An allowance of `perSecond` a second, of which at most `most` are kept; full at first.
struct Allowance {
    uint32_t perSecond = 1, most = 1;
    uint64_t left = 0, at = 0;
    bool started = false;
    // Whether one more is allowed at `now` (the session's clock); takes it.
    bool Take(uint64_t now);
};

// How long one service turn may read enumeration queries before the connections are served
// again (real time: a flood must not hold the turn up, whatever the session's clock says).
constexpr int LAN_ANSWERING_MS_PER_TURN = 2;
// What the host asks of the system for its query socket's waiting datagrams: a few thousand
// queries, so that a flood arriving while the service thread waits for a core does not
// overflow it before an honest query is read.
constexpr int LAN_DISCOVERY_RECEIVE_BYTES = 1 << 20;
// What a session asks of the system for its connections' waiting datagrams: two seconds of a
// connection's byte budget (ENet asks for 256 KiB, a few tens of milliseconds of a flood).
constexpr int LAN_SESSION_RECEIVE_BYTES = 4 << 20;

struct KnownSession {
    LanSessionInfo info;
    sockaddr_in address{};  // the session port's address
};

}  // namespace lan

struct LanSession::State {
    using Player = lan::Player;
    using Message = lan::Message;
    using Clock = lan::Clock;

    LanSettings settings;      // set when the session is made, read anywhere
    uint32_t replyWaitMs = 0;  // what a join or creation waits for the host (0: the settings')
    mutable std::mutex lock;
    std::mutex transport;
    std::condition_variable changed;
    std::thread service;
    std::atomic<bool> stopping{false};
    int wake = -1;  // an event the game's calls signal when they queue a frame (eventfd)

    // Set under `lock` before the service starts and cleared after it is joined: the service
    // thread reads them without it. What they point to is the transport's.
    ENetHost* host = nullptr;
    bool isHost = false;
    int discovery = -1;  // the host's query socket
    uint16_t discoveryPort = 0;
    uint16_t sessionPort = 0;  // the host's

    ENetPeer* server = nullptr;  // a client's connection to the host (cleared when it is lost)
    // A client's join under way: the connections to the sessions it asks, until one
    // welcomes it (it is the `server` then), and what each place came to (LanSession::JoinFirst).
    struct Asked {
        size_t place = 0;
        LanSessionInfo info;
    };
    std::map<ENetPeer*, Asked> asking;
    std::vector<int32_t> askedResults;
    bool connected = false;  // a client's connection to the host is made
    bool inSession = false;
    bool welcomed = false;
    bool refused = false;
    LanSessionInfo session;

    std::map<uint32_t, Player> players;
    uint32_t nextId = 1;
    uint32_t nextTicket = 1;
    size_t creating = 0;                         // a client's player creations waiting for the host
    std::set<uint32_t> awaited;                  // a client's tickets still waiting for the host
    std::map<uint32_t, uint32_t> ticketReplies;  // ticket -> id (0: refused), awaited ones only
    lan::Connection fromHost;                    // a client's budget for its host's frames
    lan::Allowance hostCreations;                // a client's: players its host may announce
    lan::ReceiveQueue queue;
    std::map<std::string, lan::KnownSession> known;  // by instance, address and port
    size_t fullHeard = 0;                            // sessions the last enumeration heard full
    // The host's, by connection (in ENet's peer order): the ones made, the session's view
    // of them.
    std::map<ENetPeer*, lan::Connection> connections;
    std::vector<lan::SlotCreation> creations;  // the host's, by ENet's peer index
    std::function<bool(const uint8_t*, size_t)> accepts;
    // What this machine sends, in the order sent, until the service thread hands it to ENet
    // (after each event it handles and each turn).
    std::vector<lan::Sending> outbox;

    // --- the transport's (guarded by `transport`) ---
    // When each connection was last heard from by the session's clock: ENet's own time of
    // the last acknowledgement, and the session's time when it was seen to change.
    struct Heard {
        bool known = false;
        enet_uint32 lastReceive = 0;
        uint64_t at = 0;
    };
    std::map<ENetPeer*, Heard> heard;
    std::map<ENetPeer*, uint64_t> pendingSince;  // the host's connections still being made
    // The memory of dropped connections waits to be handed back, and when it last was.
    bool trimDue = false, trimmed = false;
    uint64_t trimmedAt = 0;
    // By ENet's peer index: what was handed to each connection and not yet let go by ENet.
    // Sized when the host is made.
    std::vector<lan::Outgoing> outgoing;
    // The guard's (lan_guard.cpp): by ENet's peer index, what each connection made ENet
    // keep; the connections past their bound, dropped after the service call; and the
    // addresses whose connection requests a host does not hear until the time given.
    std::vector<lan::Parked> parked;
    // A connection past its bound, by its slot and the connection that held it then: a slot
    // given to another request meanwhile is not the one dropped.
    struct GuardDrop {
        ENetPeer* peer = nullptr;
        enet_uint32 connectID = 0;
    };
    std::vector<GuardDrop> guardDrops;
    std::map<enet_uint32, uint64_t> refusedAddresses;
    // Discovery answering, the service thread's, outside both locks: the answer as it last
    // built it (under `lock`, on the first query of a turn).
    std::vector<uint8_t> answer;
    uint64_t answerSecond = 0;
    uint32_t answersThisSecond = 0;
    std::map<uint64_t, uint32_t> answeredThisSecond;  // by asking address

    // The session's clock (lan_service.cpp).
    uint64_t Now() const;

    // --- sending on the connections (lan_service.cpp) ---
    // Queue a frame in the outbox (lock held): to one connection, or to every admitted one
    // of the host's but `except`.
    void SendFrame(ENetPeer* peer, std::vector<uint8_t> frame, bool reliable);
    void SendToClients(std::vector<uint8_t> frame, bool reliable, ENetPeer* except);
    // Tells the service thread that the game's call queued frames (lock held).
    void Wake();
    // Hands the frames taken from the outbox to ENet, in their order (transport held, on the
    // service thread or with it joined): to a connection ENet still has made, each counted
    // in what it holds for the connection.
    void Hand(std::vector<lan::Sending>& frames);
    static std::vector<uint8_t> DataFrame(uint32_t from, uint32_t to, const uint8_t* data, size_t size);
    static std::vector<uint8_t> PlayerFrame(uint8_t kind, const Player& player);

    // --- the local queue and the player table (lock held; lan_service.cpp) ---
    void QueueSystem(uint32_t type, uint32_t id);
    // Delivers to this machine's players: to one of them, or with `to` 0 to each but `from`.
    // `share`: whose share of the queue it takes (0: the sender's own).
    void DeliverLocal(uint32_t from, uint32_t to, const uint8_t* data, size_t size, bool guaranteed,
                      uint32_t share = 0);
    void AddPlayer(const Player& player, bool announce);
    void RemovePlayer(uint32_t id);

    // --- what arrives (transport and lock held, service thread) ---
    void OnHostFrame(ENetPeer* peer, const uint8_t* data, size_t size, bool reliable);  // lan_admission.cpp
    void OnClientFrame(const uint8_t* data, size_t size, bool reliable);                // lan_client.cpp
    // A frame of a session a client's join asks, before one welcomed it (lan_client.cpp): the
    // first welcome makes its sender the host, the others are let go.
    void OnAskedFrame(ENetPeer* peer, const uint8_t* data, size_t size, bool reliable);
    void OnDisconnect(ENetPeer* peer);  // lan_service.cpp
    // One event of `enet_host_service` (lan_service.cpp).
    void OnEvent(const ENetEvent& event);

    // Drops a connection as if it had been lost, telling the other end if it still listens
    // (ENet reports no event for a connection dropped at once). This and the two below with
    // transport and lock held.
    void Drop(ENetPeer* peer);
    // Connections heard from last longer ago than the time-out are lost: ENet itself notices
    // only when a backed-off resend falls due, which may be seconds later. A host also drops
    // the ones still without a player after the admission time (lan_admission.cpp).
    void CheckConnections();
    // A host holds one connection more than it keeps (HOST_SLOTS), so that a machine arriving
    // while every slot is taken is heard; while it holds more, the one that has been without
    // a player the longest, past its grace, gives way. A connection with a player never does;
    // handshakes under way hold no slot (lan_admission.cpp).
    void MakeRoom(uint64_t now);

    // From here on to discovery, transport held (and lock where said): on the service
    // thread while it runs.
    //
    // --- the guard in front of ENet (lan_guard.cpp) ---
    // ENet's intercept: reads each datagram before ENet does, during ServiceGuarded. It takes
    // no lock: what it reads of the session (isHost, the settings) stays as it is while the
    // service runs, and the rest is the transport's.
    static int Intercept(ENetHost* host, ENetEvent* event);
    // One `enet_host_service` call with the guard on (lock not held): its result.
    int ServiceGuarded(ENetEvent& event);
    // Whether ENet may read the datagram: a connection's commands are within what it may
    // make ENet keep, a handshake is completed only into a free slot, and a connection
    // request comes from an address heard now, within what the address may hold, into a
    // place for handshakes (HearsRequest).
    bool Hears(const ENetAddress& from, const uint8_t* data, size_t size);
    bool HearsCommands(ENetPeer* peer, const uint8_t* data, size_t size);
    bool HearsRequest(const ENetAddress& from, const uint8_t* data, size_t size);
    lan::Parked& ParkedFor(ENetPeer* peer);
    // Charges the connection for ENet's walking past `walked` parked commands: whether it is
    // within LAN_PEER_WALKED_PER_SECOND.
    bool Walks(lan::Parked& mine, size_t walked);
    void ForgetParked(ENetPeer* peer);
    // The address's requests are not heard for LAN_REFUSED_ADDRESS_MS.
    void Refuse(enet_uint32 address, uint64_t now);
    // A handshake never completed gives its place back without a word.
    void ForgetHandshake(ENetPeer* peer);
    // Drops the connections the guard found past their bound (lock held), and refuses the
    // addresses of those that had completed their handshakes: whether they had ENet keep
    // enough that its memory is worth handing back.
    bool DropGuarded();
    // Hands that memory back (a walk of the heap: with `lock` let go, so that no game call
    // waits for it), at most once every LAN_TRIM_INTERVAL_MS of the session's clock; one due
    // sooner waits for it.
    void TrimAfterDrops();

    // --- discovery (lan_discovery.cpp) ---
    // The enumeration answer as the session stands (lock held).
    void BuildAnswer();
    // Answers the waiting queries with the last built answer; the lock is not held, so a
    // flood of queries never stalls the game's calls. A turn reads them until the socket is
    // empty or LAN_ANSWERING_MS_PER_TURN has passed, and a second sends a bounded number of
    // answers, to all and to one asking address: what is beyond is read and not answered.
    void AnswerQueries();

    // --- the service thread (lan_service.cpp) ---
    void Service();
    void StartService();
    // Tears the connections down: joins the service thread, then hands what is still in the
    // outbox to ENet before the connections are dropped. No lock held.
    void Shut();
    // Waits for `done` until the reply wait has passed since `since` (a real wait, whatever
    // the session's clock says) or a quit signal comes.
    bool WaitFor(std::unique_lock<std::mutex>& guard, const std::function<bool()>& done,
                 Clock::time_point since = Clock::now());
};

}  // namespace platform
