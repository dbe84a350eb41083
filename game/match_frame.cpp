/*
 * Runs a match as one loop that empties the message queue and then steps and draws a frame. A
 * frame starts a round when restartRound asks for it, moves pellets, updates players with their
 * hit-outs and respawn countdowns, takes in network messages, draws, and tests for the end. Steps
 * talk through flags on GameLocal and Player: one step sets restartRound, hitOut, respawning or
 * gameOver, and a later step or the next frame acts on it. The head-up texts and quit_match are
 * globals that outlive a match, and ResetMatchFrameState clears them.
 */
#include "game/match_frame.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/camera_node.h"
#include "engine/mesh_object.h"
#include "engine/render_device.h"
#include "engine/sky.h"
#include "engine/texture.h"
#include "frontend/match_settings.h"
#include "frontend/sound_bank.h"
#include "game/bot.h"
#include "game/collision_trace.h"
#include "game/first_person_gun.h"
#include "game/flag.h"
#include "game/game_local.h"
#include "game/gun.h"
#include "game/hud.h"
#include "game/log.h"
#include "game/map.h"
#include "game/match_clock.h"
#include "game/name_tag_set.h"
#include "game/player.h"
#include "game/player_update.h"
#include "game/roster.h"
#include "game/splat_pool.h"
#include "game/ticker.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "support/image.h"

int32_t quit_match = 0;
char hud_centre_text[HUD_TEXT_SIZE];
// While this is -1, each running frame rewrites the centre line itself. Any other value holds the
// text given to SetCentreText until the count has fallen to -1.
int32_t hud_countdown = -1;
uint32_t hud_countdown_tick = 0;
char hud_second_text[HUD_TEXT_SIZE];
char end_text[END_TEXT_SIZE];
uint8_t suicide_armed = 0;
uint32_t suicide_armed_at = 0;
uint8_t suicide_key_latch = 0;

