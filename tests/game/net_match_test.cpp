// A real match joined to the network on loopback: this machine's match on the generated
// content and the recording device, the other machines bare network games whose match is a
// recording. Their messages reach the match through the per-frame pump of the match frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "engine/mesh_object.h"
#include "engine/scene_node.h"
#include "engine/texture.h"
#include "game/bot.h"
#include "game/collision_trace.h"
#include "game/gun.h"
#include "game/map.h"
#include "game/match_frame.h"
#include "game/name_tag_set.h"
#include "game/net_match.h"
#include "game/player.h"
#include "game/roster.h"
#include "game/splat_pool.h"
#include "lan_machines.h"
#include "match_fixture.h"
#include "support/byte_order.h"

namespace {

// This machine's match plays as `machine`'s player of the session.
void JoinMatch(MatchFixture& m, Machine& machine, bool host) {
    m.game->isNetworkGame = 1;
    m.game->netSession = &machine.session;
    m.game->localSessionPlayer = machine.player;
    m.game->isHost = host ? 1 : 0;
}

// A free-for-all on the first level hosted by `host`'s player, its round started.
bool StartHostMatch(MatchFixture& m, Machine& host) {
    if (!m.Start(0, GAMETYPE_FFA)) return false;
    JoinMatch(m, host, true);
    m.Frame();  // the round start: the host's info and its info request go out
    return true;
}

// Frames of the match while the bare machines pump, until `done` (bounded in real time:
// the messages travel through real sockets while the match's clock is stepped).
bool PlayUntil(MatchFixture& m, const std::vector<Machine*>& peers, const std::function<bool()>& done, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + Ms(ms);
    while (std::chrono::steady_clock::now() < end) {
        m.Frame(16);
        for (Machine* peer : peers) peer->game->ProcessNetMessages(PoolClock());
        if (done()) return true;
        std::this_thread::sleep_for(Ms(2));
    }
    return false;
}

// Real-time frames with nothing awaited: what is on its way arrives.
void Settle(MatchFixture& m, const std::vector<Machine*>& peers, int ms = 150) {
    PlayUntil(
        m, peers, [] { return false; }, ms);
}

// Whether the player's skin is one the match's player textures still hold.
bool SkinStillHeld(const Player* player) {
    if (!player || !player->mesh || !player->mesh->mesh || player->mesh->mesh->polygonCount == 0) return false;
    const Material* material = player->mesh->mesh->polygons[0].material;
    Texture** textures = player_textures.ToArray();
    bool held = false;
    for (Texture** t = textures; t && *t; ++t) held = held || (material && *t == material->texture);
    delete[] textures;
    return held;
}

Player* PlayerWithNetId(GameLocal* game, uint32_t id, int32_t* entry = nullptr) {
    for (int32_t i = 0; i < game->numPlayers; ++i)
        if (game->players[i] && game->players[i]->netId == id) {
            if (entry) *entry = i;
            return game->players[i];
        }
    return nullptr;
}

PlayerState StateAt(const Vector3& position) {
    PlayerState state;
    state.position = position;
    // As a player's own machine sends it: the root upright, the model turned to stand on it.
    Matrix4 root, mesh = LookAtMatrix({}, {0, 0, 200}, {0, -1, 0});
    for (int32_t i = 0; i < 16; ++i) {
        state.rootRotation[i] = root[i];
        state.meshRotation[i] = mesh[i];
    }
    return state;
}

bool NearlyAt(const Vector3& a, const Vector3& b) { return a.Minus(b).Length() < 0.01f; }

int32_t PelletsOf(const Player* player) {
    int32_t n = 0;
    for (const Pellet* pool : {red_pellets, blue_pellets})
        for (int32_t i = 0; i < PELLET_POOL_SIZE; ++i) n += pool[i].launchTime != 0 && pool[i].gun == player->gun;
    return n;
}

// The host's match on the first level with the puppet of lan[1]'s player in it, and an open
// direction from the host's player.
struct HostAndPuppet {
    Player* local = nullptr;
    Player* puppet = nullptr;
    Vector3 from, dir;
};
void StartWithAPuppet(MatchFixture& m, Lan& lan, HostAndPuppet& out) {
    ASSERT_TRUE(m.Start(0, GAMETYPE_FFA));
    JoinMatch(m, lan[0], true);
    out.local = m.LocalAlone();
    lan[1].game->StartRound(MakePlayerInfo(0, 1, "TARGET", false), PoolClock());
    ASSERT_TRUE(PlayUntil(m, {&lan[1]}, [&] { return m.game->numPlayers == 2; }));
    out.puppet = m.game->players[1];
    out.from = out.local->root->position;
    ASSERT_TRUE(OpenDirection(*m.game->map, out.from, out.dir));
}

TEST(NetMatch, AHostBuildsAPuppetForEachPeerAndMovesItByItsStates) {
    Lan lan(2);
    MatchFixture m;
    ASSERT_TRUE(StartHostMatch(m, lan[0]));
    ASSERT_EQ(m.game->numPlayers, 1);
    lan[1].game->StartRound(MakePlayerInfo(0, 3, "PEER-ONE", false), PoolClock());
    ASSERT_TRUE(PlayUntil(m, {&lan[1]}, [&] { return m.game->numPlayers == 2; }));
    lan[2].game->StartRound(MakePlayerInfo(0, 0, "PEER-TWO", false), PoolClock());
    ASSERT_TRUE(PlayUntil(m, {&lan[1], &lan[2]}, [&] { return m.game->numPlayers == 3; }));

    const char* names[3] = {nullptr, "PEER-ONE", "PEER-TWO"};
    const int32_t models[3] = {0, 3, 0};
    for (int32_t entry = 1; entry < 3; ++entry) {
        SCOPED_TRACE(entry);
        Player* puppet = m.game->players[entry];
        ASSERT_NE(puppet, nullptr);
        EXPECT_EQ(puppet->type, PLAYER_NETWORK);
        EXPECT_EQ(puppet->id, entry);
        EXPECT_EQ(puppet->netId, lan.Id(size_t(entry)));
        EXPECT_EQ(puppet->model, models[entry]);
        EXPECT_STREQ(GetSlotName(entry), names[entry]);
        EXPECT_TRUE(NetMatchOf(m.game.get())->net.infoReceived[entry]);
        ASSERT_NE(puppet->mesh, nullptr) << "the character model of the peer's choice";
        EXPECT_EQ(std::string(puppet->mesh->name.Get()), "NetPlayer" + std::to_string(entry));
        EXPECT_EQ(puppet->mesh->parent, puppet->root);
        EXPECT_EQ(puppet->root->parent, m.game->map->scene);
        ASSERT_NE(puppet->nameTag, nullptr);
        EXPECT_EQ(puppet->nameTag, m.game->nameTags->GetTag(entry));
        EXPECT_EQ(puppet->nameTag->parent, puppet->mesh);
        EXPECT_EQ(puppet->fireInterval, 5000u);
    }
    // The peer's info once more (its answer to the host's request) adds nobody.
    Settle(m, {&lan[1], &lan[2]});
    EXPECT_EQ(m.game->numPlayers, 3);

    // A state moves the puppet and sets what the match draws and replays it with.
    PlayerState state = StateAt({123, 45, 678});
    state.rootRotation[0] = state.rootRotation[10] = 0;
    state.rootRotation[2] = 1;
    state.rootRotation[8] = -1;
    state.wantedAnim = 8;
    state.pitch = 12.5f;
    state.clip = 17;
    state.frozen = 1;
    lan[1].match.local = state;
    Player* puppet = m.game->players[1];
    ASSERT_TRUE(PlayUntil(m, {&lan[1]}, [&] { return NearlyAt(puppet->root->position, {123, 45, 678}); }));
    EXPECT_EQ(puppet->wantedAnim, 8);
    EXPECT_EQ(puppet->pitch, 12.5f);
    EXPECT_EQ(puppet->clip, 17);
    EXPECT_EQ(puppet->frozen, 1);
    EXPECT_EQ(puppet->root->rotation.At(0, 2), 1.0f);
    EXPECT_EQ(puppet->root->rotation.At(2, 0), -1.0f);

    // The peer fires: its shot is replayed here from the puppet's gun, taking a round.
    ASSERT_EQ(PelletsOf(puppet), 0);
    Settle(m, {});  // the states on their way are taken first: each sets the clip again
    lan[1].game->SendFire();
    ASSERT_TRUE(PlayUntil(m, {}, [&] { return PelletsOf(puppet) == 1; }));
    EXPECT_EQ(puppet->clip, 16);
}

TEST(NetMatch, APeerLeavingTakesItsPlayerOutAndTheLaterOnesMoveDownWithTheirSlots) {
    Lan lan(2);
    MatchFixture m;
    ASSERT_TRUE(StartHostMatch(m, lan[0]));
    lan[1].game->StartRound(MakePlayerInfo(0, 1, "PEER-ONE", false), PoolClock());
    ASSERT_TRUE(PlayUntil(m, {&lan[1]}, [&] { return m.game->numPlayers == 2; }));
    lan[2].game->StartRound(MakePlayerInfo(0, 2, "PEER-TWO", false), PoolClock());
    ASSERT_TRUE(PlayUntil(m, {&lan[1], &lan[2]}, [&] { return m.game->numPlayers == 3; }));
    // The second peer's suicide is counted on its slot before and after the move.
    lan[2].game->SendSuicide();
    ASSERT_TRUE(PlayUntil(m, {&lan[1], &lan[2]}, [&] { return GetSlotAgainst(2) == 1; }));
    Player* second = m.game->players[2];
    // A shot of the first peer is still in flight (upward, over the arena) when it leaves.
    Player* leaver = m.game->players[1];
    PlayerState up = StateAt(m.game->players[0]->root->position.Plus({0, 100, 0}));
    up.pitch = -60;
    up.clip = 20;
    lan[1].match.local = up;
    ASSERT_TRUE(PlayUntil(m, {&lan[1], &lan[2]}, [&] { return leaver->pitch == -60.0f; }));
    Gun* leaverGun = leaver->gun;
    lan[1].game->SendFire();
    ASSERT_TRUE(PlayUntil(m, {&lan[2]}, [&] { return PelletsOf(leaver) == 1; }));
    ASSERT_TRUE(SkinStillHeld(m.game->players[0]) && SkinStillHeld(second));

    lan[1].session.Close();
    ASSERT_TRUE(PlayUntil(m, {&lan[2]}, [&] { return m.game->numPlayers == 2; }));
    // The skins are the match's, shared by everyone with the same character: the others keep
    // theirs, and the frames after draw them.
    EXPECT_TRUE(SkinStillHeld(m.game->players[0]));
    EXPECT_TRUE(SkinStillHeld(second));
    EXPECT_EQ(m.game->players[1], second);
    EXPECT_EQ(m.game->players[2], nullptr);
    EXPECT_EQ(second->id, 1) << "the moved player is counted on its new entry";
    EXPECT_STREQ(GetSlotName(1), "PEER-TWO");
    EXPECT_EQ(GetSlotAgainst(1), 1);
    EXPECT_STREQ(GetSlotName(2), "No name");
    EXPECT_EQ(GetSlotAgainst(2), 0);
    EXPECT_EQ(second->nameTag, m.game->nameTags->GetTag(1));
    EXPECT_EQ(second->nameTag->parent, second->mesh);
    EXPECT_EQ(m.game->nameTags->GetTag(2)->parent, nullptr);
    EXPECT_EQ(NetMatchOf(m.game.get())->net.infoReceived[2], 0);
    for (const Pellet* pool : {red_pellets, blue_pellets})
        for (int32_t i = 0; i < PELLET_POOL_SIZE; ++i)
            if (pool[i].launchTime) {
                EXPECT_NE(pool[i].gun, leaverGun) << "a pellet of the leaver flies on";
            }

    lan[2].game->SendSuicide();
    ASSERT_TRUE(PlayUntil(m, {&lan[2]}, [&] { return GetSlotAgainst(1) == 2; }));
    EXPECT_EQ(GetSlotAgainst(2), 0);
    Settle(m, {&lan[2]});
    EXPECT_EQ(m.game->numPlayers, 2);
}

TEST(NetMatch, ThePeersModelIsTakenOnlyWithinTheFourCharacters) {
    Lan lan(1);
    MatchFixture m;
    ASSERT_TRUE(StartHostMatch(m, lan[0]));
    for (int32_t model : {4, -1, 255}) {
        uint8_t info[PLAYER_INFO_SIZE];
        EncodePlayerInfo(MakePlayerInfo(lan.Id(1), 0, "BAD-MODEL", false), info);
        WriteLE32(info + 8, uint32_t(model));
        ASSERT_EQ(lan[1].session.Send(lan.Id(1), 0, platform::DPSEND_GUARANTEED, info, sizeof info), platform::DP_OK);
    }
    Settle(m, {}, 300);
    EXPECT_EQ(m.game->numPlayers, 1) << "no puppet past the model folders";
    lan[1].game->StartRound(MakePlayerInfo(0, 3, "GOOD-MODEL", false), PoolClock());
    ASSERT_TRUE(PlayUntil(m, {&lan[1]}, [&] { return m.game->numPlayers == 2; }));
    EXPECT_EQ(m.game->players[1]->model, 3);
}

TEST(NetMatch, TheHostDecidesAHitOnAPuppetAndSendsItWithTheShooterAndARespawnPoint) {
    Lan lan(1);
    MatchFixture m;
    HostAndPuppet match;
    ASSERT_NO_FATAL_FAILURE(StartWithAPuppet(m, lan, match));
    Player *local = match.local, *puppet = match.puppet;
    const Vector3 from = match.from, dir = match.dir;

    // The peer stands 150 units in front of the host's player, in the open.
    Vector3 to = from.Plus(dir.Scaled(150));
    lan[1].match.local = StateAt({to.x, from.y, to.z});
    ASSERT_TRUE(PlayUntil(m, {&lan[1]}, [&] { return NearlyAt(puppet->root->position, {to.x, from.y, to.z}); }));
    lan[1].Drain();
    lan[1].match = Recorder();
    lan[1].match.local = StateAt({to.x, from.y, to.z});  // it stays there
    Player::FacePoint(local->root, puppet->root->position);
    local->pitch = 8 + std::atan(14.0f / 150) * 180 / 3.14159265f;

    MatchFixture::Key(SDL_SCANCODE_SPACE, true);
    m.Frame();
    MatchFixture::Key(SDL_SCANCODE_SPACE, false);
    ASSERT_TRUE(PlayUntil(m, {&lan[1]}, [&] { return !lan[1].match.hitOut.empty() && !lan[1].match.fired.empty(); }));
    EXPECT_EQ(GetSlotScore(0), 1);
    EXPECT_EQ(GetSlotAgainst(1), 1);
    // On the peer: its own player is hit out at one of the level's free-for-all points, the
    // shooter scores.
    ASSERT_EQ(lan[1].match.hitOut.size(), 1u);
    EXPECT_EQ(lan[1].match.hitOut[0].first, 0);
    bool spawnPoint = false;
    for (const Vector3& p : m.game->map->ffaSpawnPoints)
        spawnPoint = spawnPoint || NearlyAt(p, lan[1].match.hitOut[0].second);
    EXPECT_TRUE(spawnPoint);
    EXPECT_EQ(lan[1].match.counted, (std::vector<std::pair<int32_t, bool>>{{0, false}, {1, true}}));
    EXPECT_EQ(lan[1].match.fired.size(), 1u) << "the shot itself went out too";
}

TEST(NetMatch, TheHostsPelletsIntoAPuppetsDrawnBodyCountFromEverySide) {
    Lan lan(1);
    MatchFixture m;
    HostAndPuppet match;
    ASSERT_NO_FATAL_FAILURE(StartWithAPuppet(m, lan, match));
    Player *local = match.local, *puppet = match.puppet;
    const Vector3 from = match.from, dir = match.dir;
    const Vector3 to = from.Plus(dir.Scaled(150));

    // The peer stands 150 units in front of the host's player, turned by its own states so
    // that the host sees its front, back or a side; the host aims at the middle of the body
    // it draws, at the chest and at the hips.
    const float toHost = std::atan2(-dir.z, -dir.x);
    int32_t hits = 0;
    for (float turn : {0.0f, 180.0f, 90.0f, -90.0f})
        for (float height : {0.72f, 0.5f}) {
            SCOPED_TRACE(::testing::Message() << "turned " << turn << " degrees, at " << height << " of the body");
            SceneNode heading;
            heading.position = to;
            const float a = toHost + turn * 3.14159265f / 180;
            Player::FacePoint(&heading, to.Plus({std::cos(a), 0, std::sin(a)}));
            PlayerState state = StateAt({to.x, from.y, to.z});
            for (int32_t i = 0; i < 16; ++i) state.rootRotation[i] = heading.rotation[i];
            lan[1].match.local = state;
            // The peer's states place it again, and the countdown of its last hit-out runs out.
            ASSERT_TRUE(PlayUntil(
                m, {&lan[1]},
                [&] {
                    return !puppet->respawning && NearlyAt(puppet->root->position, {to.x, from.y, to.z}) &&
                           puppet->root->rotation.Row(0).Minus(heading.rotation.Row(0)).Length() < 1e-4f;
                },
                20000));
            m.Frames(2);
            BodyPoint aim;
            ASSERT_TRUE(DrawnBodyPoint(*puppet, local->root->position, height, aim));
            AimPelletAt(*local, aim.point);
            MatchFixture::Key(SDL_SCANCODE_SPACE, true);
            m.Frame();
            MatchFixture::Key(SDL_SCANCODE_SPACE, false);
            m.Frames(20);
            EXPECT_EQ(GetSlotScore(0), ++hits) << "aimed at height " << aim.point.y << " (the body " << aim.low
                                               << " to " << aim.high << "), " << aim.across << " across";
            hits = GetSlotScore(0);
        }
}

TEST(NetMatch, NoHitCountsOnAPlayerWhileItsOwnMachineCountsDownItsHitOut) {
    // The host's match, the victim's machine and a third that looks on.
    Lan lan(2);
    MatchFixture m;
    ASSERT_TRUE(m.Start(0, GAMETYPE_FFA));
    JoinMatch(m, lan[0], true);
    Player* local = m.LocalAlone();
    Machine &victim = lan[1], &onlooker = lan[2];
    victim.game->StartRound(MakePlayerInfo(0, 1, "TARGET", false), PoolClock());
    onlooker.game->StartRound(MakePlayerInfo(0, 1, "ONLOOKER", false), PoolClock());
    ASSERT_TRUE(PlayUntil(m, {&victim, &onlooker}, [&] { return m.game->numPlayers == 3; }));
    int32_t entry = -1;
    Player* puppet = PlayerWithNetId(m.game.get(), lan.Id(1), &entry);
    ASSERT_NE(puppet, nullptr);

    // The victim stands 150 units in front of the host's player (its respawn point is taken
    // to be there too, so that it stays in the line of fire), the onlooker behind it.
    Vector3 from = local->root->position, dir;
    ASSERT_TRUE(OpenDirection(*m.game->map, from, dir));
    const Vector3 to = from.Plus(dir.Scaled(150)), behind = from.Minus(dir.Scaled(150));
    victim.match.local = StateAt({to.x, from.y, to.z});
    onlooker.match.local = StateAt({behind.x, from.y, behind.z});
    ASSERT_TRUE(PlayUntil(m, {&victim, &onlooker}, [&] {
        return NearlyAt(puppet->root->position, {to.x, from.y, to.z});
    }));
    Settle(m, {&victim, &onlooker});
    for (Machine* machine : {&victim, &onlooker}) machine->match.counted.clear();
    Player::FacePoint(local->root, puppet->root->position);
    local->pitch = 8 + std::atan(14.0f / 150) * 180 / 3.14159265f;

    // The host fires on and on. The victim's machine, slower than the host's, pumps every
    // third of its frames; from the hit it says it respawns for as long as its own countdown
    // runs (4 to -3, a step a second), and the host stops firing just before that ends.
    const uint32_t countdown = 7000;
    uint32_t hitAt = 0;
    MatchFixture::Key(SDL_SCANCODE_SPACE, true);
    auto end = std::chrono::steady_clock::now() + Ms(60000);
    for (int32_t frame = 0; std::chrono::steady_clock::now() < end; ++frame) {
        if (hitAt && PoolClock() - hitAt >= countdown - 300) break;
        m.Frame(16);
        if (frame % 3 == 0) victim.game->ProcessNetMessages(PoolClock());
        onlooker.game->ProcessNetMessages(PoolClock());
        if (!hitAt && !victim.match.hitOut.empty()) hitAt = PoolClock();
        victim.match.local.respawning = hitAt && PoolClock() - hitAt < countdown ? 1 : 0;
        std::this_thread::sleep_for(Ms(1));
    }
    MatchFixture::Key(SDL_SCANCODE_SPACE, false);
    ASSERT_NE(hitAt, 0u) << "the first shots hit the victim";
    Settle(m, {&victim, &onlooker}, 300);

    EXPECT_EQ(GetSlotScore(0), 1) << "one hit only, on the host's board";
    EXPECT_EQ(GetSlotAgainst(entry), 1);
    EXPECT_EQ(victim.match.hitOut.size(), 1u) << "the victim's machine was told of one hit";
    EXPECT_EQ(victim.match.counted.size(), 2u);
    EXPECT_EQ(std::count(victim.match.counted.begin(), victim.match.counted.end(), std::pair<int32_t, bool>{0, false}),
              1);
    EXPECT_EQ(onlooker.match.counted.size(), 2u) << "the onlooker counted one hit too";
}

// The victim's own machine as the game's match hooks make it: from the hit it hears of, its
// states say it respawns for as long as its countdown runs (4 to -3, a step a second).
struct CountingDownVictim : Recorder {
    static constexpr uint32_t COUNTDOWN_MS = 7000;
    uint32_t heardAt = 0;
    void HitOut(int32_t entry, const Vector3& point) override {
        Recorder::HitOut(entry, point);
        if (entry == 0 && !heardAt) heardAt = PoolClock();
    }
    PlayerState LocalState() override {
        PlayerState state = local;
        state.respawning = heardAt && PoolClock() - heardAt < COUNTDOWN_MS ? 1 : 0;
        return state;
    }
};

// The victim's machine keeps up with the host's frames but stalls twice: as it is hit (for
// a second and a half, so that its states from before the hit are the last the host hears
// and the hit reaches it late), and just before the host's countdown of its hit-out ends
// (for a second, so that no state of its own countdown comes in as the host's ends). The
// host fires on and on into where it stands, and where the host's countdown places it.
TEST(NetMatch, NoHitCountsOnAPlayerWhoseMachineStallsAsItIsHitAndAsTheHostsCountdownEnds) {
    Lan lan(1);
    MatchFixture m;
    ASSERT_TRUE(m.Start(0, GAMETYPE_FFA));
    JoinMatch(m, lan[0], true);
    Player* local = m.LocalAlone();
    Machine& victim = lan[1];
    CountingDownVictim own;
    victim.game = std::make_unique<NetGame>(&victim.session, &own, victim.player.id, false);
    victim.game->StartRound(MakePlayerInfo(0, 1, "TARGET", false), PoolClock());
    ASSERT_TRUE(PlayUntil(m, {&victim}, [&] { return m.game->numPlayers == 2; }));
    Player* puppet = PlayerWithNetId(m.game.get(), lan.Id(1));
    ASSERT_NE(puppet, nullptr);

    // The victim stands 150 units in front of the host's player, and every free-for-all point
    // is there, so that the host's own placing at the end of its countdown keeps it in the
    // line of fire.
    const Vector3 from = local->root->position;
    Vector3 dir;
    ASSERT_TRUE(OpenDirection(*m.game->map, from, dir));
    const Vector3 to = from.Plus(dir.Scaled(150)), standing = {to.x, from.y, to.z};
    for (Vector3& point : m.game->map->ffaSpawnPoints) point = {to.x, from.y - HalfHeight(local), to.z};
    own.local = StateAt(standing);
    ASSERT_TRUE(PlayUntil(m, {&victim}, [&] { return NearlyAt(puppet->root->position, standing); }));
    Settle(m, {&victim});
    own.counted.clear();
    Player::FacePoint(local->root, puppet->root->position);
    local->pitch = 8 + std::atan(14.0f / 150) * 180 / 3.14159265f;

    uint32_t hitAt = 0;
    int32_t countdownEndsAt = -1;
    bool countingDown = false;
    MatchFixture::Key(SDL_SCANCODE_SPACE, true);
    const auto end = std::chrono::steady_clock::now() + Ms(60000);
    while (std::chrono::steady_clock::now() < end) {
        // The host stops firing before the victim's own countdown ends.
        if (own.heardAt && PoolClock() - own.heardAt >= CountingDownVictim::COUNTDOWN_MS - 300) break;
        m.Frame(16);
        if (!hitAt && GetSlotScore(0) > 0) hitAt = PoolClock();
        countingDown = countingDown || (hitAt && puppet->countdownStep > 0);
        if (countdownEndsAt < 0 && countingDown && puppet->countdownStep <= 0)
            countdownEndsAt = int32_t(PoolClock() - hitAt);
        const uint32_t since = hitAt ? PoolClock() - hitAt : 0;
        const bool stalled = hitAt && (since < 1500 || (since >= 3700 && since < 5000));
        if (!stalled) victim.game->ProcessNetMessages(PoolClock());
        // On a loaded machine the hit may take longer than the stall to travel: the host's
        // time waits for it (its frames still run), so that the victim's machine counts down
        // before the host's countdown ends, as it does whenever the hit comes within 4 s.
        for (auto wait = std::chrono::steady_clock::now() + Ms(30000);
             hitAt && !stalled && !own.heardAt && std::chrono::steady_clock::now() < wait;) {
            m.Frame(0);
            victim.game->ProcessNetMessages(PoolClock());
            std::this_thread::sleep_for(Ms(1));
        }
        std::this_thread::sleep_for(Ms(1));
    }
    MatchFixture::Key(SDL_SCANCODE_SPACE, false);
    ASSERT_NE(hitAt, 0u) << "the first shots hit the victim";
    ASSERT_NE(own.heardAt, 0u) << "the victim's machine heard of the hit";
    // The host's countdown ended within the second stall.
    EXPECT_GT(countdownEndsAt, 3700);
    EXPECT_LT(countdownEndsAt, 5000);
    Settle(m, {&victim}, 300);

    EXPECT_EQ(GetSlotScore(0), 1) << "one hit only, on the host's board";
    EXPECT_EQ(own.hitOut.size(), 1u) << "the victim's machine was told of one hit";
    EXPECT_EQ(std::count(own.counted.begin(), own.counted.end(), std::pair<int32_t, bool>{0, false}), 1);
}

TEST(NetMatch, AClientWaitsForItsSpawnPointIsHitOutBySuicidesAndEndsWhenTheHostLeaves) {
    Lan lan(1);
    MatchFixture m;
    ASSERT_TRUE(m.Start(0, GAMETYPE_FFA));
    JoinMatch(m, lan[1], false);
    Machine& host = lan[0];
    host.game->StartRound(MakePlayerInfo(0, 0, "HOST-BOX", true), PoolClock());

    m.Frame();  // the round start
    Player* local = m.game->players[0];
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local->model == 0 || local->model == 1) << "male1 or male2 in a network match";
    EXPECT_EQ(m.game->waitingForServer, 1);
    EXPECT_STREQ(hud_centre_text, "WAITING FOR SERVER");
    EXPECT_EQ(local->frozen, 1);
    m.Frame();
    EXPECT_STREQ(hud_centre_text, "WAITING FOR SERVER") << "until the host answers";

