// Machines of a network match on loopback for the tests: a session each, joined to one
// host, with a player and a NetGame whose match is a recording of what the pump asked of it.
#pragma once
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/net_game.h"
#include "game/net_session.h"
#include "platform/lan_session.h"

using Ms = std::chrono::milliseconds;

struct Recorder : NetMatchHooks {
    struct Added {
        int32_t entry;
        uint32_t id;
    };
    std::vector<Added> added;
    std::vector<int32_t> removed, fired;
    std::vector<std::pair<int32_t, PlayerState>> applied;
    std::vector<std::pair<int32_t, Vector3>> hitOut;
    std::vector<std::pair<int32_t, bool>> counted;
    std::vector<Vector3> spawned;
    PlayerState local;
    JoinReply settings{2, 12, 3};

    PlayerState LocalState() override { return local; }
    void LocalScore(int32_t& score, int32_t& against) override { score = 4, against = 1; }
    void AddPlayer(int32_t entry, const PlayerInfo& info) override { added.push_back({entry, info.playerId}); }
    void RemovePlayer(int32_t entry) override { removed.push_back(entry); }
    void ApplyState(int32_t entry, const PlayerState& state) override { applied.push_back({entry, state}); }
    void Fire(int32_t entry) override { fired.push_back(entry); }
    void HitOut(int32_t entry, const Vector3& point) override { hitOut.push_back({entry, point}); }
    void CountHit(int32_t entry, bool scored) override { counted.push_back({entry, scored}); }
    void SpawnAt(const Vector3& point) override { spawned.push_back(point); }
    Vector3 ChooseSpawnPoint() override { return {10, 0, 20}; }
    JoinReply MatchSettings() override { return settings; }
};

struct Machine {
    NetSession session;
    char name[SESSION_NAME_BUFFER_SIZE] = {};
    SessionPlayer player;
    Recorder match;
    std::unique_ptr<NetGame> game;

    // Waits (bounded) until `count` messages are queued.
    bool WaitQueued(size_t count, int ms = 3000) {
        auto end = std::chrono::steady_clock::now() + Ms(ms);
        while (session.play->QueuedMessages() < count)
            if (std::chrono::steady_clock::now() > end)
                return false;
            else
                std::this_thread::sleep_for(Ms(1));
        // and a little longer, so that nothing more is on its way
        std::this_thread::sleep_for(Ms(30));
        return true;
    }
    size_t Queued() { return session.play->QueuedMessages(); }
    size_t Drain() {
        uint8_t buffer[NET_RECEIVE_BUFFER_SIZE];
        uint32_t from, to, size = sizeof buffer;
        size_t count = 0;
        while (session.Receive(&from, &to, platform::DPRECEIVE_ALL, buffer, &size) == platform::DP_OK) {
            size = sizeof buffer;
            ++count;
        }
        return count;
    }
};

// A host and `clients` joined machines, each with its player, and a NetGame each.
struct Lan {
    std::vector<std::unique_ptr<Machine>> machines;

    explicit Lan(int clients) {
        platform::LanSettings settings;
        settings.discoveryAddress = "127.255.255.255";
        settings.discoveryPort = 0;
        settings.enumerateMs = 200;
        SetNetSessionSettings(settings);
        platform::Guid app = platform::MakeRandomGuid();
        auto host = std::make_unique<Machine>();
        EXPECT_TRUE(host->session.Connect(nullptr));
        char sessionName[SESSION_NAME_BUFFER_SIZE] = "Dabber Session";
        SessionRecord record;
        record.name = sessionName;
        record.application = app;
        record.maxPlayers = 8;
        EXPECT_TRUE(host->session.HostSession(record));
        settings.discoveryPort = host->session.play->DiscoveryPort();
        SetNetSessionSettings(settings);
        machines.push_back(std::move(host));
        for (int i = 0; i < clients; ++i) {
            auto client = std::make_unique<Machine>();
            EXPECT_TRUE(client->session.Connect(nullptr));
            SessionRecord table[8];
            char names[8][SESSION_NAME_BUFFER_SIZE];
            for (int n = 0; n < 8; ++n) table[n].name = names[n];
            // An asking lasts 200 ms of real time, which a loaded machine's host may not answer
            // within: asked again until the session is heard (bounded).
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            bool heard = false;
            do {
                heard = client->session.EnumSessions(table, 8, app) && client->session.SessionCount() == 1;
            } while (!heard && std::chrono::steady_clock::now() < end);
            EXPECT_TRUE(heard) << "the client never heard the host's session";
            EXPECT_TRUE(client->session.JoinSession(table[0]));
            machines.push_back(std::move(client));
        }
        ResetNetSessionSettings();
        for (size_t i = 0; i < machines.size(); ++i) {
            Machine& m = *machines[i];
            std::snprintf(m.name, sizeof m.name, "BOX%zu", i);
            m.player.name = m.name;
            EXPECT_TRUE(m.session.CreatePlayer(m.player));
            m.game = std::make_unique<NetGame>(&m.session, &m.match, m.player.id, i == 0);
        }
    }
    Machine& operator[](size_t i) { return *machines[i]; }
    uint32_t Id(size_t i) { return machines[i]->player.id; }
    // Every machine starts its round and the pumps run until each has the others.
    void StartRounds(uint32_t now) {
        for (auto& m : machines) m->game->StartRound(MakePlayerInfo(0, 1, m->name, false), now);
        const auto end = std::chrono::steady_clock::now() + Ms(5000);
        while (std::chrono::steady_clock::now() < end) {
            bool all = true;
            for (auto& m : machines) {
                m->game->ProcessNetMessages(now);
                all = all && m->game->numPlayers == int32_t(machines.size());
            }
            if (all) break;
            std::this_thread::sleep_for(Ms(5));
        }
        // The round start's replies and states are still arriving: let them settle and drop
        // what the tests do not look at.
        for (int round = 0; round < 50; ++round) {
            std::this_thread::sleep_for(Ms(30));
            size_t drained = 0;
            for (auto& m : machines) drained += m->Drain();
            if (drained == 0) break;
        }
        for (auto& m : machines) m->match = Recorder();
    }
};
