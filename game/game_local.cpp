/*
 * Creates, fills and tears down one match. The constructor prepares what does not depend on the
 * level, InitStartGame sets up the fonts, StartGame loads the level with its camera, gun, flags
 * and sky, and SetupRoundPlayers adds the local player. That last step relies on the fonts and on
 * the choices StartGame stored, so it must come after both. Textures sit in two global libraries
 * that outlive the objects using them, and the destructor empties these after their users are
 * gone.
 */
#include "game/game_local.h"

#include <string>

#include "engine/camera_node.h"
#include "engine/fly_camera.h"
#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/sky.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "frontend/match_settings.h"
#include "frontend/sound_bank.h"
#include "game/animation_queue.h"
#include "game/bot.h"
#include "game/first_person_gun.h"
#include "game/flag.h"
#include "game/gun.h"
#include "game/log.h"
#include "game/map.h"
#include "game/match_clock.h"
#include "game/match_fonts.h"
#include "game/match_frame.h"
#include "game/match_launch.h"
#include "game/name_tag_set.h"
#include "game/net_match.h"
#include "game/player.h"
#include "game/resource_index.h"
#include "game/roster.h"
#include "game/skin_table.h"
#include "game/splat_pool.h"
#include "game/ticker.h"
#include "game/vertex_animation_cache.h"
#include "game/waypoint_graph.h"
#include "platform/scan_code.h"
#include "support/keyboard.h"

// Set at the start of StartGame, even if loading then fails, and cleared by the destructor if it
// still points to that match.
GameLocal* game_local = nullptr;
// Loaded ammunition for the match, which SetupRoundPlayers uses as both clip and clip size.
int32_t match_ammo = 0;
uint32_t rules_shown_at = 0;
// The library owns its textures: pointers from Get are borrowed and die when the destructor
// empties the library.
TextureLibrary match_textures;
TextureLibrary player_textures;

namespace {

// The values are handed to CreateSky in this order as its last seven arguments. A null layer means
// that sky has no such layer.
struct SkySpec {
    const char* sides[4];
    const char* layers[2];
    float values[7];
};

const SkySpec SKY_OPEN = {{"graphics.dat/skybox/sky1.jpg", "graphics.dat/skybox/sky2.jpg",
                           "graphics.dat/skybox/sky3.jpg", "graphics.dat/skybox/sky4.jpg"},
                          {"graphics.dat/skybox/skylayer.jpg", nullptr},
                          {1.0f, 0.5f, 1.0f, 60, 0, 0, 5}};
const SkySpec SKY_GLOOMY = {{"graphics.dat/skybox/gloomy/sky1.jpg", "graphics.dat/skybox/gloomy/sky2.jpg",
                             "graphics.dat/skybox/gloomy/sky3.jpg", "graphics.dat/skybox/gloomy/sky4.jpg"},
                            {"graphics.dat/skybox/skylayer.jpg", nullptr},
                            {1.0f, 0.5f, 0.5f, 60, 0, 0, 10}};
const SkySpec SKY_GHETTO = {{"graphics.dat/skybox/ghetto/skyb1.jpg", "graphics.dat/skybox/ghetto/skyb2.jpg",
                             "graphics.dat/skybox/ghetto/skyb3.jpg", "graphics.dat/skybox/ghetto/skyb4.jpg"},
                            {nullptr, nullptr},
                            {0.6f, 0.6f, 0, 0, 0, 0, 0}};

// Needs the camera and render context. Arena 1, for example, gets the gloomy sky and a far plane
// of 1000; arena 2 gets no sky and 1400; an unknown arena gets no sky and 2000.
void SetupSky(GameLocal* game) {
    const SkySpec* sky = nullptr;
    float farPlane = 2000;
    switch (game->skyArena) {
        case 0: sky = &SKY_OPEN; break;
        case 1:
            sky = &SKY_GLOOMY;
            farPlane = 1000;
            break;
        case 2: farPlane = 1400; break;
        case 3:
            sky = &SKY_OPEN;
            farPlane = 2300;
            break;
        case 4: sky = &SKY_GHETTO; break;
        default: break;
    }
    if (sky) {
        const float* v = sky->values;
        CreateSky(sky->sides[0], sky->sides[1], sky->sides[2], sky->sides[3], sky->layers[0], sky->layers[1], v[0],
                  v[1], v[2], v[3], v[4], v[5], v[6]);
        // The sky has its own upload, apart from the upload of match_textures in StartGame.
        if (game->renderContext->device) UploadSky(game->renderContext->device);
    }
    game->camera->SetFar(farPlane);
}

}  // namespace

