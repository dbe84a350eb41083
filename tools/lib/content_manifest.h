// The one list of every file the game and the launcher read, with exactly the names the code
// uses. The content builder makes each entry and nothing else; the content check loads each
// entry. Tables the two share (font glyph strings, the character frame table, arenas, models)
// live here too, so a name or a size is written once.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace content {

enum class FileKind : uint8_t {
    Sound,          // WAV with the canonical 44-byte PCM header
    Jpeg,           // JPEG picture
    Bmp,            // 24-bit Windows bitmap
    Tga,            // true-colour Targa (32-bit with alpha, or 24-bit)
    Model,          // 3DS model or level
    Animation,      // ".pvf" vertex animation
    LevelData,      // "level.ldf"
    Waypoints,      // "waypoint.dat"
    ResourceIndex,  // "resource.dat"
    PageFile,       // the launcher's ini page
};

struct ContentFile {
    std::string path;  // as the code passes it to the read stream
    FileKind kind = FileKind::Sound;
    std::vector<std::string> textureFolders;  // models: every folder a loader passes with it
};

// The six archives, in the order their members are listed. A path whose first component is
// one of them is a member of it; every other path is a plain file in the runtime folder.
constexpr std::array<std::string_view, 6> ARCHIVE_NAMES = {"menu.dat",     "menufx.dat", "bitmaps.dat",
                                                           "graphics.dat", "sound.dat",  "Voice.dat"};

std::string_view ArchiveOf(std::string_view path);  // "" for a plain file
std::string_view MemberOf(std::string_view path);   // the path inside its archive

// Every file, each once, in a fixed order.
const std::vector<ContentFile>& Manifest();
const ContentFile* FindContentFile(std::string_view path);

// Fonts as the game builds them: a single image (alpha in the picture), or a colour and a
// separate grey alpha image (the same file for both when the alpha is the picture's brightness).
struct FontSpec {
    const char* name;
    std::string colourImage;
    std::string alphaImage;  // empty: the colour image carries its own alpha
    std::string glyphs;      // characters in image order, raw bytes
    int spaceWidth = 0;
    int spacing = 0;
};
const std::vector<FontSpec>& Fonts();

// The character animation frame table: first and last frame of each entry.
struct FrameRange {
    int first;
    int last;
};
constexpr int CHARACTER_ANIMATIONS = 24;
const std::array<FrameRange, CHARACTER_ANIMATIONS>& CharacterFrameTable();
constexpr int CHARACTER_FRAMES = 270;

// The four characters, in resource-index order.
struct CharacterSpec {
    const char* id;      // "male1"
    const char* folder;  // "models/male1/" inside graphics.dat
    const char* gender;  // "Male" / "Female"
    bool male;
};
constexpr int CHARACTER_COUNT = 4;
const std::array<CharacterSpec, CHARACTER_COUNT>& Characters();

// The team skins of every character folder (red, blue, neutral) and of the bots' skin folder.
constexpr std::array<const char*, 3> TEAM_SKINS = {"ared.jpg", "ablue.jpg", "aneut.jpg"};

// The three first-person guns by gun model number.
struct GunSpec {
    const char* id;         // "pumpgun"
    const char* folder;     // "graphics.dat/models/pumpgun/"
    const char* hudFolder;  // "pump/"
    const char* iconName;   // "gunp" (menu.dat/gameicon/)
    bool pump;
    int frames;  // key frames the gun's animations reach, plus one
};
constexpr int GUN_COUNT = 3;
const std::array<GunSpec, GUN_COUNT>& Guns();
// The skins of every gun folder; the model names the first.
constexpr std::array<const char*, 4> GUN_SKINS = {"skin1.jpg", "skin2.jpg", "fskin1.jpg", "fskin2.jpg"};

// The menu's 3D icons, "menu.dat/3dicons/<name>.3ds".
constexpr std::array<const char*, 9> MENU_ICONS = {"config", "a-right", "a-left",   "plus", "minus",
                                                   "start",  "stats",   "research", "x"};

// The five arenas by their position in the built-in arena table. The level index is the entry
// of "resource.dat" the match loads for the arena.
enum class SkyStyle : uint8_t { Day, Gloomy, None, Ghetto };
struct ArenaSpec {
    const char* id;             // "bunker"
    const char* name;           // "Bunker Hill"
    int levelIndex;             // entry in "resource.dat"
    const char* levelFolder;    // "levels/bunker/" inside graphics.dat
    const char* textureFolder;  // "levels/bunker/" inside bitmaps.dat
    const char* voiceFile;      // "Voice.dat/arenas/BUNKER.WAV"
    const char* note;           // what the spoken arena note says after the name
    SkyStyle sky;
};
constexpr int ARENA_COUNT = 5;
const std::array<ArenaSpec, ARENA_COUNT>& Arenas();
// Arena positions in resource-index order.
const std::array<int, ARENA_COUNT>& ArenasByLevel();
// The textures each arena's level model names, inside its texture folder.
const std::vector<std::string>& ArenaTextures(int arena);

// The eight weapons' spoken names, by weapon id.
struct WeaponVoice {
    const char* file;  // "Voice.dat/weapons/PATT75.WAV"
    const char* text;  // what is said
};
const std::array<WeaponVoice, 8>& WeaponVoices();

// Vertex animations and the model whose mesh they drive.
struct AnimationSpec {
    std::string animation;  // ".pvf" path
    std::string model;      // 3DS path of the driven mesh
    int frames;             // frames in the file
    bool welded;            // the loader welds the mesh at 0.0001 before animating it
};
const std::vector<AnimationSpec>& Animations();

// Levels: one per arena, in resource-index order, with their data files.
std::string LevelModelPath(int arena);      // "graphics.dat/levels/bunker/level.3ds"
std::string LevelDataPath(int arena);       // ".../level.ldf"
std::string WaypointPath(int arena);        // ".../waypoint.dat"
std::string LevelTextureFolder(int arena);  // "bitmaps.dat/levels/bunker/"

constexpr const char* RESOURCE_INDEX = "resource.dat";
constexpr const char* LAUNCHER_PAGE = "launcher.ini";
// The launcher's pictures and sounds; not "launcher/", which is the program beside them.
constexpr const char* LAUNCHER_FOLDER = "launcher_files/";

}  // namespace content
