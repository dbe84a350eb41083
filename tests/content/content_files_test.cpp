// The content check: every file the game and the launcher read is in the runtime folder the
// build made, and loads through the system's own loaders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "content_check.h"
#include "engine/font.h"
#include "engine/texture.h"
#include "frontend/sound_bank.h"
#include "support/image.h"
#include "support/sound.h"
#include "tools/lib/content_manifest.h"
#include "tools/lib/glyph_strip.h"
#include "game/resource_index.h"
#include "tools/lib/wav_file.h"

using namespace content;
using namespace content_check;

namespace {

class ContentFiles : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so the relative paths in the test bodies are
    // resolved from the runtime folder.
    ContentFiles() : here(RunFolder()) {}
    ScopedWorkingDir here;
};

bool IsPicture(FileKind kind) { return kind == FileKind::Jpeg || kind == FileKind::Bmp || kind == FileKind::Tga; }

}  // namespace

// Walks the manifest once, reading each file and collecting the expected members by archive, then
// compares those sets with what the archives list. The set comparison works in both directions: a
// missing member and an extra one both fail.
TEST_F(ContentFiles, EveryManifestFileIsThereAndTheArchivesHoldNothingElse) {
    std::map<std::string, std::set<std::string>> expected;
    for (const ContentFile& f : Manifest()) {
        bool fromArchive = false;
        std::optional<std::string> bytes = ReadThroughStream(f.path, &fromArchive);
        // Has to be an ASSERT, because the optional is dereferenced on the next line.
        ASSERT_TRUE(bytes) << f.path << " cannot be read";
        EXPECT_FALSE(bytes->empty()) << f.path;
        std::string_view archive = ArchiveOf(f.path);
        // An archive path must be served by its archive, not by a stray plain file.
        EXPECT_EQ(fromArchive, !archive.empty()) << f.path;
        if (!archive.empty()) expected[std::string(archive)].insert(std::string(MemberOf(f.path)));
    }
    for (std::string_view archive : ARCHIVE_NAMES) {
        std::vector<std::string> members = ArchiveMembers(std::string(archive));
        std::set<std::string> names(members.begin(), members.end());
        // Indexing the map creates an empty set for an archive without manifest files, so such an
        // archive must list no members at all.
        EXPECT_EQ(names, expected[std::string(archive)]) << archive;
        // The set folds repeated names together, so a vector longer than the set means a
        // duplicate.
        EXPECT_EQ(names.size(), members.size()) << archive << " holds a member twice";
    }
}

// Loads each picture of the manifest and picks the size rule from its path: a background must be
// 640 x 480, a texture must be square with a power of two side, and a pointer picture must be 32 x
// 32. A picture that matches none of these only needs to be usable and have a width.
TEST_F(ContentFiles, EveryPictureLoadsThroughTheImageLoaderAtAUsableSize) {
    for (const ContentFile& f : Manifest()) {
        if (!IsPicture(f.kind)) continue;
        Image image(f.path.c_str());
        ASSERT_TRUE(image.IsUsable()) << f.path;
        EXPECT_GT(image.width, 0) << f.path;
        bool pairedFont = false;  // a colour or alpha picture of a two-picture font has no alpha of its own
        for (const FontSpec& spec : Fonts())
            if (!spec.alphaImage.empty() && (spec.colourImage == f.path || spec.alphaImage == f.path))
                pairedFont = true;
        if (f.kind == FileKind::Tga && !pairedFont) {
            EXPECT_EQ(image.format, PIXEL_ARGB8888) << f.path << " keeps its alpha";
        }
        // Both prefixes are 12 characters long, so p[12] is the character right after them. A
        // digit there marks a background, while "menu.dat/menu/..." has a 'u' in that place and is
        // left out. The cast keeps std::isdigit defined for bytes above 127.
        const std::string& p = f.path;
        bool background = (p.rfind("menu.dat/men", 0) == 0 || p.rfind("menu.dat/img", 0) == 0) &&
                          std::isdigit(static_cast<unsigned char>(p[12]));
        bool texture = p.rfind("bitmaps.dat/levels/", 0) == 0 || p.find("/skybox/") != std::string::npos ||
                       p.find("/models/") != std::string::npos || p.rfind("menu.dat/gameicon/", 0) == 0;
        if (background) {
            // The screens tile their backgrounds: larger than one texture.
            EXPECT_EQ(image.width, 640) << p;
            EXPECT_EQ(image.height, 480) << p;
        } else if (texture) {
            // Textures are drawn at a power of two of at most 256, unstretched.
            EXPECT_EQ(image.width, image.height) << p;
            EXPECT_LE(image.width, 256) << p;
            // A power of two has a single bit set, so masking it with itself minus one gives 0:
            // 256 & 255 is 0, but 192 & 191 is 128.
            EXPECT_EQ(image.width & (image.width - 1), 0) << p;
        }
        if (p.find("/pointer/") != std::string::npos) {
            EXPECT_EQ(image.width, 32) << p;
            EXPECT_EQ(image.height, 32) << p;
        }
    }
}

