// A peer that speaks the transport itself, for the session tests: nothing the layer would
// send, and some that it would never send.
#pragma once
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/lan_session.h"

struct RawPeer {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool dropped = false;  // the other end let the connection go

    // Connects to `port` on the loopback, from `local` (empty: the system's choice).
    explicit RawPeer(uint16_t port, const std::string& local = "") {
        enet_initialize();
        ENetAddress from{};
        if (!local.empty()) enet_address_set_host_ip(&from, local.c_str());
        host = enet_host_create(local.empty() ? nullptr : &from, 1, 2, 0, 0);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        peer = enet_host_connect(host, &address, 2, 0);
        Pump(ENET_EVENT_TYPE_CONNECT);
    }
    ~RawPeer() {
        if (host) enet_host_destroy(host);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    // Services the connection until an event of `type` (or a bounded time): a frame's bytes
    // when it is a receive.
    std::vector<uint8_t> Pump(ENetEventType type, int ms = 2000) {
        std::optional<std::vector<uint8_t>> got = Await(type, ms);
        if (!got && type != ENET_EVENT_TYPE_NONE) ADD_FAILURE() << "no event " << type;
        return got ? *got : std::vector<uint8_t>();
    }
    // The next frame within `ms`, if one comes.
    std::optional<std::vector<uint8_t>> Next(int ms) { return Await(ENET_EVENT_TYPE_RECEIVE, ms); }
    // Services the connection until an event of `type` (a drop is noted, frames before it
    // are taken): what it carried; none when it did not come.
    std::optional<std::vector<uint8_t>> Await(ENetEventType type, int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        ENetEvent event;
        while (std::chrono::steady_clock::now() < end) {
            if (enet_host_service(host, &event, 5) <= 0) continue;
            std::vector<uint8_t> bytes;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                bytes.assign(event.packet->data, event.packet->data + event.packet->dataLength);
                enet_packet_destroy(event.packet);
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                dropped = true;
            }
            if (event.type == type && type != ENET_EVENT_TYPE_NONE) return bytes;
        }
        return std::nullopt;
    }
    void Send(std::vector<uint8_t> frame, enet_uint32 flags = ENET_PACKET_FLAG_RELIABLE) {
        enet_peer_send(peer, flags & ENET_PACKET_FLAG_RELIABLE ? 0 : 1,
                       enet_packet_create(frame.data(), frame.size(), flags));
        enet_host_flush(host);
    }
};

inline std::vector<uint8_t> Frame(uint8_t kind, std::initializer_list<uint32_t> words, size_t extra = 0) {
    std::vector<uint8_t> frame{kind};
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) frame.push_back(uint8_t(w >> (8 * i)));
    frame.resize(frame.size() + extra, 'z');
    return frame;
}

inline std::vector<uint8_t> HelloFrame(const platform::Guid& instance) {
    std::vector<uint8_t> hello{1};
    hello.insert(hello.end(), instance.bytes, instance.bytes + 16);
    return hello;
}

// A player creation as a client asks for it: ticket, flags, a named player.
inline std::vector<uint8_t> CreateFrame(uint32_t ticket) {
    std::vector<uint8_t> create = Frame(4, {ticket, 0});
    create.push_back(3);
    create.insert(create.end(), {'r', 'a', 'w'});
    return create;
}
