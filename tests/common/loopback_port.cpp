#include "common/loopback_port.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <random>

namespace {

// The lowest port the system hands out for a bind to port 0 (its ephemeral range).
int FirstEphemeralPort() {
    int first = 32768, last = 60999;
    if (FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(range, "%d %d", &first, &last) != 2) first = 32768;
        std::fclose(range);
    }
    return first;
}

// Whether `port` can be bound on every address now; 0 asks for any.
uint16_t Bindable(uint16_t port) {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    socklen_t size = sizeof address;
    uint16_t got = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        got = ntohs(address.sin_port);
    close(s);
    return got;
}

}  // namespace

uint16_t FreeLoopbackPort() {
    // Below the ephemeral range: a port of that range, free when looked at, may be handed to
    // any socket bound to port 0 (a session's, of this run or another) before the machine
    // meant to take it is up.
    constexpr int lowest = 10000;
    const int below = FirstEphemeralPort();
    if (below - lowest >= 1000) {
        std::random_device random;
        const int span = below - lowest;
        const int start = int(random() % unsigned(span));
        for (int i = 0; i < span; ++i)
            if (uint16_t port = Bindable(uint16_t(lowest + (start + i) % span))) return port;
    }
    return Bindable(0);
}

std::string LoopbackAddress(int count) {
    static std::atomic<int> next{0};
    // Blocks of 250 in the last part, none running over it.
    int first = 0;
    for (int at = next.load();;) {
        first = at % 250 + count > 250 ? (at / 250 + 1) * 250 : at;
        if (next.compare_exchange_weak(at, first + count)) break;
    }
    return "127.1." + std::to_string(first / 250 % 250) + "." + std::to_string(first % 250 + 2);
}