// Checks each font twice: first as the engine's Font builds it, then by scanning the source
// picture column by column. The second pass rebuilds the alpha plane itself and compares its own
// glyph count with the string, so it does not rest on the analyser's count alone.
TEST_F(ContentFiles, EveryFontBuildsWithExactlyTheGlyphsOfItsString) {
    for (const FontSpec& spec : Fonts()) {
        std::unique_ptr<Font> font;
        if (spec.alphaImage.empty())
            font = std::make_unique<Font>(spec.colourImage.c_str(), spec.glyphs.c_str(), spec.spaceWidth, spec.spacing);
        else
            font = std::make_unique<Font>(spec.colourImage.c_str(), spec.alphaImage.c_str(), spec.glyphs.c_str(),
                                          spec.spaceWidth, spec.spacing);
        ASSERT_EQ(font->Failed(), 0u) << spec.name;
        // The unsigned type matters: a plain char may be negative for bytes above 127 and would
        // index before the table.
        for (unsigned char c : spec.glyphs) EXPECT_GT(font->glyphs[c].width, 0) << spec.name << " glyph " << int(c);
        // No byte outside the string has a glyph.
        std::set<unsigned char> in(spec.glyphs.begin(), spec.glyphs.end());
        // The counter is an int because an unsigned char would wrap from 255 to 0 and never end
        // the loop.
        for (int c = 0; c < 256; ++c)
            if (!in.count(static_cast<unsigned char>(c))) {
                EXPECT_EQ(font->glyphs[c].width, 0) << spec.name << " glyph " << c;
            }
        // The atlas holds every glyph without scaling: at most one texture of 256.
        ASSERT_NE(font->atlas, nullptr);
        EXPECT_LE(font->atlas->width, 256) << spec.name;

        // The glyph scan finds exactly the string's count at the lowest threshold, and
        // every glyph is followed by a clean gap, including the last (none touches the edge).
        Image picture(spec.alphaImage.empty() ? spec.colourImage.c_str() : spec.alphaImage.c_str());
        ASSERT_TRUE(picture.IsUsable()) << spec.name;
        // One byte for each pixel, row after row, so column x of row y is at y * width + x.
        std::vector<uint8_t> alpha(static_cast<size_t>(picture.pixelCount));
        if (spec.alphaImage.empty()) {
            picture.Convert(PIXEL_ARGB8888);
            // After the conversion a pixel takes four bytes, with its alpha in the last one.
            for (int i = 0; i < picture.pixelCount; ++i) alpha[i] = picture.pixels[4 * i + 3];
        } else {
            // In a two-picture font the brightness of the alpha picture serves as the alpha.
            picture.Convert(PIXEL_GRAY8);
            std::copy(picture.pixels, picture.pixels + picture.pixelCount, alpha.begin());
        }
        GlyphStripResult strip =
            AnalyseGlyphStrip(alpha, picture.width, picture.height, static_cast<int>(spec.glyphs.size()));
        EXPECT_EQ(strip.threshold, 1) << spec.name;
        EXPECT_TRUE(strip.packed) << spec.name;
        // At that threshold the whole picture holds no glyph beyond the string's.
        int found = 0;
        bool inGlyph = false;
        // Reduces each column to its strongest alpha and tracks whether the scan is inside a
        // glyph. With a threshold of 1, a column peaking at 2 or more opens a glyph and one
        // peaking at 0 closes it. A peak of exactly 1 changes neither state.
        for (int x = 0; x < picture.width; ++x) {
            int m = 0;
            for (int y = 0; y < picture.height; ++y)
                m = std::max<int>(m, alpha[static_cast<size_t>(y) * picture.width + x]);
            if (!inGlyph && m > strip.threshold) inGlyph = true;
            if (inGlyph && m < strip.threshold) {
                // A glyph is counted when it closes, not when it opens, so one that runs to the
                // right edge stays uncounted and leaves inGlyph set.
                ++found;
                inGlyph = false;
            }
        }
        EXPECT_EQ(found, static_cast<int>(spec.glyphs.size())) << spec.name;
        EXPECT_FALSE(inGlyph) << spec.name << ": the last glyph touches the right edge";
        // Each glyph begins and ends with a column of real ink: a column holding only a faint
        // pixel would widen the letter and show as a dot beside it. (JPEG pictures' ringing
        // leaves faint columns of its own.)
        const std::string& source = spec.alphaImage.empty() ? spec.colourImage : spec.alphaImage;
        // Only names ending in lower-case ".tga" get the edge check below; for others the loop
        // condition is false from the start.
        bool lossless = source.size() > 4 && source.compare(source.size() - 4, 4, ".tga") == 0;
        for (size_t g = 0; lossless && g < strip.starts.size(); ++g) {
            // The first and last column of the glyph: a start of 2 and a width of 4 give columns 2
            // and 5.
            int edges[2] = {strip.starts[g], strip.starts[g] + strip.widths[g] - 1};
            for (int x : edges) {
                int m = 0, inked = 0;
                for (int y = 0; y < picture.height; ++y) {
                    int a = alpha[static_cast<size_t>(y) * picture.width + x];
                    m = std::max(m, a);
                    if (a > 0) ++inked;
                }
                // A column passes with one pixel above 48 or with at least two pixels that are not
                // zero. A lone pixel of 48 or less fails, and so does an empty column.
                EXPECT_TRUE(m > 48 || inked > 1)
                    << spec.name << " glyph " << g << " column " << x << " holds one faint pixel";
            }
        }
    }
}