    // The host's pump answers the spawn and info requests.
    ASSERT_TRUE(PlayUntil(m, {&host}, [&] { return !m.game->waitingForServer; }));
    EXPECT_NEAR(local->root->position.x, 10, 0.01f);
    EXPECT_NEAR(local->root->position.z, 20, 0.01f);
    EXPECT_NEAR(local->root->position.y, 1.5f * HalfHeight(local), 0.01f) << "raised by 0.75 of the model";
    EXPECT_EQ(local->respawning, 1) << "with the countdown";
    ASSERT_TRUE(PlayUntil(m, {&host}, [&] { return m.game->numPlayers == 2; }));
    EXPECT_STREQ(hud_centre_text, "");
    int32_t hostEntry = -1;
    ASSERT_NE(PlayerWithNetId(m.game.get(), lan.Id(0), &hostEntry), nullptr);
    EXPECT_STREQ(GetSlotName(hostEntry), "HOST-BOX");
    EXPECT_EQ(host.match.spawned.size(), 0u);

    // F5 twice: the local player gives itself up, asks the host for a point and waits again.
    for (int press = 0; press < 2; ++press) {
        MatchFixture::Key(SDL_SCANCODE_F5, true);
        m.Frame();
        MatchFixture::Key(SDL_SCANCODE_F5, false);
        m.Frame();
    }
    EXPECT_EQ(GetSlotAgainst(0), 1);
    EXPECT_EQ(m.game->waitingForServer, 1);
    EXPECT_STREQ(hud_centre_text, "WAITING FOR SERVER");
    host.match = Recorder();
    ASSERT_TRUE(PlayUntil(m, {&host}, [&] { return !m.game->waitingForServer && !host.match.counted.empty(); }));
    // On the host the suicide counts against the client's entry.
    EXPECT_EQ(host.match.counted, (std::vector<std::pair<int32_t, bool>>{{1, false}}));
    EXPECT_EQ(GetSlotAgainst(0), 1) << "counted once here";

