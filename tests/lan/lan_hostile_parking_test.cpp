// LAN sessions against hostile machines that make the transport keep what it cannot hand on:
// commands waiting for a reliable one that never comes, fragments never finished.
// The honest machines are sessions of this process; what is measured is printed for the record.
#include <sys/resource.h>

#include "hostile_sessions.h"

namespace {

using namespace platform;
using namespace hostile;

// For each case, hostile connections run beside an honest peer that times its round trips. The
// memory peak, the memory left afterwards and a late join are then checked. A failed ASSERT
// returns from the whole test, so the cases after it do not run.
TEST(LanHostile, CommandsWaitingForAReliableOneThatNeverComesParkNothingOnTheHost) {
    struct Case {
        const char* how;
        const char* what;
    };
    const Case cases[] = {
        {"silent", "connections that never say hello"},
        {"player", "connections with a player"},
        // Few enough that only how far they point tells them apart.
        {"far", "connections with a player pointing far ahead"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so the longest host call starts from zero. The sampler comes
        // after it, so the two sessions' own memory is in the baseline.
        PlayedSession played;
        ASSERT_NE(played.honestId, 0u);
        ResidentSampler sampler;
        Running park = Hostile({"park", played.Port(), played.Instance(), "2", c.how, "6000"}, 2);
        ASSERT_EQ(park.Number("READY "), 2) << c.what;
        int trips = 0;
        int longestTrip = played.LongestRoundTrip(6000, trips);
        ASSERT_TRUE(park.Wait(30000)) << c.what;
        std::string parked = park.Line("PARKED ");
        // Ends only the pump thread that plays the host. The host session stays open to the end of
        // the loop body, which the late join below depends on.
        played.Stop();
        // The first is the sampled peak, the second what is still resident now, both against the
        // sampler's start. They are read before the late session exists, so its memory does not
        // count.
        double grown = sampler.GrownMiB(), kept = sampler.NowMiB();
        std::printf(
            "two %s sending commands that wait for ever: %s; %d round trips, longest %d ms; longest host call %.2f ms; "
            "the host grew %.1f MiB, %.1f MiB after\n",
            c.what, parked.c_str(), trips, longestTrip, played.LongestCallMs(), grown, kept);
        // A failed send or an unanswered request gives -1, which the upper bound alone would let
        // through.
        EXPECT_GE(longestTrip, 0) << c.what;
        EXPECT_LT(longestTrip, 1000) << c.what;
        EXPECT_NE(parked.find(" UP 0"), std::string::npos) << "both are dropped: " << c.what;
#ifndef __SANITIZE_ADDRESS__
        // The peak may reach 64 MiB while the connections last, but less than 16 MiB may remain
        // once they are dropped.
        EXPECT_LT(grown, 64.0) << c.what;
        EXPECT_LT(kept, 16.0) << "given back: " << c.what;
#endif
        // A real machine still joins.
        LanSession late(Loopback(played.host.DiscoveryPort()));
        EXPECT_NE(JoinFirst(late, "late"), 0u) << c.what;
    }
}

TEST(LanHostile, UnfinishedFragmentsParkNoMemoryOnTheHost) {
    LanSession host(Loopback());
    ASSERT_EQ(host.Host("Dabber Session", MakeRandomGuid(), 0, 8), DP_OK);
    uint32_t hostId = 0;
    ASSERT_EQ(host.CreatePlayer("host", 0, hostId), DP_OK);
    // Taken once the host and its player exist, so growth covers only what comes after.
    size_t before = ResidentBytes();
    Running fragments =
        Hostile({"fragments", std::to_string(host.SessionPort()), Hex(host.Instance()), "4", "3000"}, 4);
    ASSERT_EQ(fragments.Number("JOINED "), 4);
    ASSERT_GT(fragments.Number("PARKED "), 0);
    // Samples about every 20 ms for 1500 ms and keeps the highest value, so memory released before
    // the end still counts.
    double grown = GrowthMiB(before, 1500);
    std::printf("four connections' unfinished fragments: the host grew %.1f MiB\n", grown);
#ifndef __SANITIZE_ADDRESS__
    // Shared by four connections, this averages under 4 MiB each.
    EXPECT_LT(grown, 16.0) << "no connection parks a packet larger than a frame";
#endif
    // The session goes on for an honest machine.
    LanSession honest(Loopback(host.DiscoveryPort()));
    EXPECT_NE(JoinFirst(honest), 0u);
}

// This process's processor time, in ms: the host's service thread, the honest machine's and
// the test's own.
double ProcessorMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User and system time are added: 1 s 250,000 us and 0 s 500,000 us give 1000 + 750 = 1750 ms.
    // Child processes are not included.
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0);
}