// Checks the raw bytes first and the decoded header second, then loads archived sounds through
// Sound as well. Any other layout of the header, or extra chunks after the samples, would break
// the size equation below.
TEST_F(ContentFiles, EverySoundLoadsWithItsCanonicalHeader) {
    for (const ContentFile& f : Manifest()) {
        if (f.kind != FileKind::Sound) continue;
        std::optional<std::string> bytes = ReadThroughStream(f.path);
        ASSERT_TRUE(bytes) << f.path;
        // The fixed offsets below need the 44 header bytes to be there; substr throws when its
        // start lies past the end.
        ASSERT_GE(bytes->size(), 44u) << f.path;
        EXPECT_EQ(bytes->substr(0, 4), "RIFF") << f.path;
        // Covers two adjacent fields at once, the form type "WAVE" and the chunk id "fmt " with
        // its trailing space.
        EXPECT_EQ(bytes->substr(8, 8), "WAVEfmt ") << f.path;
        WavHeader h;
        ASSERT_TRUE(DecodeWavHeader(*bytes, h)) << f.path;
        EXPECT_EQ(h.dataSize, bytes->size() - 44) << f.path << ": the samples start at byte 44 and fill the file";
        EXPECT_EQ(h.bitsPerSample, 16) << f.path;
        EXPECT_EQ(h.channels, 1) << f.path;
        // One channel of 16 bits makes 2 bytes for each sample frame.
        EXPECT_EQ(h.blockAlign, 2) << f.path;
        EXPECT_EQ(h.sampleRate, 22050) << f.path;
        // At 22050 samples a second and 2 bytes each, 2000 bytes last about 45 milliseconds.
        EXPECT_GT(h.dataSize, 2000u) << f.path << " is audible";
        if (ArchiveOf(f.path).empty()) continue;  // the launcher plays its own through its player
        Sound sound(f.path.c_str());
        EXPECT_TRUE(sound.IsReady()) << f.path;
        EXPECT_EQ(sound.GetFrequency(), 22050) << f.path;
    }
}