// The log is borrowed and never deleted by this class. A missing resource file or pellet model is
// logged and construction goes on.
GameLocal::GameLocal(Log* log) : log(log) {
    // -1 marks a slot without a character, so StartGame's search for repeats ignores slots not yet
    // filled.
    for (int32_t& c : botCharacters) c = -1;
    renderContext = new RenderContext;
    iniPath = new IniPath("./dabber.ini");
    resources = new ResourceIndex;
    if (!resources->Load("resource.dat", log) && log) log->Printf("Loading Resource File Failed!");
    input = new GameInput;
    // The empty parentheses set all slots to null, which the player loops and the destructor
    // depend on.
    players = new Player*[MAX_PLAYERS]();
    nameTags = new NameTagSet;
    mouseLook = 1;
    mouseFactor = GetMouseSensitivity() * 1.5f;
    matchStart = PoolClock();
    if (log) log->Printf("Initializing Models...");
    skins = new SkinTable;
    // Reads the resource index, so it must follow the load above.
    AddIndexModels(*skins, *resources, log);
    if (log) log->Printf("Models Initialized OK");
    restartRound = 1;
    if (log) log->Printf("Initializing Splats");
    InitSplats(&match_textures);
    if (log) log->Printf("Initializing Bullets");
    if (!InitPellets() && log) log->Printf("Pellet model missing: pellets fly unseen");
    // The graph is global and may still hold the previous match's waypoints.
    waypoint_graph.Reset();
    ResetMatchFrameState();
}

GameLocal::~GameLocal() {
    delete renderContext;
    renderContext = nullptr;
    delete iniPath;
    // Flags go before players because a carried flag's model hangs under its carrier's mesh.
    delete redFlag;
    delete blueFlag;
    redFlag = blueFlag = nullptr;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (!players[i]) continue;
        players[i]->ReleaseMeshes();
        delete players[i];
        players[i] = nullptr;
    }
    delete[] players;
    players = nullptr;
    delete netMatch;
    netMatch = nullptr;
    // The camera hangs in the level's scene, so it leaves before it is deleted and well before the
    // map goes.
    if (camera) camera->Detach();
    delete camera;
    delete gun;
    delete resources;
    delete input;
    delete nameTags;
    delete skins;
    // Arena 2 is the one SetupSky explicitly gives no sky.
    if (skyArena != 2) DestroySky();
    // The flags, players and gun that borrowed these textures are already deleted at this point.
    DeleteLibraryTextures(match_textures);
    FreeFonts();
    ReleaseSplats();
    ReleasePellets();
    // Everything that hung in the level's scene is gone now, so the level itself can go.
    delete map;
    map = nullptr;
    if (EffectsBank* bank = GetEffectSounds()) bank->StopAll();
    DeleteLibraryTextures(player_textures);
    // A newer match may have taken the pointer over, in which case it is left alone.
    if (game_local == this) game_local = nullptr;
}

// Codes of 0 or less, codes above the maximum and a missing keyboard all count as not pressed, so
// callers need no checks of their own.
bool GameLocal::KeyDown(int32_t scanCode) const {
    if (!input || !input->keyboard || !input->keyboard->keys || scanCode <= 0 || scanCode > SCAN_CODE_MAX) return false;
    return input->keyboard->keys[scanCode] == 1;
}

