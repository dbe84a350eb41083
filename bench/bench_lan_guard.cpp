// What one connection's datagrams cost the transport on the receiving machine, on ENet alone
// (no guard in front): a datagram of 174 empty unreliable commands naming the channel's own
// number, each handed on at once, with none parked and with 8,000 parked behind a reliable
// number withheld (ENet walks past every one of them to put each command in order). The
// processor time of the receiving thread per datagram, and per parked command walked past:
// from it the most a connection can make the host spend, within the guard's walking bound
// (LAN_PEER_WALKED_PER_SECOND a second; past it the connection is dropped).
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/lan_session.h"

namespace {

double ThreadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// A receiving host and a connection made to it from a sending host, on loopback.
struct Pair {
    ENetHost* receiver = nullptr;
    ENetHost* sender = nullptr;
    ENetPeer* out = nullptr;
    size_t received = 0;  // packets handed on
    Pair() {
        enet_initialize();
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        receiver = enet_host_create(&address, 4, 2, 0, 0);
        sender = enet_host_create(nullptr, 1, 2, 0, 0);
        address.port = receiver->address.port;
        out = enet_host_connect(sender, &address, 2, 0);
        ENetEvent event;
        for (int i = 0; i < 400 && (out->state != ENET_PEER_STATE_CONNECTED ||
                                    receiver->peers[0].state != ENET_PEER_STATE_CONNECTED);
             ++i) {
            enet_host_service(receiver, &event, 1);
            enet_host_service(sender, &event, 1);
        }
    }
    ~Pair() {
        enet_host_destroy(sender);
        enet_host_destroy(receiver);
    }
    // A datagram of `count` empty unreliable commands on channel 1 naming `reliable`.
    std::vector<uint8_t> Datagram(uint16_t reliable, size_t count, uint16_t& unreliable) const {
        const uint16_t header =
            uint16_t(out->outgoingPeerID | out->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT);
        std::vector<uint8_t> datagram = {uint8_t(header >> 8), uint8_t(header)};
        for (size_t i = 0; i < count; ++i) {
            ENetProtocolSendUnreliable command{};
            command.header.command = ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE;
            command.header.channelID = 1;
            command.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(reliable);
            command.unreliableSequenceNumber = ENET_HOST_TO_NET_16(++unreliable);
            const auto* bytes = reinterpret_cast<const uint8_t*>(&command);
            datagram.insert(datagram.end(), bytes, bytes + sizeof command);
        }
        return datagram;
    }
    void Send(const std::vector<uint8_t>& datagram) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(receiver->address.port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(sender->socket, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // Receives what was sent, handing on every packet; the receiving thread's time, in ms.
    double Receive(size_t datagrams) {
        ENetEvent event;
        const double start = ThreadMs();
        for (size_t taken = 0; taken < datagrams;) {
            // Each service call reads every datagram waiting; the packets it hands on come
            // one an event.
            int got = enet_host_service(receiver, &event, 1);
            if (got > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
                ++received;
            }
            if (got > 0) continue;
            taken = receiver->totalReceivedPackets;
        }
        return ThreadMs() - start;
    }
};

constexpr size_t COMMANDS = 174, PARKED = 8000, DATAGRAMS = 200;

double PerDatagramMs(size_t parked) {
    Pair pair;
    const uint16_t current = pair.out->channels[1].outgoingReliableSequenceNumber;
    uint16_t unreliable = 0;
    size_t sentBefore = 0;
    for (size_t left = parked; left > 0;) {
        const size_t count = std::min<size_t>(left, COMMANDS);
        pair.Send(pair.Datagram(uint16_t(current + 1), count, unreliable));
        left -= count;
        ++sentBefore;
    }
    pair.receiver->totalReceivedPackets = 0;
    pair.Receive(sentBefore);
    pair.receiver->totalReceivedPackets = 0;
    double total = 0;
    for (size_t d = 0; d < DATAGRAMS; d += 10) {
        for (int i = 0; i < 10; ++i) pair.Send(pair.Datagram(current, COMMANDS, unreliable));
        const size_t want = pair.receiver->totalReceivedPackets + 10;
        total += pair.Receive(want);
    }
    // Every command was handed on: what was measured is the transport's work on them.
    if (pair.received != DATAGRAMS * COMMANDS) std::fprintf(stderr, "only %zu handed on\n", pair.received);
    return total / DATAGRAMS;
}

void BM_LanWalkPastParked(benchmark::State& state) {
    double none = 0, many = 0;
    for (auto _ : state) {
        none = PerDatagramMs(0);
        many = PerDatagramMs(PARKED);
    }
    const double perWalkedNs = (many - none) * 1e6 / double(COMMANDS * PARKED);
    const double worstPerSecondMs = double(platform::LAN_PEER_WALKED_PER_SECOND) * perWalkedNs / 1e6;
    state.counters["ms_per_datagram_none_parked"] = none;
    state.counters["ms_per_datagram_8000_parked"] = many;
    state.counters["ns_per_parked_walked"] = perWalkedNs;
    std::printf(
        "ENet alone: %.3f ms of processor a datagram of %zu commands handed on at once with none parked, %.3f ms with "
        "%zu parked (%.2f ns a parked command walked past); within the guard's %u walked a second, one connection "
        "makes the host spend at most %.1f ms a second walking (%.3f of a core), then it is dropped\n",
        none, COMMANDS, many, PARKED, perWalkedNs, platform::LAN_PEER_WALKED_PER_SECOND, worstPerSecondMs,
        worstPerSecondMs / 1000);
}
BENCHMARK(BM_LanWalkPastParked)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