namespace {

constexpr uint8_t SCAN_ESC = 0x01;
constexpr uint8_t SCAN_F12 = 0x58;

struct BotLine {
    int32_t team, role;
};

// Each table lists seven bots, which with the local player in slot 0 makes MAX_PLAYERS. The team
// modes give team 1 three bots and team 2 four; free-for-all puts all seven on team 1 without a
// role.
const BotLine BOTS_FFA[7] = {{1, ROLE_NONE}, {1, ROLE_NONE}, {1, ROLE_NONE}, {1, ROLE_NONE},
                             {1, ROLE_NONE}, {1, ROLE_NONE}, {1, ROLE_NONE}};
const BotLine BOTS_CTF[7] = {{1, ROLE_ATTACKER}, {1, ROLE_DEFENDER}, {1, ROLE_DEFENDER}, {2, ROLE_ATTACKER},
                             {2, ROLE_ATTACKER}, {2, ROLE_DEFENDER}, {2, ROLE_DEFENDER}};
const BotLine BOTS_ASSASSIN[7] = {{1, ROLE_ASSASSIN},  {1, ROLE_ASSASSIN},  {1, ROLE_ASSASSIN}, {2, ROLE_BODYGUARD},
                                  {2, ROLE_BODYGUARD}, {2, ROLE_PRESIDENT}, {2, ROLE_BODYGUARD}};
const BotLine BOTS_ATTACK_DEFEND[7] = {{1, ROLE_ATTACKER}, {1, ROLE_ATTACKER}, {1, ROLE_ATTACKER}, {2, ROLE_DEFENDER},
                                       {2, ROLE_DEFENDER}, {2, ROLE_DEFENDER}, {2, ROLE_DEFENDER}};

// Cuts text that is too long, always ends it with a zero, and turns null into an empty string. The
// "%s" keeps a percent sign in a player's name from being read as a format.
void SetText(char* buffer, size_t size, const char* text) { std::snprintf(buffer, size, "%s", text ? text : ""); }

void SetHidden(SceneNode* node, bool hidden) {
    if (!node) return;
    if (hidden)
        node->flags |= NODEFLAG_HIDDEN;
    else
        node->flags &= ~uint32_t(NODEFLAG_HIDDEN);
}

void StartRound(GameLocal* game) {
    // Has to run before the rest, because slot 0 is read right after it as the local player.
    SetupRoundPlayers(game);
    Player* local = game->players[0];
    if (local->nameTag) local->nameTag->Detach();
    local->lastUpdate = PoolClock();
    if (!game->isNetworkGame) {
        const BotLine* bots = game->gameType == GAMETYPE_CTF             ? BOTS_CTF
                              : game->gameType == GAMETYPE_ASSASSIN      ? BOTS_ASSASSIN
                              : game->gameType == GAMETYPE_ATTACK_DEFEND ? BOTS_ATTACK_DEFEND
                                                                         : BOTS_FFA;
        for (int32_t i = 0; i < 7; ++i) AddBot(game, bots[i].team, bots[i].role);
    }
    if (RenderDevice* device = MatchDevice(game)) {
        player_textures.UploadAll(device);
        // Called every round, but NameTagSet does the upload only the first time.
        game->nameTags->RegisterTexture(device);
    }
    PrepareMatchDrawing(game);
    // Cleared at the end so that one request starts one round.
    game->restartRound = 0;
}

void StepPellets(GameLocal* game) {
    // Players are colliders only while the pellets move; the matching clear below must stay after
    // the loop.
    SetPlayerColliders(game);
    for (int32_t i = 0; i < PELLET_POOL_SIZE; ++i)
        for (Pellet* pool : {red_pellets, blue_pellets}) {
            Pellet* p = &pool[i];
            // A launchTime of zero marks a free pool slot.
            if (!p->launchTime) continue;
            StepPellet(game, p);
            // launchTime is read again because the step may have ended the pellet's flight; a slot
            // that is already free is not freed twice.
            if (p->launchTime && PoolClock() - p->launchTime > PELLET_LIFETIME_MS) FreePellet(p);
        }
    ClearPlayerColliders(game);
    ExpireSplats(red_splats);
    ExpireSplats(blue_splats);
}

// Called for each player whose hitOut is set. In Attack-Defend the local player respawns with
// false and the bots and network players with true; in Assassin both get true, except that a
// president who is not the local player is not respawned here. Only the local player's hit-out
// puts up the centre text.
void HandleHitOut(GameLocal* game, Player* p) {
    bool local = p->type == PLAYER_LOCAL;
    if (game->gameType == GAMETYPE_ATTACK_DEFEND || game->gameType == GAMETYPE_ASSASSIN) {
        if (local) {
            RespawnPlayer(p, game->gameType == GAMETYPE_ASSASSIN);
            SetCentreText("HIT OUT!", 4);
        } else if (!(game->gameType == GAMETYPE_ASSASSIN && p->role == ROLE_PRESIDENT)) {
            RespawnPlayer(p, true);
        }
    } else {
        // Cleared before the respawn, so that the next frame does not handle the same hit again.
        p->hitOut = 0;
        RespawnPlayer(p, true);
        if (local) SetCentreText("HIT OUT!", 4);
    }
}

// Runs once a frame while respawning is set and lowers countdownStep about once a second. The
// local player gets digits and voices and is freed at step 0; others are hidden during the count
// and respawned at step 0.
void StepCountdown(Player* p) {
    uint32_t now = PoolClock();
    // The stamp moves to now, not on by 1000, so a frame of three seconds costs one step and not
    // three. Clearing the voice flag lets the new step speak once.
    if (now - p->countdownStart > 1000) {
        p->countdownStep -= 1;
        p->countdownVoicePlayed = 0;
        p->countdownStart = now;
    }
    if (p->type == PLAYER_LOCAL) {
        int32_t step = p->countdownStep;
        if (step >= 1 && step <= 3) {
            if (!p->countdownVoicePlayed) {
                // Variations count from 0, so step 3 plays variation 2 and step 1 plays variation
                // 0.
                if (EffectsBank* bank = GetEffectSounds()) bank->PlayVariation(EFFECT_COUNTDOWN, step - 1, false, 1.0f);
                p->countdownVoicePlayed = 1;
            }
            const char digit[2] = {char('0' + step), 0};
            SetText(hud_second_text, sizeof hud_second_text, digit);
        } else if (step == 0) {
            hud_second_text[0] = 0;
            SetHidden(p->mesh, false);
            p->frozen = 0;
        } else if (step == -3) {
            // From step 0 the local player can move, yet counts as respawning for three more
            // steps. Clearing the flag here stops the calls to this function.
            p->respawning = 0;
        }
        return;
    }
    if (p->countdownStep > 0) {
        // While this is set UpdateGameFrame skips UpdatePlayer, so the player is not updated until
        // step 0.
        p->countdownRunning = 1;
        SetHidden(p->mesh, true);
        SetHidden(p->nameTag, true);
    } else if (p->countdownStep == 0) {
        p->frozen = 0;
        p->countdownRunning = 0;
        RespawnPlayer(p, false);
        // A network player still respawns while its own machine counts down (from the hit
        // on, which came to it later, for three steps more).
        if (p->type == PLAYER_NETWORK) p->respawning = p->peerRespawning;
        SetHidden(p->mesh, false);
        SetHidden(p->nameTag, false);
    } else {
        // The countdown ended: the tag blinks for a while. Only network players come here, whose
        // respawning comes from their peer's state; a bot's ends at step 0 (RespawnPlayer).
        if (now - p->blinkTime > 150) {
            if (p->nameTag) p->nameTag->flags ^= NODEFLAG_HIDDEN;
            p->blinkTime = now;
        }
        // The blinking may have left the tag hidden, so it is shown outright. The test is <= and
        // not ==, because the step keeps falling for as long as the peer still reports a respawn.
        if (p->countdownStep <= -4) {
            SetHidden(p->mesh, false);
            SetHidden(p->nameTag, false);
            // Not before its own machine says the respawn is over.
            p->respawning = p->type == PLAYER_NETWORK ? p->peerRespawning : 0;
        }
    }
}

// Setting gameOver stops player updates and further end tests; DrawEndTexts takes over from the
// next frame. The text is copied to end_text first, and the ticker line is made from that copy.
void EndMatch(GameLocal* game, const char* text) {
    SetText(end_text, sizeof end_text, text);
    game->gameOver = 1;
    PushTickerMessage(game->MatchTime(), 0, "%s", end_text);
    SetScoreboardX(90);
    SetScoreboardY(80);
    SetScoreboardScale(1.3f);
}

void DecideEnd(GameLocal* game) {
    if (game->timeUp == 1) EndMatch(game, "Times Up!");
    if (game->gameType == GAMETYPE_FFA) {
        // A negative slot means there is no best player, and then nobody can win on points.
        int32_t best = GetBestSlot();
        if (best >= 0 && GetSlotScore(best) >= game->pointsToWin) EndMatch(game, PlayerWin(GetSlotName(best)));
    } else {
        int32_t winner = -1;
        if (game->redScore >= game->pointsToWin) winner = 0;
        // Tested after red, so blue is named if both teams stand at the target in the same frame.
        if (game->blueScore >= game->pointsToWin) winner = 1;
        if (winner >= 0) EndMatch(game, TeamWin(winner));
    }
}

// Polled every frame: once a sound has run out, another variation is drawn and started. The volume
// is read at each start.
void KeepSounds() {
    if (GameMusicBank* music = GetGameMusic(); music && !music->IsPlaying(0)) {
        music->PickRandom(0);
        music->Play(0, false, GetMusicVolume());
    }
    if (EffectsBank* bank = GetEffectSounds(); bank && !bank->IsPlaying(EFFECT_AMBIENCE)) {
        bank->PickRandom(EFFECT_AMBIENCE);
        bank->Play(EFFECT_AMBIENCE, false, GetSoundVolume());
    }
}

}  // namespace

