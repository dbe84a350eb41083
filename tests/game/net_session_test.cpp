// The game's session wrapper over loopback: the tables the launch hands it are filled within
// their room, and results land where the launch reads them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/net_messages.h"
#include "game/net_session.h"
#include "lan_loopback.h"
#include "platform/lan_wire.h"

namespace {

// The longer reply wait gives a heavily loaded machine time to answer before an enumeration gives
// up.
platform::LanSettings SlowLoopback(uint16_t port) {
    platform::LanSettings settings = Loopback(port);
    settings.replyWaitMs = 3000;
    return settings;
}

// The settings are shared by the whole process, so the destructor resets them even when an ASSERT
// leaves the test early. It goes back to the defaults, not to what an enclosing Settings had set.
struct Settings {
    explicit Settings(uint16_t port) { SetNetSessionSettings(SlowLoopback(port)); }
    ~Settings() { ResetNetSessionSettings(); }
};

// Records hold only pointers to their names, so a Names has to outlive the use of the table that
// points into it.
struct Names {
    char buffers[8][SESSION_NAME_BUFFER_SIZE] = {};
};

TEST(NetSession, HostsEnumeratesJoinsAndCreatesPlayersThroughTheLaunchTables) {
    platform::Guid app = platform::MakeRandomGuid();
    NetSession host;
    {
        // Port 0 leaves the choice of a free port to the system. The settings count when Connect
        // is called, so they can be dropped right after it while the host goes on running.
        Settings settings(0);
        ASSERT_TRUE(host.Connect(nullptr));
    }
    std::string longName(300, 'n');
    char hostName[SESSION_NAME_BUFFER_SIZE];
    std::snprintf(hostName, sizeof hostName, "%s", "Dabber Session");
    SessionRecord hosted;
    hosted.name = hostName;
    hosted.instance = hosted.application = app;
    hosted.maxPlayers = 8;
    hosted.currentPlayers = 1;
    ASSERT_TRUE(host.HostSession(hosted));
    EXPECT_EQ(host.lastResult, platform::DP_OK);

    // From here on each session that connects uses the port the host really got, which is how they
    // find each other.
    Settings settings(host.play->DiscoveryPort());
    NetSession client;
    ASSERT_TRUE(client.Connect(nullptr));
    // A table of 100 records of which only the first two have name buffers.
    SessionRecord table[100];
    Names names;
    table[0].name = names.buffers[0];
    ASSERT_TRUE(client.EnumSessions(table, 100, app));
    // The count is of records filled, not of the 100 offered.
    EXPECT_EQ(client.SessionCount(), 1);
    EXPECT_STREQ(table[0].name, "Dabber Session");
    EXPECT_EQ(table[0].maxPlayers, 8u);
    EXPECT_TRUE(table[0].application == app);
    ASSERT_TRUE(client.JoinSession(table[0]));

    // A second host on the same port makes two sessions; the record without a name buffer
    // ends the enumeration.
    NetSession second;
    ASSERT_TRUE(second.Connect(nullptr));
    // The copy carries the same instance as the first record, yet two sessions are counted below:
    // equal instances in the records handed to HostSession don't merge them.
    SessionRecord secondRecord = hosted;
    secondRecord.name = longName.data();
    ASSERT_TRUE(second.HostSession(secondRecord));
    NetSession finder;
    ASSERT_TRUE(finder.Connect(nullptr));
    SessionRecord two[100];
    two[0].name = names.buffers[1];
    ASSERT_TRUE(finder.EnumSessions(two, 100, app));
    // Two sessions answer, but two[1] has no name buffer yet, so one record is filled. Giving it a
    // buffer brings the count to two.
    EXPECT_EQ(finder.SessionCount(), 1);
    two[1].name = names.buffers[2];
    ASSERT_TRUE(finder.EnumSessions(two, 100, app));
    EXPECT_EQ(finder.SessionCount(), 2);
    // The long name is cut to its buffer with the terminator.
    const char* cut = std::strlen(two[0].name) > 20 ? two[0].name : two[1].name;
    // Which host answers first isn't fixed, so the cut name is picked by length: "Dabber Session"
    // has 14 characters and stays under the 20 tested for.
    EXPECT_EQ(std::strlen(cut), SESSION_NAME_BUFFER_SIZE - 1);

    // Players: the host's and the client's, enumerated into eight named records.
    char hostPlayerName[SESSION_NAME_BUFFER_SIZE] = "HOSTBOX";
    char clientPlayerName[SESSION_NAME_BUFFER_SIZE] = "CLIENTBOX";
    SessionPlayer hostPlayer, clientPlayer;
    hostPlayer.name = hostPlayerName;
    clientPlayer.name = clientPlayerName;
    ASSERT_TRUE(host.CreatePlayer(hostPlayer));
    ASSERT_TRUE(client.CreatePlayer(clientPlayer));
    // CreatePlayer writes the new id back into the record; later calls send from it and destroy by
    // it.
    EXPECT_NE(hostPlayer.id, 0u);
    EXPECT_NE(clientPlayer.id, 0u);
    SessionPlayer players[8];
    Names playerNames;
    for (int i = 0; i < 8; ++i) players[i].name = playerNames.buffers[i];
    ASSERT_TRUE(client.EnumPlayers(players, 8, 0));
    ASSERT_EQ(client.PlayerCount(), 2);
    // Players are listed in the order they were made, the host's first.
    EXPECT_STREQ(players[0].name, "HOSTBOX");
    EXPECT_STREQ(players[1].name, "CLIENTBOX");

    // Send and Receive hand the results back as they are and leave lastResult alone.
    client.lastResult = 12345;
    // `size` goes in as the room in the buffer and comes back as the message's length, so it is
    // set to 4096 again before each call.
    uint32_t from = 0, to = 0, size = 4096;
    char buffer[4096];
    // The host's player was made after the join: its creation is the first message.
    ASSERT_EQ(client.Receive(&from, &to, platform::DPRECEIVE_ALL, buffer, &size), platform::DP_OK);
    // Sender id 0 marks a message from the session itself, not from a player.
    EXPECT_EQ(from, 0u);
    size = 4096;
    // Nothing else is waiting: the client gets no message about the player it made itself.
    EXPECT_EQ(client.Receive(&from, &to, platform::DPRECEIVE_ALL, buffer, &size), platform::DPERR_NOMESSAGES);
    // Only what a message layout of the match reads gets through: the first one is dropped.
    EXPECT_EQ(host.Send(hostPlayer.id, 0, platform::DPSEND_GUARANTEED, "join", 4), platform::DP_OK);
    uint8_t fire[NET_HEADER_SIZE];
    EncodeHeader(fire, hostPlayer.id, MSG_FIRE);
    EXPECT_EQ(host.Send(hostPlayer.id, 0, platform::DPSEND_GUARANTEED, fire, sizeof fire), platform::DP_OK);
    int32_t result = platform::DPERR_NOMESSAGES;
    // Delivery takes time, so this polls for up to 3000 rounds of a millisecond. Any result but
    // DPERR_NOMESSAGES ends the loop, so a real error fails the ASSERT below at once instead of
    // being waited out.
    for (int i = 0; i < 3000 && result == platform::DPERR_NOMESSAGES; ++i) {
        size = 4096;
        result = client.Receive(&from, &to, platform::DPRECEIVE_ALL, buffer, &size);
        if (result == platform::DPERR_NOMESSAGES) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(result, platform::DP_OK);
    EXPECT_EQ(from, hostPlayer.id);
    // It was sent to id 0 but arrives addressed to the client's own player.
    EXPECT_EQ(to, clientPlayer.id);
    // The length shows which message came through: a bare header, not the four bytes of "join".
    EXPECT_EQ(size, NET_HEADER_SIZE);
    EXPECT_EQ(client.lastResult, 12345);
    // A session can destroy only a player of its own. Unlike Send and Receive, this call does
    // record its result in lastResult.
    EXPECT_FALSE(client.DestroyPlayer(hostPlayer));
    EXPECT_EQ(client.lastResult, platform::DPERR_INVALIDPLAYER);
    EXPECT_TRUE(client.DestroyPlayer(clientPlayer));
    EXPECT_TRUE(client.Close());
}

TEST(NetSession, AnUnnamedSessionIsRecordedAsNull) {
    struct Case {
        const char* hosted;
        const char* recorded;
    };
    // An empty name is recorded as the four-letter text "NULL", not as a null pointer; a single
    // letter is already enough to be kept.
    for (const Case& c : {Case{"", "NULL"}, Case{"N", "N"}}) {
        SCOPED_TRACE(c.hosted);
        platform::Guid app = platform::MakeRandomGuid();
        NetSession host;
        {
            Settings settings(0);
            ASSERT_TRUE(host.Connect(nullptr));
        }
        char hostName[SESSION_NAME_BUFFER_SIZE];
        std::snprintf(hostName, sizeof hostName, "%s", c.hosted);
        SessionRecord hosted;
        hosted.name = hostName;
        hosted.instance = hosted.application = app;
        hosted.maxPlayers = 8;
        ASSERT_TRUE(host.HostSession(hosted));
        Settings settings(host.play->DiscoveryPort());
        NetSession client;
        ASSERT_TRUE(client.Connect(nullptr));
        SessionRecord table[1];
        Names names;
        // Old text in the buffer makes sure that the recorded name was written by the enumeration
        // and not simply left there.
        std::snprintf(names.buffers[0], SESSION_NAME_BUFFER_SIZE, "%s", "left over");
        table[0].name = names.buffers[0];
        ASSERT_TRUE(client.EnumSessions(table, 1, app));
        ASSERT_EQ(client.SessionCount(), 1);
        EXPECT_STREQ(table[0].name, c.recorded);
        EXPECT_TRUE(client.JoinSession(table[0])) << "the record still names the session";
    }
}

// A machine answering enumerations with the sessions it is told to name, in that order.
struct Answerer {
    int sock = -1;
    uint16_t port = 0;
    // Guards `naming`, which the test replaces while the thread may be answering from it.
    std::mutex lock;
    std::vector<platform::Guid> naming;
    std::atomic<bool> stop{false};
    std::thread thread;
    Answerer() {
        sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        // The address is zeroed, so its port is 0 and the system picks one; getsockname then reads
        // it back. This happens before the thread starts, so `port` is ready as soon as the
        // constructor returns.
        socklen_t length = sizeof address;
        EXPECT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        // The thread uses `app`, which is declared last but still initialised by now, since the
        // member initialisers run before the constructor's body.
        thread = std::thread([this] {
            while (!stop) {
                pollfd fd{sock, POLLIN, 0};
                // The 10 ms limit lets the loop notice `stop` even when no query comes in.
                if (poll(&fd, 1, 10) <= 0) continue;
                uint8_t query[64];
                sockaddr_in from{};
                socklen_t length = sizeof from;
                // A datagram of any other length than a query's is ignored.
                if (recvfrom(sock, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &length) !=
                    ssize_t(platform::lan::QUERY_SIZE))
                    continue;
                // Held for the whole round, so one query is answered from one list even if Name is
                // called meanwhile.
                std::lock_guard<std::mutex> guard(lock);
                for (const platform::Guid& instance : naming) {
                    std::vector<uint8_t> answer;
                    platform::lan::Put32(answer, platform::lan::ANSWER_MAGIC);
                    platform::lan::Put32(answer, platform::lan::WIRE_VERSION);
                    answer.insert(answer.end(), instance.bytes, instance.bytes + 16);
                    answer.insert(answer.end(), std::begin(app.bytes), std::end(app.bytes));
                    platform::lan::Put32(answer, 0);
                    platform::lan::Put32(answer, 8);
                    platform::lan::Put32(answer, 1);
                    answer.insert(answer.end(), {0x40, 0x9C, 0, 0});
                    platform::lan::PutName(answer, "Dabber Session");
                    // One datagram goes out for each session, in the list's order, back to whoever
                    // asked.
                    sendto(sock, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
                }
            }
        });
    }
    ~Answerer() {
        // The flag has to be set before the join, which would otherwise never return, and the
        // socket is closed last because the thread uses it until it ends.
        stop = true;
        thread.join();
        close(sock);
    }
    void Name(std::vector<platform::Guid> sessions) {
        std::lock_guard<std::mutex> guard(lock);
        naming = std::move(sessions);
    }
    platform::Guid app = platform::MakeRandomGuid();
};

TEST(NetSession, StruckSessionsStayOutAndSessionsHeardAgainComeBeforeNewOnes) {
    Answerer machine;
    const platform::Guid a = platform::MakeRandomGuid(), b = platform::MakeRandomGuid(), c = platform::MakeRandomGuid();
    machine.Name({a, b});
    Settings settings(machine.port);
    NetSession client;
    ASSERT_TRUE(client.Connect(nullptr));
    SessionRecord table[100];
    Names names;
    // Two name buffers give the table room for two sessions, whatever its 100 records suggest.
    table[0].name = names.buffers[0];
    table[1].name = names.buffers[1];
    ASSERT_TRUE(client.EnumSessions(table, 100, machine.app));
    ASSERT_EQ(client.SessionCount(), 2);
    EXPECT_FALSE(client.MoreFound());
    // A new session named first: the two heard of again keep the records, and the new one is
    // heard of beyond them.
    machine.Name({c, a, b});
    ASSERT_TRUE(client.EnumSessions(table, 100, machine.app));
    ASSERT_EQ(client.SessionCount(), 2);
    EXPECT_TRUE(client.MoreFound());
    EXPECT_TRUE(table[0].instance == a);
    EXPECT_TRUE(table[1].instance == b);
    // Struck off, a session leaves its record to the next one.
    client.Strike(table[0]);
    // The machine still names c, a, b. Without a, the two left fit the two records, and a struck
    // session doesn't count as more found either.
    ASSERT_TRUE(client.EnumSessions(table, 100, machine.app));
    ASSERT_EQ(client.SessionCount(), 2);
    EXPECT_FALSE(client.MoreFound());
    EXPECT_TRUE(table[0].instance == c) << "heard of again too now, in the order heard";
    EXPECT_TRUE(table[1].instance == b);
}

TEST(NetSession, AnUnusableDiscoveryAddressFailsTheConnectAndEveryCallAfterIt) {
    NetSession session;
    EXPECT_FALSE(session.ConnectTcpIp(nullptr, "no.such.address"));
    EXPECT_EQ(session.lastResult, platform::DPERR_INVALIDPARAMS);
    SessionRecord table[1];
    // A stale count is planted first, so the zero below shows that an enumeration resets it even
    // when it fails.
    session_count = 5;
    EXPECT_FALSE(session.EnumSessions(table, 1, DABBER_APPLICATION_GUID));
    EXPECT_EQ(session.SessionCount(), 0);
    SessionRecord record;
    EXPECT_FALSE(session.HostSession(record));
    EXPECT_NE(session.lastResult, platform::DP_OK);
}

TEST(NetSession, TheEnvironmentNamesTheDiscoveryAddressAndPort) {
    ResetNetSessionSettings();
    EXPECT_EQ(NetSessionSettings().localAddress, "");
    setenv("TAVRINEL_LAN_ADDRESS", "127.255.255.255", 1);
    setenv("TAVRINEL_LAN_PORT", "40123", 1);
    setenv("TAVRINEL_LAN_LOCAL", "127.0.3.4", 1);
    platform::LanSettings settings = NetSessionSettings();
    EXPECT_EQ(settings.discoveryAddress, "127.255.255.255");
    EXPECT_EQ(settings.discoveryPort, 40123);
    EXPECT_EQ(settings.localAddress, "127.0.3.4");
    unsetenv("TAVRINEL_LAN_LOCAL");
    // 70000 doesn't fit a 16-bit port. The default is expected, not the 4464 it would wrap to. No
    // reset is needed in between, as the environment is read afresh on each call.
    setenv("TAVRINEL_LAN_PORT", "70000", 1);
    EXPECT_EQ(NetSessionSettings().discoveryPort, platform::LanSettings().discoveryPort);
    // The variables would outlive this test in the process. The checks above are EXPECTs, which
    // carry on after a failure, so this clean-up is reached regardless.
    unsetenv("TAVRINEL_LAN_ADDRESS");
    unsetenv("TAVRINEL_LAN_PORT");
    EXPECT_EQ(NetSessionSettings().discoveryAddress, "255.255.255.255");
}

}  // namespace