// Counts from matchStart, set in the constructor, so loading time is included unless matchStart is
// set again.
uint32_t GameLocal::MatchTime() const { return PoolClock() - matchStart; }

RenderDevice* MatchDevice(const GameLocal* game) { return game->renderContext ? game->renderContext->device : nullptr; }

Vector3 ListenerPosition(const GameLocal* game) { return game && game->camera ? game->camera->position : Vector3(); }

// On failure the log is already closed when false comes back, and the match must not go on.
bool InitStartGame(GameLocal* game) {
    if (game->log) game->log->Printf("Setup Fonts");
    if (!SetupFonts(game, MatchDevice(game))) {
        if (game->log) game->log->Printf("ShutDown Game");
        CloseGameLog(game);
        return false;
    }
    fly_camera.moveAcceleration = {0.9f, 0.9f, 0.9f};
    fly_camera.turnAcceleration = {0.001f, 0.001f, 0.001f};
    if (game->log) game->log->Printf("Leaving InitStartGame...");
    return true;
}

bool StartGameWithSettings(GameLocal* game, int32_t level, int32_t characterModel, int32_t gunModel, int32_t skin,
                           int32_t gameType, int32_t ammunition) {
    return StartGame(game, level, characterModel, gunModel, skin, gameType, ammunition);
}