// The sound banks carry their own file tables; every name in them must be a file the
// builder made, or that variation would stay silent in the game.
TEST_F(ContentFiles, EverySoundOfTheSoundBanksLoads) {
    // An ASSERT inside the lambda returns from the lambda only, so a bank that is null fails the
    // test while the remaining banks are still checked.
    auto expectLoaded = [](SoundBank* bank, const char* what) {
        ASSERT_NE(bank, nullptr) << what;
        int sounds = 0;
        for (const SoundGroup& group : bank->groups) {
            // Groups without a sound table and empty variation slots are allowed and skipped; only
            // the slots that hold a sound must be ready.
            if (!group.sounds) continue;
            for (int v = 0; v < SOUND_BANK_VARIATIONS; ++v) {
                const Sound* sound = group.sounds[v];
                if (!sound) continue;
                ++sounds;
                // The distance from the start of the array gives the group's index for the
                // message.
                EXPECT_TRUE(sound->IsReady()) << what << " group " << (&group - bank->groups) << " variation " << v;
            }
        }
        // Without this count a bank whose slots are all empty would pass, since the loop would
        // have checked nothing.
        EXPECT_GT(sounds, 0) << what;
    };
    expectLoaded(GetMenuSounds(), "menu sounds");
    expectLoaded(GetGameMusic(), "game music");
    expectLoaded(GetWeaponVoices(), "weapon voices");
    expectLoaded(GetArenaVoices(), "arena voices");
    expectLoaded(GetEffectSounds(), "effects");
    FreeMenuSounds();
    FreeGameMusic();
    FreeWeaponVoices();
    FreeArenaVoices();
    FreeEffectSounds();
}

// Loads the index through the game's reader and follows its records to the files they name. The
// order of the records matters as well as their content, because arenas and models are matched to
// them by position.
TEST_F(ContentFiles, ResourceIndexNamesTheFiveLevelsAndFourModels) {
    std::optional<std::string> bytes = ReadThroughStream(RESOURCE_INDEX);
    ASSERT_TRUE(bytes);
    ASSERT_GE(bytes->size(), 12u);
    // The explicit length of 12 keeps the terminating zero, which is part of the tag; without it
    // the string would stop at 11 characters.
    EXPECT_EQ(bytes->substr(bytes->size() - 12), std::string("RESOURCEEOF\0", 12));
    ResourceIndex index;
    ASSERT_TRUE(index.Load(RESOURCE_INDEX));
    // These two counts are ASSERTs because the loops below index five levels and four models
    // without further checks.
    ASSERT_EQ(index.levels.size(), 5u);
    ASSERT_EQ(index.models.size(), 4u);
    for (int level = 0; level < 5; ++level) {
        const LevelEntry& l = index.levels[level];
        // Folder and file name are joined without a separator, so the folder in the record must
        // carry its own trailing slash.
        for (const char* file : {"level.3ds", "level.ldf", "waypoint.dat"})
            EXPECT_TRUE(ReadThroughStream(std::string("graphics.dat/") + l.levelFolder + file))
                << l.levelFolder << file;
        EXPECT_EQ(std::string(l.textureFolder).back(), '/');
    }
    // The arena table's positions reach the levels the arenas describe.
    const int levelOfArena[5] = {1, 2, 4, 0, 3};
    // The table above turns an arena's position into a level's position: arena 0 uses level 1 and
    // arena 3 uses level 0. Reordering either list means changing the table too.
    for (int arena = 0; arena < 5; ++arena)
        EXPECT_EQ(std::string(index.levels[levelOfArena[arena]].levelFolder), Arenas()[arena].levelFolder)
            << Arenas()[arena].name;
    const char* genders[4] = {"Male", "Male", "Female", "Female"};
    const char* folders[4] = {"models/male1/", "models/male2/", "models/female1/", "models/female2/"};
    for (int m = 0; m < 4; ++m) {
        EXPECT_STREQ(index.models[m].folder, folders[m]);
        EXPECT_STREQ(index.models[m].gender, genders[m]);
        for (const char* file : {"model.3ds", "model.pvf", "ared.jpg", "ablue.jpg", "aneut.jpg"})
            EXPECT_TRUE(ReadThroughStream(std::string("graphics.dat/") + index.models[m].folder + file))
                << folders[m] << file;
    }
}

