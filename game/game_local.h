// The one match object: everything that lives for one match, its construction and
// destruction, the match start (level, sky, camera, gun, flags, bot identities) and the
// round start of the local player.
#pragma once
#include <cstdint>

#include "engine/vector.h"
#include "game/match_types.h"
#include "game/net_hooks.h"

class CameraNode;
class Keyboard;
class Log;
class Map;
class Mouse;
class NameTagSet;
class NetMatch;
class RenderDevice;
class ResourceIndex;
class SkinTable;
class TextureLibrary;
class VertexAnimationCache;
struct Flag;
struct Player;
class FirstPersonGun;

struct RenderContext {
    int32_t width = 0;
    int32_t height = 0;
    RenderDevice* device = nullptr;
};

struct IniPath {
    explicit IniPath(const char* path) : path(path) {}
    const char* path;
};

struct GameInput {
    Keyboard* keyboard = nullptr;
    Mouse* mouse = nullptr;
};

class GameLocal {
public:
    explicit GameLocal(Log* log);
    ~GameLocal();
    GameLocal(const GameLocal&) = delete;
    GameLocal& operator=(const GameLocal&) = delete;

    // The key-down table of the match's keyboard (1 = down); false without one.
    bool KeyDown(int32_t scanCode) const;
    // Milliseconds since the match object was built, for ticker lines.
    uint32_t MatchTime() const;

    Log* log = nullptr;
    RenderContext* renderContext = nullptr;
    IniPath* iniPath = nullptr;
    NameTagSet* nameTags = nullptr;
    Flag* redFlag = nullptr;
    Flag* blueFlag = nullptr;
    int32_t blueScore = 0, redScore = 0;
    Player** players = nullptr;
    int32_t numPlayers = 0;
    int32_t botCharacters[MAX_PLAYERS];
    NetSession* netSession = nullptr;
    NetMatch* netMatch = nullptr;  // the network game of a network match, made on first use
    SessionRecord session;
    SessionPlayer localSessionPlayer;
    SessionPlayer sessionPlayers[MAX_PLAYERS];
    uint8_t isHost = 0;
    uint8_t isNetworkGame = 0;
    // A client waits for the host's spawn reply (the centre line says so); set by the round start
    // and the suicide key, cleared by the reply. The peers' info-received bytes and the time of the
    // last broadcast are the network game's own (NetGame).
    uint8_t waitingForServer = 0;
    CameraNode* camera = nullptr;
    FirstPersonGun* gun = nullptr;
    int32_t gameType = GAMETYPE_NONE;
    ResourceIndex* resources = nullptr;
    GameInput* input = nullptr;
    Map* map = nullptr;
    int32_t level = 0;
    int32_t cameraMode = 0;
    int32_t mouseLook = 0;
    int32_t mouseYUnflipped = 0;  // 0: the vertical mouse is flipped; nothing reads or changes it
    float mouseFactor = 0;
    int32_t running = 0;
    uint32_t clockStart = 0;
    uint32_t matchStart = 0;
    uint8_t clockRestart = 0;
    int32_t timeLimitMinutes = 20;
    int32_t pointsToWin = 0;
    uint8_t gameOver = 0;
    uint8_t restartRound = 0;
    int32_t characterModel = -1;
    int32_t skin = 0;
    uint32_t ammoBlinkStart = 0;
    uint8_t ammoBlinkOn = 0, ammoBlinkPhase = 0;
    uint32_t defendStart = 0;
    int32_t timeUp = 0;
    int32_t defendOver = 0;
    SkinTable* skins = nullptr;
    VertexAnimationCache* animationCache = nullptr;
    // The arena whose sky, far plane and clearing the match uses: the level played.
    int32_t skyArena = -1;
};

// The match's render device (null without a render context).
RenderDevice* MatchDevice(const GameLocal* game);

// The one match object while a match runs (the network layer and the rules reach it here).
extern GameLocal* game_local;
extern int32_t match_ammo;
extern uint32_t rules_shown_at;
extern TextureLibrary match_textures;
extern TextureLibrary player_textures;

// Where the match hears its sounds from: the camera, the origin before there is one.
Vector3 ListenerPosition(const GameLocal* game);

// Builds the fonts; false (logged, the match log closed) when one fails: the launch then
// leaves the match out.
bool InitStartGame(GameLocal* game);
bool StartGameWithSettings(GameLocal* game, int32_t level, int32_t characterModel, int32_t gunModel, int32_t skin,
                           int32_t gameType, int32_t ammunition);
// True when the match is running afterwards.
bool StartGame(GameLocal* game, int32_t level, int32_t characterModel, int32_t gunModel, int32_t skin, int32_t gameType,
               int32_t ammunition);
void SetupRoundPlayers(GameLocal* game);
void CloseGameLog(GameLocal* game);
void DeleteLibraryTextures(TextureLibrary& library);