// Returns false when the level or its waypoints do not load. The match is then half built, with no
// camera, gun or flags, and can only be destroyed.
bool StartGame(GameLocal* game, int32_t level, int32_t characterModel, int32_t gunModel, int32_t skin, int32_t gameType,
               int32_t ammunition) {
    Log* log = game->log;
    game_local = game;
    game->gameType = gameType;
    game->skin = skin;
    match_ammo = ammunition;
    game->characterModel = characterModel;

    ClearTicker();
    // -1 empties the slots; SetupRoundPlayers fills the local player's later.
    const int32_t none[ROSTER_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1};
    ResetRoster(none);
    SetSlotTeams(none);
    SetScoreboardX(10);
    SetScoreboardY(10);
    SetScoreboardScale(0.75f);
    if (gameType == GAMETYPE_FFA) {
        SetTeam(0, "Free For All", 0.5f, 0.5f, 0.5f);
    } else {
        SetTeam(0, "Red Team", 1, 0, 0);
        SetTeam(1, "Blue Team", 0, 0, 1);
    }

    game->map = new Map(log);
    if (log) log->Printf("[startgame] - Loading level geometry");
    game->level = level;
    LevelEntry entry;
    game->resources->GetLevel(entry, level);
    // Sky, far plane, clearing and the level's light all follow the level played. The map
    // lights the level by the selected arena, which is the player's own choice: it is set to
    // the level's arena for the load and put back right after.
    game->skyArena = ArenaForLevel(level);
    const int32_t chosenArena = GetSelectedArena();
    // A level without an arena gives a negative value, and the player's choice then stays in force
    // for the load.
    if (game->skyArena >= 0) SetSelectedArena(game->skyArena);
    std::string folder = std::string("graphics.dat/") + entry.levelFolder;
    // The file name is appended directly, so the folder in the entry has to end in a slash.
    std::string levelFile = folder + "level.3ds";
    std::string textures = std::string("bitmaps.dat/") + entry.textureFolder;
    if (log) {
        log->Printf("[startgame] - Loading %s, %s", levelFile.c_str(), textures.c_str());
        log->Printf("map->Load");
    }
    const bool loaded = game->map->Load(levelFile.c_str(), "", textures.c_str(), &match_textures);
    // Put back before the result is tested, so a failed load does not change the player's choice
    // either.
    SetSelectedArena(chosenArena);
    if (!loaded) {
        if (log) log->Printf("Load Failed");
        return false;
    }
    if (log) log->Printf("[startgame] - Loading level settings");
    game->map->LoadSettings((folder + "level.ldf").c_str());
    if (!LoadWaypoints(waypoint_graph, (folder + "waypoint.dat").c_str())) return false;
    // Links the waypoints just read, so it has to follow the load.
    LinkWaypointPaths(waypoint_graph);

    if (log) log->Printf("[startgame] - Setting up camera");
    game->camera = new CameraNode;
    // The view starts at the blue base until something moves the camera.
    game->camera->position = game->map->blueBase;
    game->camera->Attach(game->map->scene);
    game->map->scene->Update();
    game->map->scene->CollectVisible(game->camera);
    if (log) {
        log->Printf("[startgame] - Entering GAMESTATE_GAME");
        log->Printf("[startgame] - Setting up First Person Gun");
    }
    // The gun reads the screen size from the render context while it is built.
    game->gun = new FirstPersonGun(game, gunModel, 0);
    // A first value; SetupSky sets the far plane again for the arena.
    game->camera->SetFar(2000);
    game->camera->SetNear(1);
    game->redFlag = new Flag(game, TEAM_RED, game->map->redBase);
    game->blueFlag = new Flag(game, TEAM_BLUE, game->map->blueBase);
    for (Flag* flag : {game->redFlag, game->blueFlag}) {
        if (!flag->model) continue;
        // The flag constructor leaves its model unattached. The name matters as well: movement
        // traces ignore flags by node name.
        flag->model->Attach(game->map->scene);
        flag->model->name.Assign(flag == game->redFlag ? "redflag" : "blueflag");
    }
    if (log) log->Printf("we got out of the startgame routine");
    game->running = 1;
    game->clockRestart = 1;

    SetupSky(game);
    // Comes after the level, gun and flags so that one pass covers the textures they loaded.
    if (game->renderContext->device) match_textures.UploadAll(game->renderContext->device);
    // Slot 0 is the local player, so bots start at 1.
    for (int32_t i = 1; i < MAX_PLAYERS; ++i) {
        // Identities repeat only when the store holds fewer characters than bots.
        int32_t pick = PickRandomCharacter();
        // The limit keeps the loop from running forever. With three characters, for example, the
        // fourth bot cannot find a free one and keeps its last pick after 200 tries.
        for (int32_t attempt = 0; attempt < 200; ++attempt) {
            bool taken = false;
            for (int32_t j = 0; j < i; ++j) taken = taken || game->botCharacters[j] == pick;
            if (!taken) break;
            pick = PickRandomCharacter();
        }
        game->botCharacters[i] = pick;
    }
    if (EffectsBank* bank = GetEffectSounds()) {
        bank->PickRandom(EFFECT_AMBIENCE);
        bank->Play(EFFECT_AMBIENCE, false, GetSoundVolume());
    }
    rules_shown_at = PoolClock();
    return true;
}