void PrepareMatchDrawing(GameLocal* game) {
    RenderDevice* device = MatchDevice(game);
    if (!device) return;
    if (game->map && game->map->scene) {
        game->map->scene->Update();
        // Pellets and splats join the level's scene only while they fly or lie: one of each
        // team's pool stands for them all, as they share their team's mesh.
        MeshObject* const pooled[] = {red_pellets[0].model, blue_pellets[0].model, red_splats[0].model,
                                      blue_splats[0].model};
        PrepareSceneDrawing(device, game->map->scene, pooled);
        // A bot that faces a point above or below it shears its heading (FacePoint keeps the
        // upward axis upright), and its model and a flag it carries are drawn so sheared.
        std::vector<MeshObject*> turning;
        for (int32_t i = 0; i < game->numPlayers; ++i)
            if (game->players[i] && game->players[i]->mesh) turning.push_back(game->players[i]->mesh);
        for (Flag* flag : {game->redFlag, game->blueFlag})
            if (flag && flag->model) turning.push_back(flag->model);
        SceneNode facingUp;
        // From the origin this target lies as high as it is far away, a 45 degree upward look,
        // which gives the sheared rotation wanted here.
        Player::FacePoint(&facingUp, {1, 1, 0});
        PrepareObjectDrawing(device, game->map->scene, turning, facingUp.rotation);
    }
    if (game->gun && game->gun->scene) {
        game->gun->scene->Update();
        PrepareSceneDrawing(device, game->gun->scene);
    }
    if (game->skyArena != 2) PrepareSkyDrawing(device);
}

