// The network match's pump between session objects on loopback. The match is a recording
// of what the pump asked of it; time is handed in, as the match frame's timer does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "game/net_game.h"
#include "game/net_session.h"
#include "lan_machines.h"
#include "support/byte_order.h"

namespace {

std::vector<uint8_t> Header(uint32_t from, uint32_t id) {
    std::vector<uint8_t> m(NetMessageSize(id) ? NetMessageSize(id) : 8, 0);
    WriteLE32(m.data(), from);
    WriteLE32(m.data() + 4, id);
    return m;
}

TEST(NetGame, RoundStartAddsEveryPeerOnEveryMachineAndTheClientIsPlaced) {
    Lan lan(2);
    for (auto& m : lan.machines) m->game->StartRound(MakePlayerInfo(0, 1, m->name, false), 1000);
    // The pumps run until every machine has the others and both clients are placed (at most
    // five seconds), then a little longer for anything that would come after.
    auto settled = [&] {
        for (size_t i = 0; i < 3; ++i)
            if (lan[i].game->numPlayers != 3 || (i > 0 && lan[i].match.spawned.empty())) return false;
        return true;
    };
    const auto end = std::chrono::steady_clock::now() + Ms(5000);
    while (!settled() && std::chrono::steady_clock::now() < end) {
        for (auto& m : lan.machines) m->game->ProcessNetMessages(1000);
        std::this_thread::sleep_for(Ms(5));
    }
    for (int turn = 0; turn < 40; ++turn) {
        for (auto& m : lan.machines) m->game->ProcessNetMessages(1000);
        std::this_thread::sleep_for(Ms(5));
    }
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        NetGame& game = *lan[i].game;
        EXPECT_EQ(game.numPlayers, 3);
        // Every peer once, whatever the order of infos and answers to info requests.
        EXPECT_EQ(lan[i].match.added.size(), 2u);
        for (int32_t entry = 1; entry < 3; ++entry) {
            EXPECT_NE(game.infos[entry].playerId, 0u);
            EXPECT_EQ(game.infos[entry].playerId, game.states[entry].playerId);
            EXPECT_TRUE(game.infoReceived[entry]);
            // The host flag is the host's alone.
            EXPECT_EQ(game.infos[entry].isHost, game.infos[entry].playerId == lan.Id(0) ? 1 : 0);
        }
        EXPECT_EQ(game.infos[3].playerId, 0u);
    }
    // The clients asked for a spawn point and got the host's.
    for (size_t i = 1; i < 3; ++i) {
        ASSERT_EQ(lan[i].match.spawned.size(), 1u);
        EXPECT_EQ(lan[i].match.spawned[0].z, 20.0f);
    }
    EXPECT_TRUE(lan[0].match.spawned.empty());
}

// Machine 1 sends `count` states, numbered by their clip.
void SendStates(Lan& lan, int count) {
    for (int i = 0; i < count; ++i) {
        PlayerState state;
        state.playerId = lan.Id(1);
        state.clip = i;
        uint8_t bytes[PLAYER_STATE_SIZE];
        EncodePlayerState(state, bytes);
        lan[1].session.Send(lan.Id(1), 0, platform::DPSEND_GUARANTEED, bytes, sizeof bytes);
    }
}

TEST(NetGame, ABurstOfTwentyFiveMessagesTakesThreeFrames) {
    Lan lan(1);
    lan.StartRounds(1000);
    uint8_t fire[NET_HEADER_SIZE];
    EncodeHeader(fire, lan.Id(1), MSG_FIRE);
    for (int i = 0; i < 25; ++i)
        ASSERT_EQ(lan[1].session.Send(lan.Id(1), 0, platform::DPSEND_GUARANTEED, fire, 8), platform::DP_OK);
    ASSERT_TRUE(lan[0].WaitQueued(25));
    std::vector<size_t> perFrame;
    for (int frame = 0; frame < 4; ++frame) {
        size_t before = lan[0].match.fired.size();
        lan[0].game->ProcessNetMessages(1000);
        perFrame.push_back(lan[0].match.fired.size() - before);
    }
    EXPECT_EQ(perFrame, (std::vector<size_t>{10, 10, 5, 0}));
}

