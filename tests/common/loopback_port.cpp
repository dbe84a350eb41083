#include "common/loopback_port.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

uint16_t FreeLoopbackPort() {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    uint16_t port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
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