// The count does not restart hud_countdown_tick, so its first step may be due at once. A count of
// 4 needs five steps to reach -1 and so stays up for roughly four to five seconds.
void SetCentreText(const char* text, int32_t countdown) {
    SetText(hud_centre_text, sizeof hud_centre_text, text);
    hud_countdown = countdown;
}

void ResetMatchFrameState() {
    quit_match = 0;
    hud_centre_text[0] = 0;
    hud_second_text[0] = 0;
    end_text[0] = 0;
    // With 0 the blank line would be held for one more step; -1 lets the first frame write its own
    // text.
    hud_countdown = -1;
    hud_countdown_tick = 0;
    suicide_armed = 0;
    suicide_armed_at = 0;
    suicide_key_latch = 0;
}

void UpdateGameFrame(GameLocal* game) {
    // Nothing moves the level's nodes during a frame.
    CollisionFrame still;
    RenderDevice* device = MatchDevice(game);
    if (game->running) {
        if (game->restartRound) StartRound(game);
        Player* local = game->players[0];
        // Moves the local player's stamp up to now, so that his next update does not reach back
        // before the restart. The flag itself stays set until the clock is restarted further down.
        if (game->clockRestart && local) local->lastUpdate = PoolClock();
        uint32_t now = PoolClock();
        if (hud_countdown == -1) {
            const char* text = game->waitingForServer       ? "WAITING FOR SERVER"
                               : local && local->outOfRound ? "OBSERVER"
                                                            : "";
            SetText(hud_centre_text, sizeof hud_centre_text, text);
        } else if (now - hud_countdown_tick > 1000) {
            hud_countdown_tick = now;
            hud_countdown -= 1;
        }
        StepPellets(game);
        // After the end, players stand still while pellets, network, drawing and sounds go on.
        if (!game->gameOver)
            for (int32_t i = 0; i < game->numPlayers; ++i) {
                Player* p = game->players[i];
                if (!p) continue;
                if (game->log) game->log->Printf("Player is type: %d", p->type);
                if (!p->countdownRunning) UpdatePlayer(p);
                // The order matters: a hit marked by the pellets or the update is handled in this
                // frame, and a respawn that it starts begins its countdown at once.
                if (p->hitOut) HandleHitOut(game, p);
                if (p->respawning) StepCountdown(p);
            }
        if (game->isNetworkGame) ProcessNetMessages(game);
        if (device && game->camera) {
            if (game->skyArena != 2) RenderSky(device, game->camera, float(PoolClock()) * 0.01f);
            game->map->Render(device, game->camera);
        }
        if (game->gameType != GAMETYPE_FFA) {
            // Copied before the end test, so the board already shows the winning score when the
            // match ends.
            SetTeamScore(0, game->redScore);
            SetTeamScore(1, game->blueScore);
        }
        if (game->gameOver)
            DrawEndTexts(game);
        else
            DecideEnd(game);
        KeepSounds();
        if (game->gun) game->gun->Animate(game, 0);
        if (game->cameraMode == 0) DrawFirstPersonLayer(game);
        DrawAmmoBox(game);
        if (game->clockRestart) {
            // Set just before the status is drawn, so that the first status after a restart
            // already counts from the new start.
            game->clockStart = PoolClock();
            game->clockRestart = 0;
            if (game->gameType == GAMETYPE_ATTACK_DEFEND) game->defendStart = game->clockStart;
        }
        DrawMatchStatus(game);
    }
    DrawCentreTexts(game);
}

