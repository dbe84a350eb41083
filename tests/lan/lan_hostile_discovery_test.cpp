// LAN session discovery against hostile machines: sessions no host has, one machine naming
// many, impostors of the real host, and query floods.
// The honest machines are sessions of this process; what is measured is printed for the record.
#include "hostile_sessions.h"

namespace {

using namespace platform;
using namespace hostile;

TEST(LanHostile, EnumerationListsNoImpossibleNorFullSession) {
    LanSession host(Loopback());
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
    uint32_t hostId = 0;
    ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
    Running answers = Hostile({"answer", std::to_string(host.DiscoveryPort()), "20000", "impossible", "full"});
    ASSERT_EQ(answers.Number("ANSWERING "), 7);
    LanSession client(Loopback(host.DiscoveryPort()));
    std::vector<LanSessionInfo> found;
    ASSERT_EQ(client.EnumSessions(Guid(), found), DP_OK);
    std::string listed;
    for (const LanSessionInfo& info : found) listed += " '" + info.name.substr(0, 16) + "'";
    ASSERT_EQ(found.size(), 1u) << "listed:" << listed;
    EXPECT_EQ(found[0].instance, host.Instance());
}

TEST(LanHostile, AnEnumerationHearsASessionWhoseAnswerToItsFirstQueryWasLost) {
    Running answers = Hostile({"answer", "0", "20000", "second", "dead"});
    std::vector<LanSessionInfo> found = HeardOf(answers, 1);
    EXPECT_FALSE(answers.Line("IGNORED ", 0).empty()) << "the first query went unanswered";
    EXPECT_EQ(found.size(), 1u) << "asked again within the enumeration";
}

TEST(LanHostile, AnEnumerationListsOnlyTheApplicationsItAsksFor) {
    LanSession host(Loopback());
    const Guid application = MakeRandomGuid();
    ASSERT_EQ(host.Host("Dabber Session", application, 0, 8), DP_OK);
    // A session of another application heard first.
    Running answers = Hostile({"answer", "0", "20000", "otherapp", "relay:" + std::to_string(host.DiscoveryPort())});
    std::vector<LanSessionInfo> found = HeardOf(answers, 1, application);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].instance, host.Instance());
    EXPECT_EQ(HeardOf(answers, 1).size(), 2u) << "asking for every application, both";
}

TEST(LanHostile, AMachineNamingTheRealHostsInstanceLeavesTheRealOneListedAndJoinable) {
    LanSession host(Loopback());
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
    uint32_t hostId = 0;
    ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
    // It asked the host once and names that instance from its own address, heard first.
    Running impostor = Hostile({"machines", "1", "20000", std::to_string(host.DiscoveryPort()), "impostor"});
    long discovery = impostor.Number("DISCOVERY ");
    ASSERT_GT(discovery, 0);
    LanSession client(Loopback(uint16_t(discovery)));
    std::vector<LanSessionInfo> found;
    ASSERT_EQ(client.EnumSessions(Guid(), found), DP_OK);
    ASSERT_EQ(found.size(), 2u) << "one instance, two machines";
    EXPECT_EQ(found[0].instance, host.Instance());
    EXPECT_EQ(found[1].instance, host.Instance());
    EXPECT_NE(found[0].address, found[1].address);
    // The one where the host is, by its port, joins the host.
    auto real = std::find_if(found.begin(), found.end(),
                             [&](const LanSessionInfo& info) { return info.port == host.SessionPort(); });
    ASSERT_NE(real, found.end());
    ASSERT_EQ(client.Join(real->instance, real->address, real->port), DP_OK);
    uint32_t id = 0;
    ASSERT_EQ(client.CreatePlayer("honest", 0, id), DP_OK);
    std::vector<LanPlayerInfo> players;
    host.EnumPlayers(0, players);
    EXPECT_TRUE(std::any_of(players.begin(), players.end(), [&](const LanPlayerInfo& p) { return p.id == id; }));
}

TEST(LanHostile, AnEnumerationKeepsABoundedListWhenOneMachineNamesThousandsOfSessions) {
    LanSession host(Loopback());
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
    // Three thousand sessions heard first, the real host's answer passed on after them.
    Running answers = Hostile({"answer", "0", "20000", "many:3000", "relay:" + std::to_string(host.DiscoveryPort())});
    std::vector<LanSessionInfo> found = HeardOf(answers, 3000);
    EXPECT_EQ(found.size(), LAN_SESSIONS_HEARD_MAX);
    // The real host's is the first session its sender names: only the other machine's first
    // comes before it.
    auto real = std::find_if(found.begin(), found.end(),
                             [&](const LanSessionInfo& info) { return info.instance == host.Instance(); });
    ASSERT_NE(real, found.end());
    EXPECT_LE(real - found.begin(), 1);
}

TEST(LanHostile, AmongMoreMachinesThanAnEnumerationKeepsTheFirstHeardStay) {
    // Each machine names one session: all of one rank, more than the list holds.
    const uint32_t count = LAN_SESSIONS_HEARD_MAX + 44;
    Running answers = Hostile({"answer", "0", "20000", "machines:" + std::to_string(count)});
    std::vector<LanSessionInfo> found = HeardOf(answers, long(count));
    ASSERT_EQ(found.size(), LAN_SESSIONS_HEARD_MAX);
    auto listed = [&](uint32_t n) {
        Guid instance;  // as the hostile machine numbers them
        instance.bytes[0] = 0xEE;
        std::memcpy(instance.bytes + 8, &n, sizeof n);
        return std::any_of(found.begin(), found.end(), [&](const LanSessionInfo& s) { return s.instance == instance; });
    };
    EXPECT_TRUE(listed(LAN_SESSIONS_HEARD_MAX - 1)) << "the last of the first heard";
    EXPECT_FALSE(listed(count - 1)) << "the last heard";
}