// Parses the launcher page into sections and keys, then follows each entry to its picture or sound
// and checks that the sizes written in the page agree with the pictures. Numbers go through
// std::stoi, which throws on a missing or empty value and so fails the test.
TEST_F(ContentFiles, LauncherPageNamesPicturesAndSoundsThatLoad) {
    std::optional<std::string> page = ReadThroughStream(LAUNCHER_PAGE);
    ASSERT_TRUE(page);
    // The page's sections and keys, read the profile way.
    std::map<std::string, std::map<std::string, std::string>> ini;
    std::string section;
    size_t at = 0;
    while (at < page->size()) {
        size_t end = page->find('\n', at);
        // The last line may lack a newline; then the rest of the page is taken and the position
        // moves to the end, which stops the loop.
        std::string line = page->substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? page->size() : end + 1;
        // Removes the carriage return of a CRLF line, which would otherwise end up in the value
        // and spoil file names.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line.front() == '[') {
            section = line.substr(1, line.size() - 2);
        } else if (size_t eq = line.find('='); eq != std::string::npos) {
            // Splits at the first '=', so a value may contain more of them. A key repeated in a
            // section keeps its last value.
            ini[section][line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    ASSERT_TRUE(ini.count("BaseInfo"));
    auto& base = ini["BaseInfo"];
    int items = std::stoi(base["num_rollovers"]);
    EXPECT_GE(items, 1);
    EXPECT_LE(items, 10);
    Image background(base["Background"].c_str());
    ASSERT_TRUE(background.IsUsable()) << base["Background"];
    EXPECT_EQ(background.width, std::stoi(base["width"]));
    EXPECT_EQ(background.height, std::stoi(base["height"]));
    // Asks the file system rather than lstream, so the music must be a plain file and not an
    // archive member.
    EXPECT_TRUE(std::filesystem::is_regular_file(base["Music"]));
    std::set<int> actions;
    for (int i = 1; i <= items; ++i) {
        // The sections are numbered from 1. Indexing creates an empty section when the page has
        // none by that name, and the next line catches that.
        auto& item = ini["RollOver" + std::to_string(i)];
        ASSERT_FALSE(item.empty()) << i;
        actions.insert(std::stoi(item["action"]));
        int x = std::stoi(item["xpos"]), y = std::stoi(item["ypos"]), w = std::stoi(item["width"]),
            h = std::stoi(item["height"]);
        // The button's right and bottom edges may touch the border of the background but not pass
        // it.
        EXPECT_LE(x + w, background.width);
        EXPECT_LE(y + h, background.height);
        for (const char* key : {"image", "inactive"}) {
            // A button may leave out either picture; a missing key reads as an empty string here.
            if (item[key].empty()) continue;
            Image picture(item[key].c_str());
            ASSERT_TRUE(picture.IsUsable()) << item[key];
            EXPECT_EQ(picture.width, w) << item[key];
            EXPECT_EQ(picture.height, h) << item[key];
        }
        for (const char* key : {"mouseover_sfx", "mouseclick_sfx"})
            if (!item[key].empty()) {
                // Like the music, button sounds have to be plain files; a missing or empty key
                // means no sound.
                EXPECT_TRUE(std::filesystem::is_regular_file(item[key])) << item[key];
            }
    }
    // Install, play, uninstall and exit are all offered.
    for (int action : {1, 2, 4, 8}) EXPECT_TRUE(actions.count(action)) << action;
}