TEST(NetGame, OnlyTheNewestStateOfEachSenderIsAppliedAndStatesLeaveRoomForTheRest) {
    Lan lan(2);
    lan.StartRounds(1000);
    SendStates(lan, 30);
    uint8_t fire[NET_HEADER_SIZE];
    EncodeHeader(fire, lan.Id(2), MSG_FIRE);
    lan[2].session.Send(lan.Id(2), 0, platform::DPSEND_GUARANTEED, fire, 8);
    ASSERT_TRUE(lan[0].WaitQueued(31));
    lan[0].game->ProcessNetMessages(2000);
    ASSERT_EQ(lan[0].match.applied.size(), 1u);
    EXPECT_EQ(lan[0].match.applied[0].second.clip, 29);
    EXPECT_EQ(lan[0].match.fired.size(), 1u);
    int32_t entry = lan[0].match.applied[0].first;
    EXPECT_EQ(lan[0].game->infos[entry].playerId, lan.Id(1));
    EXPECT_EQ(lan[0].game->lastHeard[entry], 2000u);
}

TEST(NetGame, AFrameTakesAFixedNumberOfMessagesStatesIncludedAndLeavesTheRestQueued) {
    Lan lan(1);
    lan.StartRounds(1000);
    const int left = 36, queued = NET_RECEIVES_PER_FRAME_LIMIT + left;
    SendStates(lan, queued);
    ASSERT_TRUE(lan[0].WaitQueued(size_t(queued)));
    lan[0].game->ProcessNetMessages(2000);
    EXPECT_EQ(lan[0].Queued(), size_t(left));
    ASSERT_EQ(lan[0].match.applied.size(), 1u);
    EXPECT_EQ(lan[0].match.applied[0].second.clip, NET_RECEIVES_PER_FRAME_LIMIT - 1) << "the newest state taken";
    lan[0].game->ProcessNetMessages(2016);
    EXPECT_EQ(lan[0].Queued(), 0u);
    EXPECT_EQ(lan[0].match.applied.back().second.clip, queued - 1);
}

TEST(NetGame, AHitNamingThisMachinesPlayerRespawnsItAtTheHostsPoint) {
    Lan lan(2);
    lan.StartRounds(1000);
    lan[0].game->SendHit(lan.Id(1), lan.Id(2), {3, 4, 5});
    for (size_t i = 1; i < 3; ++i) ASSERT_TRUE(lan[i].WaitQueued(1));
    lan[1].game->ProcessNetMessages(1000);
    Recorder& victim = lan[1].match;
    ASSERT_EQ(victim.hitOut.size(), 1u);
    EXPECT_EQ(victim.hitOut[0].first, 0);
    EXPECT_EQ(victim.hitOut[0].second.y, 4.0f);
    int32_t shooterEntry = -1;
    for (int32_t e = 0; e < 8; ++e)
        if (lan[1].game->infos[e].playerId == lan.Id(2)) shooterEntry = e;
    EXPECT_EQ(victim.counted, (std::vector<std::pair<int32_t, bool>>{{0, false}, {shooterEntry, true}}));
    // The shooter's machine counts the same two, on its own entries.
    lan[2].game->ProcessNetMessages(1000);
    EXPECT_EQ(lan[2].match.hitOut.size(), 1u);
    EXPECT_EQ(lan[2].match.counted.size(), 2u);
    EXPECT_EQ(lan[2].match.counted[1], std::make_pair(0, true));
}

TEST(NetGame, APeerSilentForSixtySecondsLeavesTheHostsMatchOnly) {
    Lan lan(2);
    lan.StartRounds(1000);
    NetGame& host = *lan[0].game;
    // Client 1 keeps sending, client 2 falls silent.
    host.lastHeard[1] = host.infos[1].playerId == lan.Id(1) ? 59000 : 1000;
    host.lastHeard[2] = host.infos[2].playerId == lan.Id(1) ? 59000 : 1000;
    int32_t silent = host.infos[1].playerId == lan.Id(2) ? 1 : 2;
    uint32_t lastHeardOfTheOther = host.lastHeard[3 - silent];
    host.ProcessNetMessages(60999);
    EXPECT_EQ(host.numPlayers, 3);
    host.ProcessNetMessages(61000);
    EXPECT_EQ(host.numPlayers, 2);
    EXPECT_EQ(lan[0].match.removed, std::vector<int32_t>{silent});
    // The one that stays keeps its own id and time, wherever it moved.
    EXPECT_EQ(host.infos[1].playerId, lan.Id(1));
    EXPECT_EQ(host.states[1].playerId, lan.Id(1));
    EXPECT_EQ(host.lastHeard[1], lastHeardOfTheOther);
    EXPECT_EQ(host.infos[2].playerId, 0u);
    // A client keeps a silent peer; a silent host ends its match.
    NetGame& client = *lan[1].game;
    // (the host's two pumps sent it two states, which would count as hearing from it)
    ASSERT_TRUE(lan[1].WaitQueued(2));
    lan[1].Drain();
    for (int32_t e = 1; e < 3; ++e) client.lastHeard[e] = 1000;
    client.ProcessNetMessages(61000);
    EXPECT_TRUE(client.quitMatch);
    EXPECT_EQ(client.numPlayers, 3);
    EXPECT_TRUE(lan[1].match.removed.empty());
}

