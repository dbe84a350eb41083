/*
 * Runs the flag side of the game types for one player at a time. The rule function of the game
 * type sets a bot's goal, checks its own scoring condition and ends in UpdateFlagRules, which
 * compares distances to take, return or capture a flag. Possession is stored twice, in the flag's
 * held and holder and in the player's hasFlag and flag, so Take, ResetFlag and Drop must keep both
 * sides in step. Scores live in GameLocal, and some points also respawn the players.
 */
#include "game/flag.h"

#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/texture.h"
#include "game/game_local.h"
#include "game/log.h"
#include "game/map.h"
#include "game/match_clock.h"
#include "game/match_frame.h"
#include "game/player.h"
#include "game/pool_model.h"
#include "game/roster.h"
#include "game/ticker.h"
#include "game/vertex_animation.h"

namespace {

// TOUCH is the reach of a player; the other two measure a flag from its base. A flag lying 30 from
// its base is therefore away for its own team, who can pick it up (30 > 20), yet home enough for a
// capture (30 < 40).
constexpr float TOUCH = 35.0f;
constexpr float HOME = 40.0f;
constexpr float AT_HOME = 20.0f;

float Distance(const Vector3& a, const Vector3& b) { return a.Minus(b).Length(); }

// While a flag is carried the model's position is an offset from the carrier's mesh, not a world
// point, so callers also test held before acting on it.
Vector3 FlagPosition(const Flag* flag) { return flag->model ? flag->model->position : flag->basePosition; }

bool AtHome(const Flag* flag, const Vector3& base) {
    return !flag->held && Distance(FlagPosition(flag), base) <= AT_HOME;
}

bool Near(const Player* player, const Vector3& point, float range) {
    return Distance(player->RootPosition(), point) < range;
}

// Overwrites any earlier goal, which is how BotGoal ranks its choices: the last call wins.
void SetGoal(Player* player, const Vector3& point, int32_t kind) {
    player->hasGoal = 1;
    player->goal = point;
    player->goalKind = kind;
}

// Links flag and player in both directions. The model is not moved here; FollowHolder does that
// from held and holder. The ticker counts teams from 0, hence the team minus one.
void Take(Player* player, Flag* flag, int32_t flagTeam) {
    GameLocal* game = player->game;
    player->hasFlag = 1;
    player->flag = flag;
    flag->held = 1;
    flag->holder = player;
    if (game->log)
        game->log->Printf(flagTeam == 0 ? "@@@@@@@@@@@@@@@@picked up red flag"
                                        : "@@@@@@@@@@@@@@@@@@@picked up blue flag");
    PushTickerMessage(game->MatchTime(), player->team - 1, "%s", TakeFlag(GetSlotName(player->id), flagTeam));
}

// The carrier lets go of a flag that went home.
void Drop(Player* player) {
    // Leaves held alone, so ResetFlag must have cleared it first; both paths that end in Drop do
    // so.
    if (player->flag) player->flag->holder = nullptr;
    player->flag = nullptr;
    player->hasFlag = 0;
}

void ShowScore(int32_t team) { SetCentreText(team == 0 ? "RED SCORES!" : "BLUE SCORES!", 4); }

void RespawnEverybody(GameLocal* game, bool backInRound) {
    for (int32_t i = 0; i < game->numPlayers; ++i) {
        Player* p = game->players[i];
        if (!p) continue;
        // Team points bring back players who were out of the round; assassin points leave that
        // mark as it was.
        if (backInRound) p->outOfRound = 0;
        RespawnPlayer(p, true);
    }
}

// Needs a loaded map for any bot, since the map is dereferenced before the game type is looked at.
void BotGoal(Player* player) {
    if (player->type != PLAYER_BOT) return;
    GameLocal* game = player->game;
    const Map& map = *game->map;
    switch (game->gameType) {
        case GAMETYPE_CTF: {
            bool red = player->team == TEAM_RED;
            const Vector3& own = red ? map.redBase : map.blueBase;
            const Vector3& other = red ? map.blueBase : map.redBase;
            Flag* ownFlag = red ? game->redFlag : game->blueFlag;
            // Later lines override earlier ones. A red attacker first heads for the blue base,
            // then for whoever carries the red flag, but if it holds a flag itself it goes to the
            // red base.
            if (player->role == ROLE_DEFENDER) SetGoal(player, own, 1);
            if (player->role == ROLE_ATTACKER) SetGoal(player, other, 0);
            if (ownFlag && ownFlag->held && ownFlag->holder) SetGoal(player, ownFlag->holder->RootPosition(), 0);
            if (player->hasFlag) SetGoal(player, own, 0);
            break;
        }
        // Bots of both teams go to the blue base, where red scores by touching the blue flag.
        case GAMETYPE_ATTACK_DEFEND: SetGoal(player, map.blueBase, 0); break;
        case GAMETYPE_ASSASSIN:
            if (player->team == TEAM_RED && player->role == ROLE_ASSASSIN) {
                Player* president = nullptr;
                // The loop does not stop at a match, so the last president in slot order is the
                // target. Without one the bot keeps its previous goal.
                for (int32_t i = 0; i < game->numPlayers; ++i)
                    if (game->players[i] && game->players[i]->role == ROLE_PRESIDENT) president = game->players[i];
                if (president) SetGoal(player, president->RootPosition(), 0);
            } else if (player->team == TEAM_BLUE) {
                SetGoal(player, map.redBase, 1);
            }
            break;
        default: break;
    }
}

}  // namespace