TEST(LanHostile, OneMachineNamingManySessionsPushesNoOtherOutOfTheFirstPlaces) {
    // Eight sessions named first in every answer, from one socket or each from a socket of
    // its own on one address; the real host's heard from elsewhere after.
    struct Case {
        const char* what;
        std::vector<std::string> args;  // before the host's discovery port
        std::string prefix;
    };
    const Case cases[] = {{"one socket", {"roster", "20000"}, "silent:"},
                          {"eight sockets of one address", {"machines", "8", "20000"}, ""}};
    for (const Case& c : cases) {
        LanSession host(Loopback());
        ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
        std::vector<std::string> args = c.args;
        args.push_back(c.prefix + std::to_string(host.DiscoveryPort()));
        Running fakes = Hostile(args);
        long discovery = fakes.Number("DISCOVERY ");
        ASSERT_GT(discovery, 0);
        LanSession client(Loopback(uint16_t(discovery)));
        std::vector<LanSessionInfo> found;
        ASSERT_EQ(client.EnumSessions(Guid(), found), DP_OK);
        ASSERT_EQ(found.size(), 9u) << c.what;
        EXPECT_EQ(found[1].instance, host.Instance())
            << "after the first session of the machine heard first: " << c.what;
    }
}

TEST(LanHostile, AQueryFloodFromOneAddressHidesNoSession) {
    // One machine asks from one socket, or from many sockets of one address (more than a
    // second's answers, were they counted by socket), or many machines do, each from an
    // address of its own (whose repeat queries would take a second's answers). The honest
    // machine asks about once a second: its first query read in a second is answered.
    struct Case {
        int sockets, addresses;
        const char* perSecond;  // "0": as fast as it can
    };
    const Case cases[] = {{1, 1, "0"}, {250, 1, "0"}, {250, 1, "20000"}, {32, 32, "20000"}};
    for (const Case& c : cases) {
        LanSession host(Loopback());
        ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
        uint32_t hostId = 0;
        ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
        Running queries =
            Hostile({"queries", std::to_string(host.DiscoveryPort()), "10000", std::to_string(c.sockets), c.perSecond},
                    c.addresses);
        std::this_thread::sleep_for(Ms(200));
        // Each time, up to three enumerations, as a joining machine asks before it hosts: a
        // flood the host cannot read as fast as it comes drops queries in its socket.
        LanSession client(Loopback(host.DiscoveryPort()));
        int asked = 0, found = 0;
        for (; asked < 5; ++asked) {
            bool heard = false;
            for (int asking = 0; asking < 3 && !heard; ++asking) {
                std::vector<LanSessionInfo> sessions;
                ASSERT_EQ(client.EnumSessions(Guid(), sessions), DP_OK);
                heard = sessions.size() == 1 && sessions[0].instance == host.Instance();
            }
            found += heard;
            std::this_thread::sleep_for(Ms(800));
        }
        ASSERT_TRUE(queries.Wait(20000));
        std::printf(
            "during a query flood from %d socket(s) on %d address(es) %d of %d enumerations found the "
            "session; %s\n",
            c.sockets, c.addresses, found, asked, queries.Line("QUERIES ").c_str());
        EXPECT_EQ(found, asked) << c.sockets << " sockets on " << c.addresses << " addresses";
    }
}

TEST(LanHostile, AQueryFloodNeitherStallsTheSessionNorGetsAnAnswerEach) {
    LanSession host(Loopback());
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
    uint32_t hostId = 0;
    ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
    Running queries = Hostile({"queries", std::to_string(host.DiscoveryPort()), "3000"});
    int longestCall = 0;
    auto start = Clock::now();
    while (Since(start) < 3000) {
        auto call = Clock::now();
        host.QueuedMessages();
        longestCall = std::max(longestCall, Since(call));
        std::this_thread::sleep_for(Ms(1));
    }
    ASSERT_TRUE(queries.Wait(20000));
    std::string line = queries.Line("QUERIES ");
    long sent = 0, answers = 0;
    std::sscanf(line.c_str(), "QUERIES %ld ANSWERS %ld", &sent, &answers);
    std::printf("query flood: %ld queries, %ld answers, longest session call %d ms\n", sent, answers, longestCall);
    EXPECT_LT(longestCall, 100);
    EXPECT_LE(answers, long(LAN_ANSWERS_PER_SECOND) * 5);
    // Once the flood is over (and what the socket still holds of it is read), the session
    // answers an honest enumeration again.
    LanSession client(Loopback(host.DiscoveryPort()));
    std::vector<LanSessionInfo> found;
    for (int attempt = 0; attempt < 20 && found.empty(); ++attempt)
        ASSERT_EQ(client.EnumSessions(Guid(), found), DP_OK);
    EXPECT_EQ(found.size(), 1u);
}

}  // namespace
