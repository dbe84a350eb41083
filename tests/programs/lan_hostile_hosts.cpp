// The hostile machine as a host: rosters no host would send, machines that welcome and
// never play, and the game's own host made to die.
#include "tests/programs/lan_hostile.h"

namespace hostile {

int Roster(int ms, const std::string& kind) {
    // Queries come to its discovery socket; it answers from its own address, where its
    // session is.
    int sock = DiscoverySocket(0), own = AnsweringSocket(0);
    ENetHost* host = SpreadMachine(4, 0);
    std::vector<std::vector<uint8_t>> answers{Answer(Numbered(9), 8, 1, host->address.port, "Dabber Session", 14)};
    // silent: eight sessions, and the real host's answer from another socket.
    int relay = -1;
    sockaddr_in real{}, asker{};
    socklen_t askerLength = 0;
    if (kind.rfind("silent:", 0) == 0) {
        for (uint8_t n = 1; n < 8; ++n)
            answers.push_back(Answer(Numbered(uint8_t(20 + n)), 8, 1, host->address.port, "Dabber Session", 14));
        relay = socket(AF_INET, SOCK_DGRAM, 0);
        real.sin_family = AF_INET;
        real.sin_port = htons(uint16_t(std::atoi(kind.c_str() + 7)));
        real.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    Say("DISCOVERY %u", unsigned(BoundPort(sock)));
    auto player = [](uint8_t frameKind, uint32_t id) {
        std::vector<uint8_t> frame{frameKind};
        Put32(frame, id);
        Put32(frame, 0);
        frame.push_back(0);
        frame.push_back(1);
        frame.push_back('p');
        return frame;
    };
    auto start = Clock::now();
    int added = 0;
    ENetPeer* joiner = nullptr;
    uint32_t ticket = 1000;
    Clock::time_point dataAt{};
    bool dataSent = false;
    while (Ms(start) < ms) {
        if (joiner && kind == "data" && !dataSent && Clock::now() >= dataAt) {
            // Once the joiner has its player: a message from its own player, then from one
            // it never named, then from its own again (in order: once that has come, the one
            // before it would have).
            for (uint32_t from : {200u, 4242u, 200u}) {
                std::vector<uint8_t> data{DATA};
                Put32(data, from);
                Put32(data, 0);
                Put32(data, from);
                Send(joiner, data, true);
            }
            enet_host_flush(host);
            dataSent = true;
        }
        uint8_t query[64];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        if (recvfrom(sock, query, sizeof query, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length) == 24) {
            for (const auto& answer : answers)
                sendto(own, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
            if (relay >= 0) {
                asker = from;
                askerLength = length;
                sendto(relay, query, 24, 0, reinterpret_cast<sockaddr*>(&real), sizeof real);
            }
        }
        uint8_t passed[600];
        ssize_t got = relay >= 0 ? recv(relay, passed, sizeof passed, MSG_DONTWAIT) : -1;
        if (got > 0) sendto(relay, passed, size_t(got), 0, reinterpret_cast<sockaddr*>(&asker), askerLength);
        if (joiner && kind == "tickets" && joiner->state == ENET_PEER_STATE_CONNECTED) {
            // Replies to creations nobody asked for, as fast as the connection takes them.
            for (int i = 0; i < 200; ++i, ++added) {
                std::vector<uint8_t> reply{CREATE_REPLY};
                Put32(reply, ticket++);
                Put32(reply, 7);
                Send(joiner, reply, false);
            }
            enet_host_flush(host);
        }
        ENetEvent event;
        if (enet_host_service(host, &event, joiner && kind == "tickets" ? 1 : 5) <= 0 ||
            event.type != ENET_EVENT_TYPE_RECEIVE)
            continue;
        std::vector<uint8_t> frame(event.packet->data, event.packet->data + event.packet->dataLength);
        enet_packet_destroy(event.packet);
        if (frame.empty()) continue;
        if (frame[0] == HELLO) {
            std::vector<uint8_t> welcome{WELCOME};
            if (kind == "welcome") {
                // A full session's players announced before the welcome, and a full session's
                // players more in it.
                for (uint32_t id = 300; id < 308; ++id, ++added) Send(event.peer, player(PLAYER_ADDED, id), true);
                Put32(welcome, 8);
                for (uint32_t id = 200; id < 208; ++id, ++added) {
                    std::vector<uint8_t> listed = player(WELCOME, id);
                    welcome.insert(welcome.end(), listed.begin() + 1, listed.end());
                }
            } else if (kind == "rewelcome" || kind == "data") {
                // One player of its own in the welcome (and, rewelcome, another in a second).
                Put32(welcome, 1);
                std::vector<uint8_t> listed = player(WELCOME, 200);
                welcome.insert(welcome.end(), listed.begin() + 1, listed.end());
            } else {
                Put32(welcome, 0);
            }
            Send(event.peer, welcome, true);
            if (kind == "rewelcome") {
                std::vector<uint8_t> again{WELCOME};
                Put32(again, 1);
                std::vector<uint8_t> listed = player(WELCOME, 201);
                again.insert(again.end(), listed.begin() + 1, listed.end());
                Send(event.peer, again, true);
            }
        } else if (frame[0] == CREATE_REQUEST && frame.size() >= 5) {
            const uint32_t asked = Get32(frame.data() + 1);
            if (kind == "early") {
                // The reply to the creation after this one, before it is asked for.
                std::vector<uint8_t> early{CREATE_REPLY};
                Put32(early, asked + 1);
                Put32(early, 77);
                Send(event.peer, early, true);
            }
            std::vector<uint8_t> reply{CREATE_REPLY};
            Put32(reply, asked);
            Put32(reply, kind == "early" ? 1000 + asked : 1);
            Send(event.peer, reply, true);
            if (kind == "data") dataAt = Clock::now() + std::chrono::milliseconds(200);
            enet_host_flush(host);
            joiner = event.peer;
            if (kind == "added") {
                // More players than any session has seats.
                for (uint32_t id = 100; id < 113; ++id, ++added) Send(event.peer, player(PLAYER_ADDED, id), true);
            } else if (kind == "fragments") {
                Say("PARKED %zu BYTES", ParkFragments(host, event.peer));
            } else if (kind == "parked") {
                Say("PARKED %zu COMMANDS", ParkCommands(host, event.peer, 6000, 1000));
            } else if (kind == "notices") {
                // Players created and destroyed in turn, far faster than a host makes them.
                for (uint32_t id = 500; id < 2000; ++id, ++added) {
                    Send(event.peer, player(PLAYER_ADDED, id), true);
                    std::vector<uint8_t> removed{PLAYER_REMOVED};
                    Put32(removed, id);
                    Send(event.peer, removed, true);
                }
            }
            Say("ADDED %d", added);
            if (kind == "notices") {
                enet_host_flush(host);
                Hold(host, 1500);
                Send(event.peer, player(PLAYER_ADDED, 2000), true);
                Say("LATE 2000");
            }
        }
        enet_host_flush(host);
    }
    Say("SENT %d", added);
    enet_host_destroy(host);
    if (relay >= 0) close(relay);
    close(own);
    close(sock);
    return 0;
}

// `count` machines of their own, each answering from a socket of its own with a session of
// its own (its own port too), heard of before the real host in every answer: each welcomes a
// joiner and answers its player creation, and then never says anything. `hush`: the first
// asking socket heard once every machine has welcomed a joiner is not passed to the host.
int Machines(int count, int ms, uint16_t realDiscovery, const std::string& kind) {
    const bool fragments = kind == "fragments", hush = kind == "hush", mute = kind == "mute",
               impostor = kind == "impostor", ungranted = kind == "ungranted", late = kind == "late";
    int front = DiscoverySocket(0);
    int relay = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in real{};
    real.sin_family = AF_INET;
    real.sin_port = htons(realDiscovery);
    real.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct Fake {
        int sock = -1;
        ENetHost* host = nullptr;
        std::vector<uint8_t> answer;
    };
    // impostor: the real host's answer, asked for once, names every machine's session.
    std::vector<uint8_t> realAnswer;
    if (impostor) {
        std::vector<uint8_t> query;
        Put32(query, QUERY_MAGIC);
        Put32(query, WIRE_VERSION);
        query.resize(24, 0);
        sendto(relay, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&real), sizeof real);
        pollfd wait{relay, POLLIN, 0};
        uint8_t answer[600];
        ssize_t size = poll(&wait, 1, 5000) > 0 ? recv(relay, answer, sizeof answer, 0) : -1;
        if (size < 56) return 1;
        realAnswer.assign(answer, answer + size);
    }
    std::vector<Fake> fakes(size_t(std::max(count, 0)));
    for (size_t i = 0; i < fakes.size(); ++i) {
        fakes[i].host = SpreadMachine(4, int(i));
        fakes[i].sock = AnsweringSocket(int(i));
        if (!fakes[i].host || fakes[i].sock < 0) return 1;
        const uint16_t port = fakes[i].host->address.port;
        fakes[i].answer = Answer(Numbered(uint8_t(40 + i)), 8, 1, port, "Dabber Session", 14);
        if (impostor) {
            fakes[i].answer = realAnswer;
            fakes[i].answer[52] = uint8_t(port);
            fakes[i].answer[53] = uint8_t(port >> 8);
        }
    }
    Say("DISCOVERY %u", unsigned(BoundPort(front)));
    sockaddr_in asker{}, hushed{};
    socklen_t askerLength = 0;
    auto start = Clock::now();
    int welcomed = 0;
    std::vector<bool> hasWelcomed(fakes.size(), false);
    bool hushing = false;
    while (Ms(start) < ms) {
        uint8_t query[64];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        if (recvfrom(front, query, sizeof query, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length) == 24) {
            for (const Fake& fake : fakes)
                if (!late)
                    sendto(fake.sock, fake.answer.data(), fake.answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                           length);
            if (hush && !hushing && std::find(hasWelcomed.begin(), hasWelcomed.end(), false) == hasWelcomed.end()) {
                hushing = true;
                hushed = from;
                Say("HUSHED %u AT %d", unsigned(ntohs(from.sin_port)), Ms(start));
            }
            if (!hushing || from.sin_addr.s_addr != hushed.sin_addr.s_addr || from.sin_port != hushed.sin_port) {
                asker = from;
                askerLength = length;
                sendto(relay, query, 24, 0, reinterpret_cast<sockaddr*>(&real), sizeof real);
            }
        }
        uint8_t passed[600];
        ssize_t got = recv(relay, passed, sizeof passed, MSG_DONTWAIT);
        if (got > 0) sendto(relay, passed, size_t(got), 0, reinterpret_cast<sockaddr*>(&asker), askerLength);
        // late: the machines answer after the host's answer was passed on.
        for (const Fake& fake : fakes)
            if (late && got > 0)
                sendto(fake.sock, fake.answer.data(), fake.answer.size(), 0, reinterpret_cast<sockaddr*>(&asker),
                       askerLength);
        bool busy = false;
        for (size_t i = 0; i < fakes.size(); ++i) {
            ENetEvent event;
            while (enet_host_service(fakes[i].host, &event, 0) > 0) {
                busy = true;
                if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
                // What is needed of the frame is read before the packet goes.
                const size_t size = event.packet->dataLength;
                const uint8_t type = size > 0 ? event.packet->data[0] : 0;
                const uint32_t ticket = size >= 5 ? Get32(event.packet->data + 1) : 0;
                enet_packet_destroy(event.packet);
                if (size == 0) continue;
                if (type == HELLO && mute) {
                    Say("HELLO %zu AT %d", i, Ms(start));
                } else if (type == HELLO) {
                    std::vector<uint8_t> welcome{WELCOME};
                    Put32(welcome, 0);
                    Send(event.peer, welcome, true);
                    Say("WELCOMED %zu AT %d", i, Ms(start));
                    ++welcomed;
                    hasWelcomed[i] = true;
                } else if (type == CREATE_REQUEST && size >= 5 && ungranted) {
                    Say("CREATE %zu AT %d", i, Ms(start));
                } else if (type == CREATE_REQUEST && size >= 5) {
                    std::vector<uint8_t> reply{CREATE_REPLY};
                    Put32(reply, ticket);
                    Put32(reply, 1);
                    Send(event.peer, reply, true);
                    enet_host_flush(fakes[i].host);
                    if (fragments) ParkFragments(fakes[i].host, event.peer);
                }
                enet_host_flush(fakes[i].host);
            }
        }
        if (!busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Say("WELCOMES %d", welcomed);
    for (Fake& fake : fakes) {
        enet_host_destroy(fake.host);
        close(fake.sock);
    }
    close(relay);
    close(front);
    return 0;
}

// The game's host as the session layer makes it, answering what a joining client asks; a
// test kills it to see its clients notice.
int Host(uint16_t discoveryPort, const std::string& gameType, int loadingMs, int heldMs) {
    platform::LanSettings settings;
    settings.discoveryPort = discoveryPort;
    platform::LanSession session(settings);
    session.SetMessageFilter(IsWellFormedNetMessage);
    uint32_t id = 0;
    if (session.Host("Dabber Session", DABBER_APPLICATION_GUID, 0, 8) != platform::DP_OK ||
        session.CreatePlayer("hostile", 0, id) != platform::DP_OK) {
        std::fprintf(stderr, "no session hosted with discovery on port %u\n", unsigned(discoveryPort));
        return 1;
    }
    Say("HOSTING %u", unsigned(session.DiscoveryPort()));
    platform::Guid instance = session.Instance();
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", instance.bytes[i]);
    Say("SESSION %u %s", unsigned(session.SessionPort()), hex);
    bool silent = gameType == "silent";
    // Join requests are answered only `loadingMs` after the first machine joined, as by a
    // host still loading its level.
    Clock::time_point firstJoined{};
    bool joined = false;
    for (;;) {
        uint8_t buffer[4096];
        uint32_t from = 0, to = 0;
        size_t size = sizeof buffer;
        if (session.Receive(from, to, platform::DPRECEIVE_ALL, buffer, size) != platform::DP_OK) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (from == 0 && size >= 12 && Get32(buffer) == platform::DPSYS_CREATEPLAYERORGROUP) {
            Say("JOINED %u", Get32(buffer + 8));
            if (!joined) firstJoined = Clock::now();
            // The match loop held (the session's own thread goes on).
            if (!joined && heldMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
            joined = true;
        }
        if (from == 0 || silent || !IsWellFormedNetMessage(buffer, size)) continue;
        switch (NetMessageIdOf(buffer)) {
            case MSG_JOIN_REQUEST: {
                // Loading: no answer until `loadingMs` after the first player joined.
                if (loadingMs > 0 && (!joined || Ms(firstJoined) < loadingMs)) break;
                uint8_t reply[JOIN_REPLY_SIZE];
                EncodeJoinReply(id, JoinReply{0, 12, std::atoi(gameType.c_str())}, reply);
                session.Send(id, from, platform::DPSEND_GUARANTEED, reply, sizeof reply);
                break;
            }
            case MSG_INFO_REQUEST: {
                uint8_t info[PLAYER_INFO_SIZE];
                EncodePlayerInfo(MakePlayerInfo(id, 0, "hostile", true), info);
                session.Send(id, from, platform::DPSEND_GUARANTEED, info, sizeof info);
                break;
            }
            case MSG_SPAWN_REQUEST: {
                uint8_t reply[SPAWN_REPLY_SIZE];
                EncodeSpawnReply(id, Vector3(), reply);
                session.Send(id, from, platform::DPSEND_GUARANTEED, reply, sizeof reply);
                break;
            }
            default: break;
        }
    }
}

}  // namespace hostile