bool RunMainLoop(GameLocal* game) {
    quit_match = 0;
    if (game->log) game->log->Printf("Entering Main Loop");
    for (;;) {
        // Told to end by a signal: the match ends as on WM_QUIT, and the program after it.
        if (platform::QuitSignalled()) return false;
        if (platform::WaitingMessage()) {
            // Takes at most five messages, then goes back to look for a quit signal. No frame runs
            // until the queue is empty.
            for (int32_t i = 0; i < 5 && platform::WaitingMessage(); ++i) {
                platform::Message message;
                if (!platform::GetMessage(&message)) return false;
                platform::TranslateMessage(message);
                platform::DispatchMessage(message);
            }
            continue;
        }
        RenderDevice* device = MatchDevice(game);
        if (game->KeyDown(SCAN_F12) && device) TakeScreenshot(device, "tv", "jpg");
        // Only marks the wish to leave: the frame still runs to FRAME_END, and the loop returns
        // after it.
        if (game->KeyDown(SCAN_ESC)) quit_match = 1;
        if (device) {
            device->Frame(FRAME_BEGIN);
            const Vector3 clear(0.05f, 0.05f, 0.05f);
            device->SetClearColour(&clear);
            device->SetViewportRect(-1, -1, game->renderContext->width + 1, game->renderContext->height + 1);
            // Without a sky nothing repaints the background, so the colour has to be cleared too;
            // otherwise the sky is drawn over the old picture.
            if (game->skyArena == 2)
                device->ClearAll();
            else
                device->Clear(CLEAR_KEEP_COLOUR);
        }
        UpdateGameFrame(game);
        if (device) {
            device->Frame(FRAME_END);
            if (game->log)
                game->log->Printf("Debug Stats:  P*in: %d, P*out: %d", device->polygonsDrawn, device->polygonsRejected);
        }
        if (quit_match) return true;
    }
}

void TakeScreenshot(RenderDevice* device, const char* prefix, const char* extension) {
    platform::LocalTime t = platform::GetLocalTime();
    // Brings the year down to two digits: 105 becomes 5 and prints as 05, while 99 stays 99. Names
    // are only as fine as a second, so two shots within one second share a name.
    int32_t year = t.year > 99 ? t.year - 100 : t.year;
    char name[64];
    std::snprintf(name, sizeof name, "%s%02d%02d%02d%02d%02d%02d.%s", prefix, year, t.month, t.day, t.hour, t.minute,
                  t.second, extension);
    Image* image = device->GrabScreen(3);
    // Without a grabbed image there is nothing to save or to give back; otherwise the image
    // returns to the device after saving.
    if (!image) return;
    image->Save(name);
    device->ReleaseScreen(image);
}