TEST(LanHostile, CommandsKeptOrWalkedPastForAConnectionAreBoundedWhateverTheyName) {
    struct Case {
        const char* how;
        // Kept apart so that several connections can share one address, as in the second case.
        int connections, addresses;
        const char* what;
    };
    const Case cases[] = {
        {"fragments", 1, 1, "a connection with a player sending unreliable fragments naming 20,000 on"},
        {"fragments", 2, 1, "two such connections from one address"},
        {"silent-fragments", 4, 4, "four connections that never say hello sending them, from four addresses"},
        {"walk", 4, 4, "four connections with players walking the transport past 8,000 parked commands"},
        {"silent-walk", 2, 2, "two connections that never say hello doing it"},
    };
    for (const Case& c : cases) {
        PlayedSession played;
        ASSERT_NE(played.honestId, 0u);
        ResidentSampler sampler;
        Running park = Hostile({"park", played.Port(), played.Instance(), std::to_string(c.connections), c.how, "6000"},
                               c.addresses);
        ASSERT_EQ(park.Number("READY "), c.connections) << c.what;
        const double processorBefore = ProcessorMs();
        const auto start = Clock::now();
        int trips = 0;
        int longestTrip = played.LongestRoundTrip(6000, trips);
        // Processor time over elapsed time: 3000 ms used in 6000 ms is 0.50 of a core. Several
        // threads together can pass 1. It is printed, not checked.
        const double share = (ProcessorMs() - processorBefore) / Since(start);
        ASSERT_TRUE(park.Wait(30000)) << c.what;
        // Its UP count is checked below only for the cases whose name does not begin with
        // "silent", here "fragments" and "walk".
        std::string parked = park.Line("PARKED ");
        played.Stop();
        double grown = sampler.GrownMiB(), kept = sampler.NowMiB();
        std::printf(
            "%s: %s; %d round trips, longest %d ms; longest host call %.2f ms; this process used %.2f of a core; "
            "the host grew %.1f MiB, %.1f MiB after\n",
            c.what, parked.c_str(), trips, longestTrip, played.LongestCallMs(), share, grown, kept);
        EXPECT_GE(longestTrip, 0) << c.what;
        EXPECT_LT(longestTrip, 1000) << c.what;
        // (One that never said hello may have been let go without a word.)
        if (std::string(c.how).rfind("silent", 0) != 0)
            EXPECT_NE(parked.find(" UP 0"), std::string::npos) << "every one is dropped: " << c.what;
#ifndef __SANITIZE_ADDRESS__
        // The limits are the same for one connection as for four, so they bound the total and not
        // each connection's part.
        EXPECT_LT(grown, 64.0) << c.what;
        EXPECT_LT(kept, 16.0) << "given back: " << c.what;
#endif
        // A real machine still joins.
        LanSession late(Loopback(played.host.DiscoveryPort()));
        // JoinFirst gives 0 if the enumeration, the join or the player's creation fails, so this
        // one check covers all three.
        EXPECT_NE(JoinFirst(late, "late"), 0u) << c.what;
    }
}

}  // namespace