    // The host's hit on this machine's player: placed at the host's point, "HIT OUT!".
    host.game->SendHit(lan.Id(1), lan.Id(0), {30, 0, 40});
    ASSERT_TRUE(PlayUntil(m, {}, [&] { return GetSlotAgainst(0) == 2; }));
    EXPECT_STREQ(hud_centre_text, "HIT OUT!");
    EXPECT_EQ(hud_countdown, 4);
    EXPECT_NEAR(local->root->position.x, 30, 0.01f);
    EXPECT_NEAR(local->root->position.z, 40, 0.01f);
    EXPECT_EQ(local->hitOut, 1) << "the match frame's hit-out handling follows";
    EXPECT_EQ(GetSlotScore(hostEntry), 1);
    m.Frame();
    EXPECT_EQ(local->hitOut, 0);

    // A hit that names nobody of the match changes nothing.
    host.game->SendHit(12345, 54321, {0, 0, 0});
    Settle(m, {});
    EXPECT_EQ(GetSlotAgainst(0), 2);

    // The host leaves: the client's match ends.
    quit_match = 0;
    host.session.Close();
    ASSERT_TRUE(PlayUntil(m, {}, [&] { return quit_match == 1; }));
}

TEST(NetMatch, TheHostAnswersAJoiningMachineWithItsMatch) {
    Lan lan(1);
    MatchFixture m;
    ASSERT_TRUE(m.Start(3, GAMETYPE_FFA));
    m.game->pointsToWin = 12;
    JoinMatch(m, lan[0], true);
    m.Frame();
    JoinWait wait(&lan[1].session, lan.Id(1), PoolClock());
    JoinWait::Result result = JoinWait::WAITING;
    auto end = std::chrono::steady_clock::now() + Ms(5000);
    while (result == JoinWait::WAITING && std::chrono::steady_clock::now() < end) {
        m.Frame(16);
        result = wait.Turn(PoolClock());
        std::this_thread::sleep_for(Ms(2));
    }
    ASSERT_EQ(result, JoinWait::REPLIED);
    EXPECT_EQ(wait.reply.level, 3);
    EXPECT_EQ(wait.reply.pointsToWin, 12);
    EXPECT_EQ(wait.reply.gameType, GAMETYPE_FFA);
}

TEST(NetMatch, TheHostsSpawnPointIsTheOneFarthestFromEverybody) {
    MatchFixture m;
    ASSERT_TRUE(m.Start(0, GAMETYPE_FFA));
    Player* local = m.LocalAlone();
    Map& map = *m.game->map;
    for (int32_t i = 0; i < 8; ++i) map.ffaSpawnPoints[i] = {float(i) * 100, 0, 0};
    PlaceAt(local, 0, 0, 0);
    EXPECT_TRUE(NearlyAt(ChooseNetSpawnPoint(m.game.get()), {700, 0, 0})) << "alone: the far end";
    ASSERT_TRUE(AddBot(m.game.get(), TEAM_RED, ROLE_NONE));
    PlaceAt(m.game->players[1], 700, 0, 0);
    // 300 and 400 are both 300 from the nearest player: the earlier one, as a later point
    // must be strictly farther.
    EXPECT_TRUE(NearlyAt(ChooseNetSpawnPoint(m.game.get()), {300, 0, 0}));
    m.game->gameType = GAMETYPE_CTF;
    EXPECT_TRUE(NearlyAt(ChooseNetSpawnPoint(m.game.get()), {0, 0, 0})) << "outside free-for-all";
}

}  // namespace