TEST(NetGame, TheHostLeavingEndsEveryClientsMatch) {
    Lan lan(2);
    lan.StartRounds(1000);
    lan[0].session.Close();
    for (size_t i = 1; i < 3; ++i) {
        ASSERT_TRUE(lan[i].WaitQueued(2));
        lan[i].game->ProcessNetMessages(1000);
        EXPECT_TRUE(lan[i].game->quitMatch);
        // Both the host and the other client are gone from this machine's match.
        EXPECT_EQ(lan[i].game->numPlayers, 1);
    }
}

TEST(NetGame, TheAnswerToAnInfoRequestCarriesTheCurrentScore) {
    Lan lan(1);
    lan.StartRounds(1000);
    // The round start told the others a score of 0; the match has 4 for and 1 against now.
    std::vector<uint8_t> request = Header(lan.Id(1), MSG_INFO_REQUEST);
    lan[0].game->HandleMessage(lan.Id(1), request.data(), request.size(), 1000);
    PlayerInfo answer;
    bool found = false;
    uint8_t buffer[NET_RECEIVE_BUFFER_SIZE];
    uint32_t from = 0, to = 0, size = sizeof buffer;
    const auto end = std::chrono::steady_clock::now() + Ms(5000);
    while (!found && std::chrono::steady_clock::now() < end) {
        size = sizeof buffer;
        if (lan[1].session.Receive(&from, &to, platform::DPRECEIVE_ALL, buffer, &size) != platform::DP_OK) {
            std::this_thread::sleep_for(Ms(1));
            continue;
        }
        found =
            from == lan.Id(0) && NetMessageIdOf(buffer) == MSG_PLAYER_INFO && DecodePlayerInfo(buffer, size, answer);
    }
    ASSERT_TRUE(found) << "the host answered with its player info";
    EXPECT_EQ(answer.playerId, lan.Id(0));
    EXPECT_EQ(answer.score, 4);
    EXPECT_EQ(answer.against, 1);
    EXPECT_EQ(answer.isHost, 1);
}

// What a client that is no host sends, as the session delivers it to another client.
TEST(NetGame, MessagesOnlyTheHostMaySendAreIgnoredFromAClient) {
    Lan lan(2);
    lan.StartRounds(1000);
    NetGame& target = *lan[2].game;
    uint32_t liar = lan.Id(1);
    uint8_t hit[HIT_SIZE];
    EncodeHit(lan.Id(0), HitMessage{lan.Id(2), liar, {1, 1, 1}}, hit);  // claims to be the host
    uint8_t spawn[SPAWN_REPLY_SIZE];
    EncodeSpawnReply(lan.Id(0), {9, 9, 9}, spawn);
    target.HandleMessage(liar, hit, sizeof hit, 1000);
    target.HandleMessage(liar, spawn, sizeof spawn, 1000);
    EXPECT_TRUE(lan[2].match.hitOut.empty());
    EXPECT_TRUE(lan[2].match.counted.empty());
    EXPECT_TRUE(lan[2].match.spawned.empty());
    // A client's info claiming to host changes nothing about who hosts.
    PlayerInfo info = MakePlayerInfo(liar, 0, "LIAR", true);
    uint8_t bytes[PLAYER_INFO_SIZE];
    EncodePlayerInfo(info, bytes);
    target.HandleMessage(liar, bytes, sizeof bytes, 1000);
    for (int32_t e = 1; e < 3; ++e) {
        if (target.infos[e].playerId == liar) {
            EXPECT_EQ(target.infos[e].isHost, 0);
        }
    }
    // The same hit from the host counts.
    target.HandleMessage(lan.Id(0), hit, sizeof hit, 1000);
    EXPECT_EQ(lan[2].match.hitOut.size(), 1u);
    // A client does not answer what only the host answers.
    size_t before = lan[1].Queued();
    std::vector<uint8_t> join = Header(liar, MSG_JOIN_REQUEST);
    target.HandleMessage(liar, join.data(), join.size(), 1000);
    std::vector<uint8_t> spawnRequest = Header(liar, MSG_SPAWN_REQUEST);
    target.HandleMessage(liar, spawnRequest.data(), spawnRequest.size(), 1000);
    std::this_thread::sleep_for(Ms(100));
    EXPECT_EQ(lan[1].Queued(), before);
}