// Expects no players yet: the roster slot comes from numPlayers, while the player itself always
// goes to slot 0 with id 0.
void SetupRoundPlayers(GameLocal* game) {
    Log* log = game->log;
    int32_t slot = game->numPlayers;
    if (game->isNetworkGame) {
        SetNamedSlot(slot, 0, game->localSessionPlayer.name, 0, 0);
    } else {
        SetSlotPlayer(slot, GetSelectedPlayer());
        SetSlotTeam(slot, 0);
    }
    // The name is read from the roster, so the slot must be filled before this message.
    if (game->gameType != GAMETYPE_FFA) PushTickerMessage(game->MatchTime(), 0, "%s", JoinGame(GetSlotName(0), 0));
    game->numPlayers += 1;
    if (log) log->Printf("[startgame] - Setting up Animation Queue");

    auto* player = new Player(game, TEAM_RED);
    player->id = 0;
    game->players[0] = player;
    int32_t model = game->characterModel;
    if (game->isNetworkGame) {
        player->netId = game->localSessionPlayer.id;
        // Network players get one of the first two models at random instead of their chosen one.
        model = Random() % 2;
    }
    // A model byte from a hand-edited record outside the four characters is the first one.
    if (model < 0 || model > 3) model = 0;
    player->model = model;
    ModelEntry entry;
    game->resources->GetModel(entry, model);
    std::string folder = std::string("graphics.dat/") + entry.folder;
    // The root exists even when the model does not load, so an unseen player still has a position
    // and can be spawned. That is why later uses of the mesh are tested.
    player->root = new SceneNode;
    if (LoadCharacterModel(game, player, folder, "bitmaps.dat/bitmaps/skins/")) {
        player->mesh->rotation.Orthonormalize();
    } else if (log) {
        log->Printf("[startgame] - Model %s missing, the player is not drawn", (folder + "model.3ds").c_str());
    }
    player->role = ROLE_NONE;
    if (log) log->Printf("[startgame] - Setting up Animation Queue");
    player->clip = player->clipSize = match_ammo;
    // Clip and reserve add up to 400: with 150 loaded, 250 remain.
    player->reserve = 400 - match_ammo;
    player->animQueue = new AnimationQueue;
    // Skins 0 to 2 are accepted here; anything else becomes the first.
    SkinCharacter(player, folder, game->skin >= 0 && game->skin < 3 ? game->skin : 0);
    // Zeroed before the respawn below, so that the spawn position is not overwritten.
    player->root->position = {};
    if (player->mesh) player->mesh->position = {};
    if (game->isNetworkGame) {
        StartNetRound(game, player);
        if (!game->isHost) {
            // A client waits frozen for the server, while the host and a local game start with the
            // same respawn call.
            RespawnPlayer(player, false);
            player->frozen = 1;
            game->waitingForServer = 1;
        } else {
            RespawnPlayer(player, true);
        }
    } else {
        RespawnPlayer(player, true);
    }
    if (player->mesh) {
        // Done after the respawn because the mesh is turned along the root's third axis as it
        // stands then.
        player->mesh->rotation =
            LookAtMatrix(player->mesh->position, player->root->rotation.Row(2).Scaled(200), {0, -1, 0});
        player->mesh->Attach(player->root);
        // Model 2 takes an extra quarter turn, -1.5707964 being minus half of pi.
        if (model == 2)
            player->mesh->rotation = MatrixProduct(player->mesh->rotation, RotationMatrix(0, -1.5707964f, 0));
        // Movement traces ignore players by node name, so a renamed mesh could block its own
        // player.
        player->mesh->name.Assign("PlayerMesh");
    }
    if (game->map && game->map->scene) player->root->Attach(game->map->scene);
    game->nameTags->SetName(0, GetSlotName(0), GetFont(FONT_NORMAL1), &NAME_TAG_RED);
    // The tag exists once its name is set. Hanging it under the mesh makes it move with the
    // player.
    player->nameTag = game->nameTags->GetTag(0);
    if (player->nameTag && player->mesh) player->nameTag->Attach(player->mesh);
    // Gives the queue frames to play before any movement has chosen some.
    player->animQueue->PushRange(0, 31);
    player->type = PLAYER_LOCAL;
    player->fireInterval = 200;
    player->lastShotTime = PoolClock();
}

void CloseGameLog(GameLocal* game) {
    // Closes the log without clearing the pointer, since the match does not own it.
    if (game->log) game->log->Close();
}

// Objects that borrowed textures must be gone or must not touch them again after this call.
void DeleteLibraryTextures(TextureLibrary& library) {
    // The pointers are copied out before Clear, which would otherwise lose them. The copy ends
    // with a null entry and is itself freed here; a null copy means there is nothing to delete.
    Texture** all = library.ToArray();
    library.Clear();
    if (!all) return;
    for (Texture** t = all; *t; ++t) delete *t;
    delete[] all;
}
