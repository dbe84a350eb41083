// The hostile machine's discovery: answers no host would give, and queries as fast as it
// can send them.
#include "tests/programs/lan_hostile.h"

namespace hostile {

int AnswerQueries(uint16_t discoveryPort, int ms, const std::vector<std::string>& kinds) {
    int sock = DiscoverySocket(discoveryPort);
    if (sock < 0) return 1;
    // A port nobody serves, for a session that is never there.
    int deadSock = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    bind(deadSock, reinterpret_cast<sockaddr*>(&any), sizeof any);
    uint16_t deadPort = BoundPort(deadSock);
    close(deadSock);
    std::vector<std::vector<uint8_t>> answers, many;
    std::vector<std::pair<int, std::vector<uint8_t>>> machines;  // each answer's own socket
    uint16_t relayPort = 0;
    for (const std::string& kind : kinds) {
        if (kind.rfind("relay:", 0) == 0) relayPort = uint16_t(std::atoi(kind.c_str() + 6));
        if (kind == "impossible") {
            std::string longName(255, 'N');
            answers.push_back(Answer(Numbered(1), 8, 4294967295u, 1, longName, 255));  // more players than seats
            answers.push_back(Answer(Numbered(2), 0, 0, 40000, "none", 4));            // no seats
            answers.push_back(Answer(Numbered(3), 1000, 1, 40000, "many", 4));         // more seats than a session
            answers.push_back(Answer(Numbered(4), 8, 1, 0, "noport", 6));              // no port
            answers.push_back(Answer(Numbered(5), 8, 1, 40000, std::string("ze\0ro", 5), 5));
            answers.push_back(Answer(Numbered(6), 8, 1, 40000, "tail", 4, 9));  // bytes after the name
        } else if (kind == "full") {
            answers.push_back(Answer(Numbered(7), 8, 8, 40000, "Dabber Session", 14));
        } else if (kind == "otherapp") {
            const platform::Guid other = Numbered(99);
            answers.push_back(Answer(Numbered(10), 8, 1, 40000, "Dabber Session", 14, 0, &other));
        } else if (kind == "dead") {
            answers.push_back(Answer(Numbered(8), 8, 1, deadPort, "Dabber Session", 14));
        } else if (kind.rfind("machines:", 0) == 0) {
            // Each from a machine of its own, on addresses no test gives out (127.3.x.y).
            for (uint32_t n = 0, count = uint32_t(std::atoi(kind.c_str() + 9)); n < count && n < 62500; ++n) {
                platform::Guid instance = Numbered(0);
                std::memcpy(instance.bytes + 8, &n, sizeof n);
                int own = socket(AF_INET, SOCK_DGRAM, 0);
                sockaddr_in at{};
                at.sin_family = AF_INET;
                at.sin_addr.s_addr = htonl(0x7F030000u | (n / 250) << 8 | (n % 250 + 2));
                if (own < 0 || bind(own, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return 1;
                machines.emplace_back(own, Answer(instance, 8, 1, deadPort, "Dabber Session", 14));
            }
        } else if (kind.rfind("many:", 0) == 0) {
            for (uint32_t n = 0, count = uint32_t(std::atoi(kind.c_str() + 5)); n < count; ++n) {
                platform::Guid instance = Numbered(0);
                std::memcpy(instance.bytes + 8, &n, sizeof n);
                many.push_back(Answer(instance, 8, 1, deadPort, "Dabber Session", 14));
            }
        }
    }
    // Its answers come from its own address (the many from a socket of their own), the real
    // host's passed on from the address real hosts answer from here.
    int own = AnsweringSocket(0);
    int manySock = many.empty() ? -1 : AnsweringSocket(0);
    Say("DISCOVERY %u", unsigned(BoundPort(sock)));
    Say("ANSWERING %zu", answers.size() + many.size() + machines.size());
    // second: each asking socket's first query goes unanswered, as if it was lost.
    const bool second = std::find(kinds.begin(), kinds.end(), "second") != kinds.end();
    std::vector<std::pair<uint32_t, uint16_t>> asked;
    auto start = Clock::now();
    int answered = 0;
    while (Ms(start) < ms) {
        pollfd fd{sock, POLLIN, 0};
        if (poll(&fd, 1, 20) <= 0) continue;
        uint8_t query[64];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t got = recvfrom(sock, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (got != 24 || Get32(query) != QUERY_MAGIC) continue;
        if (second) {
            const std::pair<uint32_t, uint16_t> asker{from.sin_addr.s_addr, from.sin_port};
            if (std::find(asked.begin(), asked.end(), asker) == asked.end()) {
                asked.push_back(asker);
                Say("IGNORED %u", unsigned(ntohs(from.sin_port)));
                continue;
            }
        }
        for (const auto& answer : answers)
            sendto(own, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        // Fifty to a millisecond, so that the asker's socket can keep up.
        for (size_t i = 0; i < many.size(); ++i) {
            sendto(manySock, many[i].data(), many[i].size(), 0, reinterpret_cast<sockaddr*>(&from), length);
            if (i % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (size_t i = 0; i < machines.size(); ++i) {
            const std::vector<uint8_t>& answer = machines[i].second;
            sendto(machines[i].first, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
            if (i % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (relayPort) {
            int ask = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(relayPort);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            sendto(ask, query, size_t(got), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            pollfd wait{ask, POLLIN, 0};
            uint8_t real[600];
            ssize_t size = poll(&wait, 1, 300) > 0 ? recv(ask, real, sizeof real, 0) : -1;
            if (size > 0) sendto(sock, real, size_t(size), 0, reinterpret_cast<sockaddr*>(&from), length);
            close(ask);
        }
        ++answered;
    }
    Say("ANSWERED %d", answered);
    if (manySock >= 0) close(manySock);
    for (auto& machine : machines) close(machine.first);
    close(own);
    close(sock);
    return 0;
}

int Queries(uint16_t discoveryPort, int ms, int sockets, long perSecond) {
    // Each socket a port of its own; with the addresses spread, each on an address of its own.
    std::vector<int> socks;
    for (int i = 0; i < std::max(sockets, 1); ++i)
        if (int sock = SocketOf(Spread() ? i : 0); sock >= 0) socks.push_back(sock);
    if (socks.empty()) return 1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(discoveryPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<uint8_t> query;
    Put32(query, QUERY_MAGIC);
    Put32(query, WIRE_VERSION);
    query.resize(24, 0);
    auto start = Clock::now();
    long sent = 0, answers = 0;
    size_t next = 0;
    while (Ms(start) < ms) {
        // As fast as it can, or `perSecond` a second in all, the sockets in turn. A send that
        // fails (a full buffer) ends the round, and the next round starts at the socket after.
        const long due = perSecond > 0 ? long(Ms(start)) * perSecond / 1000 : sent + 256;
        while (sent < due) {
            const int sock = socks[next];
            next = (next + 1) % socks.size();
            if (sendto(sock, query.data(), query.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to) <=
                0)
                break;
            ++sent;
        }
        uint8_t answer[600];
        for (int sock : socks)
            while (recv(sock, answer, sizeof answer, MSG_DONTWAIT) > 0) ++answers;
        if (perSecond > 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Late answers to the last queries.
    auto end = Clock::now();
    while (Ms(end) < 300) {
        uint8_t answer[600];
        for (int sock : socks)
            while (recv(sock, answer, sizeof answer, MSG_DONTWAIT) > 0) ++answers;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Say("QUERIES %ld ANSWERS %ld", sent, answers);
    for (int sock : socks) close(sock);
    return 0;
}

}  // namespace hostile
