/*
 * Keeps the fixed tables of fonts, characters, guns, arenas and sounds, and derives from them one
 * flat list of the content files with their kinds. BuildManifest walks the character, gun, arena
 * and voice tables and adds the files that belong to no table by name, so a new table row brings
 * its files into the list by itself. The tables and the list are function-local statics: each is
 * built on its first call and then shared by const reference. Paths start with the archive's name
 * as their first folder, which ArchiveOf and MemberOf split off again; FindContentFile looks up
 * the whole path.
 */
#include "tools/lib/content_manifest.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "menulib/menu_fonts.h"

namespace content {

// Compares the first folder with ARCHIVE_NAMES, case included. The result is the table's own name
// and not a slice of the path, so it stays valid after the path is gone. A path without a slash,
// such as "flag00.3ds", gives an empty view.
std::string_view ArchiveOf(std::string_view path) {
    size_t slash = path.find('/');
    if (slash == std::string_view::npos) return {};
    std::string_view first = path.substr(0, slash);
    for (std::string_view name : ARCHIVE_NAMES)
        if (name == first) return name;
    return {};
}

// The extra 1 drops the slash: when "menu.dat" is an archive, "menu.dat/menu/font1.tga" gives
// "menu/font1.tga". A path outside the archives comes back whole. The result points into the
// caller's text, which must outlive it.
std::string_view MemberOf(std::string_view path) {
    std::string_view archive = ArchiveOf(path);
    return archive.empty() ? path : path.substr(archive.size() + 1);
}

namespace {

// Both ends are included. The counter is an int so that a last character of 0xFF still ends the
// loop; an 8-bit counter would wrap to 0 and go on.
std::string Range(char first, char last) {
    std::string s;
    for (int c = static_cast<unsigned char>(first); c <= static_cast<unsigned char>(last); ++c)
        s += static_cast<char>(c);
    return s;
}

// Takes ints because codes such as 0x9C do not fit a signed char and would be rejected as
// narrowing in a list of char.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// The order matters: the menu fonts below take the first 52 characters as the 26 capitals and 26
// small letters. They spell out their digits themselves, because there 0 comes after 9 and here it
// comes before 1. This string is built during static initialisation, so Fonts() must not be called
// from another file's static initialiser, which may run earlier.
const std::string ALPHANUMERIC = Range('A', 'Z') + Range('a', 'z') + Range('0', '9');

}  // namespace

const std::vector<FontSpec>& Fonts() {
    static const std::vector<FontSpec> fonts = {
        // The menu fonts as start-up builds them.
        {"menu font 1", MENU_FONT1_FILE, "", MenuFont1Glyphs(), MENU_FONT1_SPACE, MENU_FONT_SPACING},
        {"menu font 2", MENU_FONT2_FILE, "", MenuFont2Glyphs(), MENU_FONT2_SPACE, MENU_FONT_SPACING},
        {"FONT_NORMAL", "bitmaps.dat/fonts/normal.jpg", "bitmaps.dat/fonts/normala.jpg",
         ALPHANUMERIC + "!'#@$" + Bytes({0x9C}) + "%&/()=+'-" + Bytes({0x8F, 0x8E, 0x99, 0x86, 0x84, 0x94}) +
             "^*,.;:<>|" + Bytes({0xCF}),
         8, 0},
        {"FONT_AMMO", "bitmaps.dat/fonts/afontA.tga", "bitmaps.dat/fonts/afont.tga", "1234567890", 8, 1},
        {"FONT_TIME", "bitmaps.dat/fonts/timefont.tga", "bitmaps.dat/fonts/timefont.tga", "1234567890:", 8, 1},
        {"FONT_MENU", "bitmaps.dat/bitmaps/menu/budhand.jpg", "bitmaps.dat/bitmaps/menu/budhand.jpg",
         ALPHANUMERIC.substr(0, 52) + "1234567890.!?", 16, 0},
        {"FONT_MENUSMALL", "bitmaps.dat/bitmaps/menu/budhand1.jpg", "bitmaps.dat/bitmaps/menu/budhand1.jpg",
         ALPHANUMERIC.substr(0, 52) + "1234567890.!?", 8, 0},
        {"FONT_BIGFONT", "bitmaps.dat/fonts/bigfont2.tga", "",
         Range('A', 'Z') + Range('0', '9') + "!?.,:" + Bytes({0x10, 0x11, 0x12}), 20, 0},
    };
    return fonts;
}

// First and last frame of each animation, both included: {48, 57} is 10 frames. The rows follow on
// without gaps from 0 to 269, so lengthening one means moving every row after it.
const std::array<FrameRange, CHARACTER_ANIMATIONS>& CharacterFrameTable() {
    static const std::array<FrameRange, CHARACTER_ANIMATIONS> table = {{
        {0, 31},    {32, 47},   {48, 57},   {58, 67},   {68, 79},   {80, 91},   {92, 101},  {102, 107},
        {108, 113}, {114, 119}, {120, 125}, {126, 131}, {132, 137}, {138, 169}, {170, 185}, {186, 195},
        {196, 205}, {206, 215}, {216, 225}, {226, 235}, {236, 239}, {240, 243}, {244, 259}, {260, 269},
    }};
    return table;
}

// The folders carry no archive name; Animations and BuildManifest put "graphics.dat/" in front.
// The row order is also the order of the characters' icons and files in the manifest.
const std::array<CharacterSpec, CHARACTER_COUNT>& Characters() {
    static const std::array<CharacterSpec, CHARACTER_COUNT> characters = {{
        {"male1", "models/male1/", "Male", true},
        {"male2", "models/male2/", "Male", true},
        {"female1", "models/female1/", "Female", false},
        {"female2", "models/female2/", "Female", false},
    }};
    return characters;
}

// Unlike a character's folder, a gun's folder already includes the archive, so nothing may be put
// in front of it. The last number is a frame count, one more than the highest frame reached: 26
// gives 27 and 16 gives 17.
const std::array<GunSpec, GUN_COUNT>& Guns() {
    // Frames reached: the pump's table runs to 26, the two CO2 guns' to 16.
    static const std::array<GunSpec, GUN_COUNT> guns = {{
        {"pumpgun", "graphics.dat/models/pumpgun/", "pump/", "gunp", true, 27},
        {"co2agun", "graphics.dat/models/co2agun/", "co2/", "guna", false, 17},
        {"co2bgun", "graphics.dat/models/co2bgun/", "co2b/", "gunb", false, 17},
    }};
    return guns;
}

// The third field is the level index, which differs from the row number: row 0 is level 1 and row
// 3 is level 0. The indices must be a permutation of 0 to ARENA_COUNT - 1, since ArenasByLevel
// uses them as array positions without a check. The level and texture folders lack their archive
// name, while the voice file has it.
const std::array<ArenaSpec, ARENA_COUNT>& Arenas() {
    static const std::array<ArenaSpec, ARENA_COUNT> arenas = {{
        {"bunker", "Bunker Hill", 1, "levels/bunker/", "levels/bunker/", "Voice.dat/arenas/BUNKER.WAV",
         "Bunkers on two levels. Watch the decks above you.", SkyStyle::Day},
        {"gloomy", "Gloomy Woods", 2, "levels/gloomy/", "levels/gloomy/", "Voice.dat/arenas/GLOOMY.WAV",
         "A dark forest. Use the trees for cover.", SkyStyle::Gloomy},
        {"irish", "Irish Forest", 4, "levels/irish/", "levels/irish/", "Voice.dat/arenas/IRISH.WAV",
         "Great old trees and a few stone walls.", SkyStyle::None},
        {"hilltop", "Hilltop Village", 0, "levels/hilltop/", "levels/hilltop/", "Voice.dat/arenas/HILLTOP.WAV",
         "Take the village on the hill and hold it.", SkyStyle::Day},
        {"ghetto", "Ghettoville", 3, "levels/ghetto/", "levels/ghetto/", "Voice.dat/arenas/GHETTO.WAV",
         "A small city block. Check every corner.", SkyStyle::Ghetto},
    }};
    return arenas;
}

// The inverse of the levelIndex column, for walking the arenas in level order.
const std::array<int, ARENA_COUNT>& ArenasByLevel() {
    static const std::array<int, ARENA_COUNT> byLevel = [] {
        std::array<int, ARENA_COUNT> order{};
        // The indices 1, 2, 4, 0, 3 turn into the rows 3, 0, 1, 4, 2. A repeated index would
        // overwrite one arena and leave another level at row 0.
        for (int a = 0; a < ARENA_COUNT; ++a) order[Arenas()[a].levelIndex] = a;
        return order;
    }();
    return byLevel;
}

// The rows stand in the order of Arenas(), not in level order, so a caller holding a level number
// must go through ArenasByLevel first. The index is not checked. The names are bare and need
// LevelTextureFolder in front.
const std::vector<std::string>& ArenaTextures(int arena) {
    static const std::array<std::vector<std::string>, ARENA_COUNT> textures = {{
        {"grass.jpg", "grass2.jpg", "dirt.jpg", "concrete.jpg", "bunker.jpg", "metal.jpg", "wood.jpg", "wall.jpg",
         "redbase.jpg", "bluebase.jpg"},
        {"ground.jpg", "moss.jpg", "bark.jpg", "leaves.jpg", "log.jpg", "wood.jpg", "rock.jpg", "wall.jpg",
         "redbase.jpg", "bluebase.jpg"},
        {"grass.jpg", "bark.jpg", "leaves.jpg", "moss.jpg", "stone.jpg", "wood.jpg", "wall.jpg", "redbase.jpg",
         "bluebase.jpg"},
        {"grass.jpg", "grass2.jpg", "path.jpg", "plaster.jpg", "roof.jpg", "stone.jpg", "wood.jpg", "wall.jpg",
         "bark.jpg", "leaves.jpg", "redbase.jpg", "bluebase.jpg"},
        {"asphalt.jpg", "sidewalk.jpg", "brick.jpg", "concrete.jpg", "facade.jpg", "facade2.jpg", "metal.jpg",
         "roof.jpg", "wall.jpg", "redbase.jpg", "bluebase.jpg"},
    }};
    return textures[arena];
}

const std::array<WeaponVoice, 8>& WeaponVoices() {
    static const std::array<WeaponVoice, 8> voices = {{
        {"Voice.dat/weapons/PATT75.WAV", "Action T T 75. A short pump marker. Slow, but steady."},
        {"Voice.dat/weapons/PATX100.WAV", "Action T X 100. A long barrel pump for the patient shot."},
        {"Voice.dat/weapons/SAR110.WAV", "Rogue 110. Semi automatic, blow back, close range."},
        {"Voice.dat/weapons/SAR125.WAV", "Rogue 125. Semi automatic, fast and accurate."},
        {"Voice.dat/weapons/SAT90.WAV", "Titan 90. Blow forward, very fast."},
        {"Voice.dat/weapons/SAT100.WAV", "Titan 100. A long stalk and a fast action."},
        {"Voice.dat/weapons/SAG110.WAV", "Goliath 110. Long barrel, big hopper."},
        {"Voice.dat/weapons/SAG125.WAV", "Goliath 125. Our longest reach."},
    }};
    return voices;
}

// Here and in the three functions below, arena is a row of Arenas(), unchecked. Row 3 gives
// "graphics.dat/levels/hilltop/level.3ds".
std::string LevelModelPath(int arena) {
    return std::string("graphics.dat/") + Arenas()[arena].levelFolder + "level.3ds";
}
std::string LevelDataPath(int arena) {
    return std::string("graphics.dat/") + Arenas()[arena].levelFolder + "level.ldf";
}
std::string WaypointPath(int arena) {
    return std::string("graphics.dat/") + Arenas()[arena].levelFolder + "waypoint.dat";
}
// Ends in a slash, as the folders in the table do, so callers append a texture name directly.
std::string LevelTextureFolder(int arena) { return std::string("bitmaps.dat/") + Arenas()[arena].textureFolder; }

// Pairs each .pvf animation with a .3ds model, the characters first, then the guns, then the flag.
// The characters share one frame count, while each gun brings its own. The flag's model is the one
// that lies outside the archives, as a plain file.
const std::vector<AnimationSpec>& Animations() {
    static const std::vector<AnimationSpec> animations = [] {
        std::vector<AnimationSpec> list;
        for (const CharacterSpec& c : Characters()) {
            std::string folder = std::string("graphics.dat/") + c.folder;
            list.push_back({folder + "model.pvf", folder + "model.3ds", CHARACTER_FRAMES, true});
        }
        for (const GunSpec& g : Guns())
            list.push_back({std::string(g.folder) + "model.pvf", std::string(g.folder) + "model.3ds", g.frames, false});
        list.push_back({"graphics.dat/models/flag.pvf", "flag00.3ds", 16, false});
        return list;
    }();
    return animations;
}

namespace {

std::vector<ContentFile> BuildManifest() {
    std::vector<ContentFile> files;
    // Models pass at least one folder; the other kinds leave the list empty. For a level model it
    // is the folder that holds the level's textures.
    auto add = [&](std::string path, FileKind kind, std::vector<std::string> folders = {}) {
        files.push_back({std::move(path), kind, std::move(folders)});
    };

    // menu.dat: splash, menu fonts, pointer, backgrounds, icons, the corner logo.
    add("menu.dat/splashe.jpg", FileKind::Jpeg);
    add("menu.dat/splasha.jpg", FileKind::Jpeg);
    add("menu.dat/menu/font1.tga", FileKind::Tga);
    add("menu.dat/menu/font2.tga", FileKind::Tga);
    add("menu.dat/menu/mrlogo3.tga", FileKind::Tga);
    for (int i = 1; i <= 32; ++i) {
        char name[64];
        // Three digits with leading zeros, point001 to point032; the longest path takes 35 of the
        // 64 bytes with its terminator.
        std::snprintf(name, sizeof name, "menu.dat/menu/pointer/point%03d.tga", i);
        add(name, FileKind::Tga);
    }
    // Spelled out because the numbers have gaps: there is no img02 or img13, for example.
    for (const char* name : {"men1", "men2", "men3", "men4", "men5", "men6", "img01", "img03", "img04", "img05",
                             "img06", "img10", "img11", "img12", "img14", "img15", "img16"})
        add(std::string("menu.dat/") + name + ".jpg", FileKind::Jpeg);
    add("menu.dat/brenlogo/logodown.jpg", FileKind::Jpeg);
    add("menu.dat/3dicons/env.jpg", FileKind::Jpeg);
    add("menu.dat/3dicons/metal.jpg", FileKind::Jpeg);
    // These icons have no picture of their own, unlike the game icons below, which each add a .jpg
    // beside the model.
    for (const char* name : MENU_ICONS)
        add(std::string("menu.dat/3dicons/") + name + ".3ds", FileKind::Model, {"menu.dat/3dicons/"});
    // The game icons: the characters, the guns, then the arenas.
    std::vector<const char*> gameIcons;
    for (const CharacterSpec& c : Characters()) gameIcons.push_back(c.id);
    // A gun's icon goes by iconName and not by its id, so the pumpgun row gives gunp.3ds and
    // gunp.jpg. The vector keeps bare pointers, which hold because the tables live as long as the
    // program.
    for (const GunSpec& g : Guns()) gameIcons.push_back(g.iconName);
    for (const ArenaSpec& a : Arenas()) gameIcons.push_back(a.id);
    for (const char* name : gameIcons) {
        add(std::string("menu.dat/gameicon/") + name + ".3ds", FileKind::Model, {"menu.dat/gameicon/"});
        add(std::string("menu.dat/gameicon/") + name + ".jpg", FileKind::Jpeg);
    }
    add("menu.dat/publish/package.3ds", FileKind::Model, {"menu.dat/publish/"});
    add("menu.dat/publish/box.jpg", FileKind::Jpeg);

    // menufx.dat: the two logo scenes.
    for (const char* folder : {"menufx.dat/brenlogo/", "menufx.dat/ormdlogo/"}) {
        std::string f = folder;
        // The two scenes differ in the model's name alone; the folder text decides which one is
        // added.
        add(f + (f.find("bren") != std::string::npos ? "brenwick.3ds" : "3dlogo.3ds"), FileKind::Model, {f});
        add(f + "logo.jpg", FileKind::Jpeg);
        add(f + "chrome.jpg", FileKind::Jpeg);
        add(f + "logodown.jpg", FileKind::Jpeg);
        add(f + "ormwood.bmp", FileKind::Bmp);
        add(f + "shadow.tga", FileKind::Tga);
    }

    // bitmaps.dat: match fonts, HUD, crosshair, splats, publisher mark, level textures.
    add("bitmaps.dat/fonts/normal.jpg", FileKind::Jpeg);
    add("bitmaps.dat/fonts/normala.jpg", FileKind::Jpeg);
    add("bitmaps.dat/fonts/afont.tga", FileKind::Tga);
    add("bitmaps.dat/fonts/afontA.tga", FileKind::Tga);
    add("bitmaps.dat/fonts/timefont.tga", FileKind::Tga);
    add("bitmaps.dat/fonts/bigfont2.tga", FileKind::Tga);
    add("bitmaps.dat/bitmaps/menu/budhand.jpg", FileKind::Jpeg);
    add("bitmaps.dat/bitmaps/menu/budhand1.jpg", FileKind::Jpeg);
    for (const char* name : {"hudback", "timebox", "redflag", "blueflag", "co2back", "co2mtr"})
        add(std::string("bitmaps.dat/bitmaps/hud/") + name + ".tga", FileKind::Tga);
    for (const GunSpec& g : Guns()) {
        // The gun's HUD folder ends in a slash, giving "bitmaps.dat/bitmaps/hud/pump/gun.tga" for
        // the first gun.
        add(std::string("bitmaps.dat/bitmaps/hud/") + g.hudFolder + "gun.tga", FileKind::Tga);
        add(std::string("bitmaps.dat/bitmaps/hud/") + g.hudFolder + "gunh.tga", FileKind::Tga);
    }
    add("bitmaps.dat/bitmaps/chair.tga", FileKind::Tga);
    add("bitmaps.dat/bitmaps/bw.tga", FileKind::Tga);
    add("bitmaps.dat/bitmaps/bullets/plane.3ds", FileKind::Model, {"./"});
    add("bitmaps.dat/bitmaps/bullets/sred1.tga", FileKind::Tga);
    add("bitmaps.dat/bitmaps/bullets/sblue1.tga", FileKind::Tga);
    for (int level = 0; level < ARENA_COUNT; ++level) {
        // Goes by level number, so the textures of Arenas() row 3, which is level 0, come first.
        // Names such as grass.jpg recur between arenas but do not clash, because each arena has
        // its own folder.
        int arena = ArenasByLevel()[level];
        for (const std::string& texture : ArenaTextures(arena))
            add(LevelTextureFolder(arena) + texture, FileKind::Jpeg);
    }

    // graphics.dat: levels, characters, guns, flags, pellet, sky.
    for (int level = 0; level < ARENA_COUNT; ++level) {
        int arena = ArenasByLevel()[level];
        add(LevelModelPath(arena), FileKind::Model, {LevelTextureFolder(arena)});
        add(LevelDataPath(arena), FileKind::LevelData);
        add(WaypointPath(arena), FileKind::Waypoints);
    }
    for (const CharacterSpec& c : Characters()) {
        std::string folder = std::string("graphics.dat/") + c.folder;
        // The team skins are added to the second of these folders after this loop, and to each
        // character's own folder inside it.
        add(folder + "model.3ds", FileKind::Model, {"bitmaps.dat/bitmaps/skins/", "graphics.dat/bitmaps/skins/"});
        add(folder + "model.pvf", FileKind::Animation);
        for (const char* skin : TEAM_SKINS) add(folder + skin, FileKind::Jpeg);
    }
    // Team skins in the bots' texture folder too, for a loader that takes the skin from there.
    for (const char* skin : TEAM_SKINS) add(std::string("graphics.dat/bitmaps/skins/") + skin, FileKind::Jpeg);
    for (const GunSpec& g : Guns()) {
        // No archive name is added here, because the gun table already holds it.
        std::string folder = g.folder;
        add(folder + "model.3ds", FileKind::Model, {folder});
        add(folder + "model.pvf", FileKind::Animation);
        for (const char* skin : GUN_SKINS) add(folder + skin, FileKind::Jpeg);
    }
    add("graphics.dat/models/flag.pvf", FileKind::Animation);
    add("graphics.dat/models/red.JPG", FileKind::Jpeg);
    add("graphics.dat/models/blue.JPG", FileKind::Jpeg);
    add("graphics.dat/models/tolvo.3ds", FileKind::Model, {"./"});
    for (const char* name : {"sky1", "sky2", "sky3", "sky4", "skylayer"})
        add(std::string("graphics.dat/skybox/") + name + ".jpg", FileKind::Jpeg);
    for (const char* name : {"sky1", "sky2", "sky3", "sky4"})
        add(std::string("graphics.dat/skybox/gloomy/") + name + ".jpg", FileKind::Jpeg);
    for (const char* name : {"skyb1", "skyb2", "skyb3", "skyb4"})
        add(std::string("graphics.dat/skybox/ghetto/") + name + ".jpg", FileKind::Jpeg);

    // sound.dat: music and effects.
    for (int i = 1; i <= 13; ++i) {
        char name[64];
        // Two digits, track01 to track13.
        std::snprintf(name, sizeof name, "sound.dat/music/track%02d.wav", i);
        add(name, FileKind::Sound);
    }
    for (const char* name :
         {"GUNFIRE",  "GUNEMPTY", "HITFACE",  "HITTREE",  "HITSKIN",  "HITGRND1", "HITGRND2", "HITGRND3",
          "HITGRND4", "WOODWLK1", "WOODWLK2", "WOODWLK3", "WOODWLK4", "WOODWLK5", "WOODWLK6", "WOODRUN1",
          "WOODRUN2", "WOODRUN3", "WOODRUN4", "WOODRUN5", "WOODRUN6", "HITOUT1",  "HITOUT2",  "HITOUT3",
          "HITOUT4",  "HITOUT5",  "ENV",      "ONE",      "TWO",      "THREE"})
        add(std::string("sound.dat/sound/") + name + ".WAV", FileKind::Sound);

    // Voice.dat: arena and weapon notes.
    for (const ArenaSpec& a : Arenas()) add(a.voiceFile, FileKind::Sound);
    for (const WeaponVoice& w : WeaponVoices()) add(w.file, FileKind::Sound);

    // Plain files beside the game.
    add(RESOURCE_INDEX, FileKind::ResourceIndex);
    // Animations() names this model as the source of flag.pvf. Its folder is the one where red.JPG
    // and blue.JPG are listed.
    add("flag00.3ds", FileKind::Model, {"graphics.dat/models/"});
    add(LAUNCHER_PAGE, FileKind::PageFile);
    for (const char* name : {"launcher.bmp", "install.bmp", "install_off.bmp", "play.bmp", "play_off.bmp",
                             "uninstall.bmp", "uninstall_off.bmp", "quit.bmp"})
        add(std::string(LAUNCHER_FOLDER) + name, FileKind::Bmp);
    for (const char* name : {"music.wav", "over.wav", "click.wav"})
        add(std::string(LAUNCHER_FOLDER) + name, FileKind::Sound);
    return files;
}

}  // namespace

// The vector must stay unchanged once built: FindContentFile keeps pointers to its elements and
// views of their paths.
const std::vector<ContentFile>& Manifest() {
    static const std::vector<ContentFile> files = BuildManifest();
    return files;
}

// Needs the full path with the archive's name and the exact case: "graphics.dat/models/red.JPG" is
// found, the same path with ".jpg" gives null.
const ContentFile* FindContentFile(std::string_view path) {
    static const std::unordered_map<std::string_view, const ContentFile*> index = [] {
        std::unordered_map<std::string_view, const ContentFile*> map;
        // emplace keeps the existing entry, so if a path were listed twice the earlier one would
        // be found. The keys are views into the manifest's own strings, so no path is copied.
        for (const ContentFile& f : Manifest()) map.emplace(f.path, &f);
        return map;
    }();
    auto it = index.find(path);
    return it == index.end() ? nullptr : it->second;
}

}  // namespace content