TEST(NetGame, MalformedMessagesFromAPeerChangeNothing) {
    Lan lan(1);
    lan.StartRounds(1000);
    NetGame& host = *lan[0].game;
    uint32_t peer = lan.Id(1);
    PlayerInfo info = MakePlayerInfo(peer, 1, "BOX1", false);
    uint8_t infoBytes[PLAYER_INFO_SIZE];
    EncodePlayerInfo(info, infoBytes);
    PlayerState state;
    state.clip = 5;
    uint8_t stateBytes[PLAYER_STATE_SIZE + 8] = {};
    EncodePlayerState(state, stateBytes);
    WriteLE32(stateBytes, peer);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> badAnim(stateBytes, stateBytes + PLAYER_STATE_SIZE);
    WriteLE32(badAnim.data() + 152, 24);
    std::vector<uint8_t> badModel(infoBytes, infoBytes + PLAYER_INFO_SIZE);
    WriteLE32(badModel.data() + 8, 4);
    Case cases[] = {
        {"a truncated state", std::vector<uint8_t>(stateBytes, stateBytes + PLAYER_STATE_SIZE - 1)},
        {"an oversized state", std::vector<uint8_t>(stateBytes, stateBytes + PLAYER_STATE_SIZE + 8)},
        {"a state with an animation past the table", badAnim},
        {"an info with a model past the folders", badModel},
        {"a truncated info", std::vector<uint8_t>(infoBytes, infoBytes + 100)},
        {"an unknown id", Header(peer, 0x77)},
        {"a header alone", std::vector<uint8_t>(4, 0)},
        {"nothing", {}},
        {"a hit from a client", Header(peer, MSG_HIT)},
        {"a join reply during the match", Header(peer, MSG_JOIN_REPLY)},
        {"a fire message one byte long", {1}},
    };
    PlayerInfo before = host.infos[1];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.HandleMessage(peer, c.bytes.data(), c.bytes.size(), 1000);
    }
    host.ProcessNetMessages(1000);  // applies whatever was (wrongly) taken
    EXPECT_TRUE(lan[0].match.applied.empty());
    EXPECT_TRUE(lan[0].match.added.empty());
    EXPECT_TRUE(lan[0].match.hitOut.empty());
    EXPECT_TRUE(lan[0].match.counted.empty());
    EXPECT_EQ(host.numPlayers, 2);
    EXPECT_EQ(std::memcmp(&host.infos[1], &before, sizeof before), 0);
    // A repeated info refreshes and adds no second player.
    info.score = 9;
    EncodePlayerInfo(info, infoBytes);
    host.HandleMessage(peer, infoBytes, sizeof infoBytes, 1000);
    EXPECT_TRUE(lan[0].match.added.empty());
    EXPECT_EQ(host.infos[1].score, 9);
    EXPECT_EQ(host.numPlayers, 2);
}

TEST(NetGame, InfosInAnotherOrderThanTheCreationsLeaveNoGapAndRemovalsKeepTheTablesTogether) {
    // One session machine's view is enough: the creations and infos are handed in as the
    // session would deliver them.
    Recorder match;
    NetGame game(nullptr, &match, 100, true);
    auto created = [&](uint32_t type, uint32_t id) {
        uint8_t m[16] = {};
        WriteLE32(m, type);
        WriteLE32(m + 4, 1);
        WriteLE32(m + 8, id);
        game.HandleMessage(0, m, sizeof m, 0);
    };
    created(platform::DPSYS_CREATEPLAYERORGROUP, 201);
    created(platform::DPSYS_CREATEPLAYERORGROUP, 202);
    created(platform::DPSYS_CREATEPLAYERORGROUP, 203);
    created(platform::DPSYS_CREATEPLAYERORGROUP, 201);  // told twice: one reservation
    EXPECT_EQ(game.infos[4].playerId, 0u);
    auto info = [&](uint32_t id, uint32_t now) {
        uint8_t m[PLAYER_INFO_SIZE];
        EncodePlayerInfo(MakePlayerInfo(id, 0, "P", false), m);
        game.HandleMessage(id, m, sizeof m, now);
    };
    info(203, 30);
    info(201, 10);
    ASSERT_EQ(game.numPlayers, 3);
    EXPECT_EQ(game.infos[1].playerId, 203u);
    EXPECT_EQ(game.infos[2].playerId, 201u);
    EXPECT_EQ(game.states[1].playerId, 203u);
    EXPECT_EQ(game.infos[3].playerId, 202u);  // still reserved
    EXPECT_EQ(match.added[0].entry, 1);
    EXPECT_EQ(match.added[1].entry, 2);
    // The reserved one goes before its info came: nobody's player is removed.
    created(platform::DPSYS_DESTROYPLAYERORGROUP, 202);
    EXPECT_TRUE(match.removed.empty());
    EXPECT_EQ(game.numPlayers, 3);
    EXPECT_EQ(game.infos[3].playerId, 0u);
    // The first one leaves: the second moves down with its id and its time.
    created(platform::DPSYS_DESTROYPLAYERORGROUP, 203);
    EXPECT_EQ(match.removed, std::vector<int32_t>{1});
    EXPECT_EQ(game.numPlayers, 2);
    EXPECT_EQ(game.infos[1].playerId, 201u);
    EXPECT_EQ(game.states[1].playerId, 201u);
    EXPECT_EQ(game.lastHeard[1], 10u);
    EXPECT_TRUE(game.infoReceived[1]);
    EXPECT_EQ(game.infos[2].playerId, 0u);
    EXPECT_FALSE(game.infoReceived[2]);
    // An unknown player's end is ignored.
    created(platform::DPSYS_DESTROYPLAYERORGROUP, 999);
    EXPECT_EQ(game.numPlayers, 2);
}