// On a failed load model stays null and basePosition stands in for its position. The model is left
// unattached here; StartGame hangs it in the level's scene.
Flag::Flag(GameLocal* game, int32_t team, const Vector3& basePosition)
    : game(game), team(team), basePosition(basePosition) {
    animation = new VertexAnimation;
    LoadPVF(*animation, "graphics.dat/models/flag.pvf", game ? game->log : nullptr);
    modelSet = new ObjectSet3DS("flag00.3ds", "graphics.dat/models/", &match_textures);
    MeshObject* first = modelSet->GetMeshObject(0);
    if (modelSet->loadError || !first || !first->mesh) {
        // The match goes on with a flag nobody sees; its base still counts.
        if (game && game->log) game->log->Printf("Flag model missing");
        return;
    }
    model = first;
    Texture* cloth =
        match_textures.Get(team != TEAM_BLUE ? "graphics.dat/models/red.JPG" : "graphics.dat/models/blue.JPG", 3);
    if (cloth && game && game->renderContext && game->renderContext->device) cloth->Upload(game->renderContext->device);
    SetObjectMaterial(model, cloth, 0);
    model->position = basePosition;
}

Flag::~Flag() {
    // The model may hang under the scene or a carrier's mesh, so it must leave its parent before
    // it is released, and the flag must be destroyed before those parents.
    if (model) model->Detach();
    modelSet->DeleteContents();
    delete modelSet;
    delete animation;
}

void Flag::FollowHolder(float) {
    if (!held || !holder || !model || !holder->mesh) return;
    // Under the holder's mesh the position becomes relative, so the flag moves with the carrier,
    // 40 units along the mesh's y axis.
    model->Attach(holder->mesh);
    model->position = {0, 40, 0};
}

void ResetFlag(Flag* flag) {
    if (!flag) return;
    // Cleared before the model test, so an unseen flag is also free again. The holder pointer
    // remains until Drop.
    flag->held = 0;
    if (!flag->model) return;
    // The model leaves the carrier before it gets the base position, which is meant in scene
    // coordinates.
    flag->model->Detach();
    GameLocal* game = flag->game;
    if (game && game->map && game->map->scene) flag->model->Attach(game->map->scene);
    if (game && game->map) flag->model->position = flag->team == TEAM_RED ? game->map->redBase : game->map->blueBase;
}

void CaptureTheFlagRules(Player* player) {
    // The goal comes from the state before this call's pickups, so a bot that takes a flag turns
    // for home on its next call.
    BotGoal(player);
    UpdateFlagRules(player);
}

void AttackDefendRules(Player* player) {
    BotGoal(player);
    GameLocal* game = player->game;
    if (game->defendOver == 1) {
        ScoreTeamPoint(player, 1);
        // The rules run once per player, so the mark is cleared to let just the first call after
        // the time is up score for blue.
        game->defendOver = 0;
    }
    UpdateFlagRules(player);
}

void AssassinRules(Player* player) {
    BotGoal(player);
    GameLocal* game = player->game;
    for (int32_t i = 0; i < game->numPlayers; ++i) {
        Player* p = game->players[i];
        if (p && p->role == ROLE_PRESIDENT && p->hitOut) {
            // The break limits a call to one red point even with several presidents. hitOut is not
            // cleared here, so the respawn has to do it or the next player's call would score
            // again.
            ScoreAssassinPoint(player, 0);
            break;
        }
    }
    UpdateFlagRules(player);
}