TEST(NetGame, TheJoinWaitAsksAFewTimesASecondTakesOnlyTheHostsOfferAndGivesUpAfterAMinute) {
    Lan lan(2);
    Machine& host = lan[0];
    JoinWait wait(&lan[1].session, lan.Id(1), 5000);
    // A hundred idle turns over one second of the wait's clock.
    for (uint32_t t = 0; t < 1000; t += 10) EXPECT_EQ(wait.Turn(5000 + t), JoinWait::WAITING);
    // What reached the host: the requests as they come (bounded), then anything after them.
    size_t requests = 0;
    uint8_t buffer[4096];
    uint32_t from, to, size = sizeof buffer;
    auto take = [&] {
        while (host.session.Receive(&from, &to, 1, buffer, &size) == platform::DP_OK) {
            if (from != 0 && NetMessageIdOf(buffer) == MSG_JOIN_REQUEST) ++requests;
            size = sizeof buffer;
        }
    };
    for (auto end = std::chrono::steady_clock::now() + Ms(5000);
         requests < 4 && std::chrono::steady_clock::now() < end;) {
        take();
        std::this_thread::sleep_for(Ms(2));
    }
    std::this_thread::sleep_for(Ms(100));
    take();
    EXPECT_EQ(requests, 4u);
    // An offer from another client is not the host's.
    uint8_t reply[JOIN_REPLY_SIZE];
    EncodeJoinReply(lan.Id(2), JoinReply{1, 5, 3}, reply);
    lan[2].session.Send(lan.Id(2), lan.Id(1), platform::DPSEND_GUARANTEED, reply, sizeof reply);
    ASSERT_TRUE(lan[1].WaitQueued(1));
    EXPECT_EQ(wait.Turn(6000), JoinWait::WAITING);
    EXPECT_EQ(wait.Turn(64999), JoinWait::WAITING);
    EXPECT_EQ(wait.Turn(65000), JoinWait::TIMED_OUT);
    // A wait for a session that another found may replace ends at its own limit.
    JoinWait shorter(&lan[1].session, lan.Id(1), 5000, NET_JOIN_REPLY_MS);
    EXPECT_EQ(shorter.Turn(5000 + NET_JOIN_REPLY_MS - 1), JoinWait::WAITING);
    EXPECT_EQ(shorter.Turn(5000 + NET_JOIN_REPLY_MS), JoinWait::TIMED_OUT);

    // The host's match answers a request with its level, points and game type.
    JoinWait second(&lan[2].session, lan.Id(2), 0);
    host.match.settings = JoinReply{4, 12, NET_GAME_TYPE_NONE};
    JoinWait::Result result = JoinWait::WAITING;
    // Ten milliseconds of the wait's clock a turn, for at most five seconds of real time.
    const auto end = std::chrono::steady_clock::now() + Ms(5000);
    for (uint32_t t = 0; result == JoinWait::WAITING && std::chrono::steady_clock::now() < end; t += 10) {
        host.game->ProcessNetMessages(t);
        result = second.Turn(t);
        std::this_thread::sleep_for(Ms(2));
    }
    ASSERT_EQ(result, JoinWait::REPLIED);
    EXPECT_EQ(second.reply.level, 4);
    EXPECT_EQ(second.reply.pointsToWin, 12);
    EXPECT_EQ(second.reply.gameType, -1);
}

}  // namespace