void UpdateFlagRules(Player* player) {
    if (player->type != PLAYER_LOCAL && player->type != PLAYER_BOT) return;
    GameLocal* game = player->game;
    Flag* red = game->redFlag;
    Flag* blue = game->blueFlag;
    if (!red || !blue || !game->map) return;
    const Map& map = *game->map;
    if (!player->hasFlag) {
        // Red is tested first, so a player within reach of both flags deals with the red one
        // alone.
        if (Near(player, FlagPosition(red), TOUCH)) {
            // A team leaves its own flag alone at home; away from its base it can be picked up and
            // carried back.
            if (player->team == TEAM_RED && AtHome(red, map.redBase)) return;
            if (!red->held) {
                if (game->gameType == GAMETYPE_ASSASSIN)
                    ScoreAssassinPoint(player, 1);
                else
                    Take(player, red, 0);
            }
        } else if (Near(player, FlagPosition(blue), TOUCH)) {
            if (player->team == TEAM_BLUE && AtHome(blue, map.blueBase)) return;
            if (!blue->held) {
                // In this game type touching the blue flag scores for red at once and nobody
                // carries it, just as the red flag does for blue in the assassin game.
                if (game->gameType == GAMETYPE_ATTACK_DEFEND)
                    ScoreTeamPoint(player, 0);
                else
                    Take(player, blue, 1);
            }
        }
        // A flag taken in this call is not checked for capture until the next one.
        return;
    }
    if (game->log) game->log->Printf("holding a flag");
    Flag* carried = player->flag;
    if (player->team == TEAM_RED && carried == blue) {
        if (Near(player, map.redBase, TOUCH)) {
            if (game->log) game->log->Printf("Close enough to score the blue flag");
            // The team's own flag must be free and near its base. Otherwise the carrier keeps the
            // other flag and the test repeats on later calls.
            if (!red->held && Distance(FlagPosition(red), map.redBase) < HOME) {
                CaptureFlag(player, 0);
                Drop(player);
            }
        }
    } else if (player->team == TEAM_BLUE && carried == red) {
        if (Near(player, map.blueBase, TOUCH) && !blue->held && Distance(FlagPosition(blue), map.blueBase) < HOME) {
            CaptureFlag(player, 1);
            Drop(player);
        }
    } else if (carried) {
        // A red or blue player who gets here carries the team's own flag; reaching the base puts
        // it back without a point.
        const Vector3& own = player->team == TEAM_RED ? map.redBase : map.blueBase;
        if (Near(player, own, TOUCH)) {
            ResetFlag(carried);
            Drop(player);
        }
    }
}

// Another team value changes no score and respawns nobody, but still restarts the defend time.
void ScoreTeamPoint(Player* player, int32_t team) {
    GameLocal* game = player->game;
    if (team == 0 || team == 1) {
        if (team == 0)
            game->redScore += 1;
        else
            game->blueScore += 1;
        RespawnEverybody(game, true);
        ShowScore(team);
    }
    game->defendStart = PoolClock();
}

void CaptureFlag(Player* player, int32_t team) {
    GameLocal* game = player->game;
    if (team == 0)
        game->redScore += 1;
    else
        game->blueScore += 1;
    // The flag that goes home is the one of the team that did not score.
    ResetFlag(team == 0 ? game->blueFlag : game->redFlag);
    int32_t scorers = team == 0 ? TEAM_RED : TEAM_BLUE;
    // The whole scoring team is credited, not just the carrier: CountHit runs five times for each
    // of its slots. Nobody is respawned.
    for (int32_t i = 0; i < game->numPlayers; ++i)
        if (game->players[i] && game->players[i]->team == scorers)
            for (int32_t k = 0; k < 5; ++k) CountHit(i, 1);
    ShowScore(team);
    PushTickerMessage(game->MatchTime(), team, "%s captures the %s flag!", GetSlotName(player->id),
                      team == 0 ? "Blue" : "Red");
}

// Any team but 0 counts as blue. Unlike ScoreTeamPoint, this leaves the defend time alone.
void ScoreAssassinPoint(Player* player, int32_t team) {
    GameLocal* game = player->game;
    if (team == 0)
        game->redScore += 1;
    else
        game->blueScore += 1;
    RespawnEverybody(game, false);
    ShowScore(team);
}
