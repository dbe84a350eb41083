// The file formats the content builder writes, byte for byte, and the rules it checks its
// pictures and graphs with; and that building twice gives the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "common/run_program.h"
#include "common/temp_dir.h"
#include "game/map.h"
#include "game/resource_index.h"
#include "game/vertex_animation.h"
#include "game/waypoint_graph.h"
#include "tools/lib/content_manifest.h"
#include "tools/lib/glyph_strip.h"
#include "tools/lib/level_budget.h"
#include "tools/lib/level_data_file.h"
#include "tools/lib/resource_index_file.h"
#include "tools/lib/vertex_animation_file.h"
#include "tools/lib/wav_file.h"
#include "tools/lib/waypoint_file.h"

using namespace content;

namespace {

// Copies the bytes instead of casting the pointer, because the offsets need not be multiples of 4:
// the vertex animation test reads at 18. The caller must make sure that four bytes are there.
float FloatAt(const std::string& bytes, size_t offset) {
    float f;
    std::memcpy(&f, bytes.data() + offset, 4);  // the test host is little-endian like the file
    return f;
}

}  // namespace

// Checks the manifest's paths, the splitting of a path into archive and member, and the frame
// table, without reading any built file.
TEST(ContentManifest, NamesEachFileOnceWithTheCodesSpelling) {
    std::set<std::string> seen;
    // The second part of insert's result is false when the path was already in the set. Names that
    // differ only in case count as different here.
    for (const ContentFile& f : Manifest()) EXPECT_TRUE(seen.insert(f.path).second) << f.path;
    // Plain-file lookups on Linux are case-sensitive: the names are the code's exactly.
    for (const char* path :
         {"Voice.dat/arenas/BUNKER.WAV", "graphics.dat/models/red.JPG", "bitmaps.dat/fonts/afontA.tga",
          "sound.dat/sound/GUNFIRE.WAV", "flag00.3ds", "resource.dat", "menu.dat/menu/pointer/point032.tga"})
        EXPECT_NE(FindContentFile(path), nullptr) << path;
    EXPECT_EQ(ArchiveOf("Voice.dat/weapons/SAT90.WAV"), "Voice.dat");
    // The archive name is compared with its case, so the lower-case spelling yields no archive,
    // just like a plain file.
    EXPECT_EQ(ArchiveOf("voice.dat/weapons/SAT90.WAV"), "");
    EXPECT_EQ(ArchiveOf("flag00.3ds"), "");
    EXPECT_EQ(MemberOf("menu.dat/menu/font2.tga"), "menu/font2.tga");
    // Every frame of the table belongs to exactly one entry.
    int next = 0;
    for (const FrameRange& r : CharacterFrameTable()) {
        // Each range must start right after the one before it. That rules out gaps and overlaps,
        // and also fixes the order of the table.
        EXPECT_EQ(r.first, next);
        next = r.last + 1;
    }
    EXPECT_EQ(next, CHARACTER_FRAMES);
}

TEST(ContentFormats, ResourceIndexRecordsAndTags) {
    ResourceIndexFile index;
    index.levels.push_back({"levels/a/", "levels/a/", "A", "a"});
    index.models.push_back({"models/m/", "Male"});
    std::string bytes = index.Encode();
    // One level and one model: a 12-byte tag and a 256-byte record, a 12-byte tag and a 128-byte
    // record, then the 12-byte end tag, 420 bytes in all.
    ASSERT_EQ(bytes.size(), 12 + 256 + 12 + 128 + 12u);
    EXPECT_EQ(bytes.substr(0, 12), std::string("LEVELHEADER\0", 12));
    // The name has 9 characters; the tenth byte checks the zero that ends it within its field.
    EXPECT_EQ(bytes.substr(12, 10), std::string("levels/a/\0", 10));
    EXPECT_EQ(bytes.substr(268, 12), std::string("MODELHEADER\0", 12));
    EXPECT_EQ(bytes.substr(bytes.size() - 12), std::string("RESOURCEEOF\0", 12));

    // The game's loader reads what the writer wrote; an unknown tag between records is passed
    // over by itself.
    std::string odd = bytes.substr(0, 268) + std::string("SOMETHINGNEW", 12) + bytes.substr(268);
    ResourceIndex back;
    back.LoadFromMemory(reinterpret_cast<const uint8_t*>(odd.data()), odd.size());
    ASSERT_EQ(back.LevelCount(), 1);
    ASSERT_EQ(back.ModelCount(), 1);
    EXPECT_STREQ(back.levels[0].spare1, "A");
    EXPECT_STREQ(back.models[0].gender, "Male");
}

TEST(ContentFormats, LevelDataLayout) {
    LevelDataFile data;
    // The x values differ for each spawn, 0 to 7 for the teams and 10 to 17 for the others, so a
    // swapped or shifted record shows up in the checks below.
    for (int i = 0; i < 8; ++i) {
        data.teamSpawns[i] = {float(i), 1, 2};
        data.ffaSpawns[i] = {float(10 + i), 3, 4};
    }
    data.blueBase = {100, 5, 6};
    data.redBase = {200, 7, 8};
    std::string bytes = data.Encode();
    ASSERT_EQ(bytes.size(), LevelDataFile::SIZE);
    // A position takes 12 bytes, so the last team spawn starts at 84. The second group of eight
    // starts at 96, the blue base at 192, the red base at 204 and the closing words at 216.
    EXPECT_EQ(FloatAt(bytes, 12 * 7), 7.0f);
    EXPECT_EQ(FloatAt(bytes, 96), 10.0f);
    EXPECT_EQ(FloatAt(bytes, 192), 100.0f);
    EXPECT_EQ(FloatAt(bytes, 204), 200.0f);
    EXPECT_EQ(bytes.substr(216), std::string(16, '\xff'));
    Map back;
    back.LoadSettingsFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(back.redBase.z, 8.0f);
    EXPECT_EQ(back.ffaSpawnPoints[7].x, 17.0f);
    // The 16 bytes of 0xFF at the end come back as words of -1; the word at index 3 is the last of
    // them.
    EXPECT_EQ(back.levelWords[3], -1);
}

TEST(ContentFormats, WaypointFileAndLinks) {
    WaypointFile file;
    file.paths.push_back({{{0, 22.5f, 0}, {100, 22.5f, 0}}, {0, 0}});
    file.paths.push_back({{{280, 22.5f, 0}, {400, 22.5f, 0}}, {0, 0}});  // its start 180 from path 0's end
    file.paths.push_back({{{0, 36.0f, 0}, {0, 36.0f, -300}}, {0, 0}});   // 13.5 above path 0's start
    std::string bytes = file.Encode();
    EXPECT_EQ(bytes.substr(0, 7), std::string("WPFV10\0", 7));
    // After the 7-byte tag and 4 more bytes, each path takes 4 bytes, two points of 12 bytes and
    // one byte for each point: 11 + 3 * 30 is 101.
    EXPECT_EQ(bytes.size(), 7 + 4 + 3 * (4 + 2 * 12 + 2u));
    // Read and linked by the game's own graph.
    static WaypointGraph back;
    ASSERT_TRUE(LoadWaypointsFromMemory(back, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_EQ(back.pathCount, 3);
    EXPECT_EQ(back.paths[1].points[0].x, 280.0f);
    LinkWaypointPaths(back);
    // The first index of the link arrays is the end of the path, 0 for its start and 1 for its
    // end. Path 0 ends at x 100 and path 1 starts at 280, so the link names path 1 and its end 0.
    ASSERT_EQ(back.paths[0].linkCount[1], 1);  // 180 apart on level ground: linked
    EXPECT_EQ(back.paths[0].linkPath[1][0], 1);
    EXPECT_EQ(back.paths[0].linkEnd[1][0], 0);
    ASSERT_EQ(back.paths[1].linkCount[0], 1);  // and the other way round
    // 13.5 squared is 182.25, just past the distance of 180 that was still linked above.
    EXPECT_EQ(back.paths[0].linkCount[0], 0);  // 13.5 above counts 13.5 squared squared: beyond 180
}

TEST(ContentFormats, VertexAnimationFramesInOrder) {
    VertexAnimationFile a;
    a.vertexCount = 2;
    a.frames = {{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}, {10, 11, 12}}};
    std::string bytes = a.Encode();
    EXPECT_EQ(bytes.substr(0, 6), std::string("QMPVF\0", 6));
    // A 14-byte header, then for each of the two frames 4 bytes and two vertices of 12 bytes: 14 +
    // 2 * 28 is 70.
    ASSERT_EQ(bytes.size(), 14 + 2 * (4 + 24u));
    EXPECT_EQ(FloatAt(bytes, 14 + 4), 1.0f);
    // Skips the header, the whole first frame, the second frame's 4 leading bytes and its first
    // vertex, which lands on the x of its second vertex.
    EXPECT_EQ(FloatAt(bytes, 14 + 28 + 4 + 12), 10.0f);
    VertexAnimation back;
    ASSERT_TRUE(
        LoadPVFFromMemory(back, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "a.pvf", nullptr));
    EXPECT_EQ(back.frames[1][1].z, 12.0f);
}

// Encodes four samples, decodes the header again, and then damages copies of the file to see which
// ones the decoder refuses.
TEST(ContentFormats, WavHeaderIsTheCanonicalOne) {
    std::string wav = EncodeWav({0.0f, 1.0f, -1.0f, 2.0f}, 22050);
    ASSERT_EQ(wav.size(), 44 + 8u);
    WavHeader h;
    ASSERT_TRUE(DecodeWavHeader(wav, h));
    EXPECT_EQ(h.channels, 1);
    EXPECT_EQ(h.sampleRate, 22050);
    EXPECT_EQ(h.blockAlign, 2);
    EXPECT_EQ(h.bitsPerSample, 16);
    EXPECT_EQ(h.dataSize, 8u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    // Samples start at byte 44 with 2 bytes each, so the second is at 46 and the fourth at 50.
    // 32767 is 0x7FFF, stored with its low byte first.
    EXPECT_EQ(static_cast<uint8_t>(wav[46]), 0xFF);  // 1.0 is 32767 and clipping keeps 2.0 there
    EXPECT_EQ(wav.substr(50, 2), wav.substr(46, 2));
    std::string upper = wav;
    // The chunk name is accepted in capitals too, but a different chunk in its place is refused.
    upper.replace(36, 4, "DATA");
    EXPECT_TRUE(DecodeWavHeader(upper, h));
    std::string list = wav;
    list.replace(36, 4, "LIST");
    EXPECT_FALSE(DecodeWavHeader(list, h));
    // Cut to 50 bytes, the file holds 6 bytes of samples while its header still promises 8.
    EXPECT_FALSE(DecodeWavHeader(wav.substr(0, 50), h));
}

TEST(ContentFormats, GlyphStripRule) {
    // A strip of 3 glyphs 4 columns wide, 2-column gaps, 8 rows high.
    auto strip = [](int glyphs, bool touchEdge) {
        // Three glyphs give 2 + 18 = 20 columns. Dropping the last gap leaves 18, so the third
        // glyph fills columns 14 to 17 and ends at the edge.
        int width = 2 + glyphs * 6 - (touchEdge ? 2 : 0);
        std::vector<uint8_t> alpha(static_cast<size_t>(width) * 8, 0);
        for (int g = 0; g < glyphs; ++g)
            for (int x = 0; x < 4; ++x)
                for (int y = 0; y < 8; ++y) alpha[static_cast<size_t>(y) * width + 2 + g * 6 + x] = 200;
        return std::make_pair(alpha, width);
    };
    auto [a, w] = strip(3, false);
    GlyphStripResult r = AnalyseGlyphStrip(a, w, 8, 3);
    EXPECT_EQ(r.threshold, 1);
    EXPECT_EQ(r.area, 3 * 4 * 8);
    EXPECT_EQ(r.widths, (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(r.starts, (std::vector<int>{2, 8, 14}));
    EXPECT_TRUE(r.packed);
    // More glyphs than characters: the first ones are used; fewer: no threshold fits.
    EXPECT_EQ(AnalyseGlyphStrip(a, w, 8, 2).threshold, 1);
    EXPECT_EQ(AnalyseGlyphStrip(a, w, 8, 4).threshold, 0);
    // A glyph touching the right edge is not counted.
    auto [e, ew] = strip(3, true);
    // Only two of the three glyphs count in this strip, so asking for three finds no threshold
    // while asking for two does.
    EXPECT_EQ(AnalyseGlyphStrip(e, ew, 8, 3).threshold, 0);
    EXPECT_EQ(AnalyseGlyphStrip(e, ew, 8, 2).threshold, 1);
    // Atlas sides: a glyph area of 3000 gives 64, one of 3725 gives 128.
    auto single = [](int glyphWidth, int height) {
        // One empty column on each side keeps the single glyph clear of both edges.
        int width = glyphWidth + 2;
        std::vector<uint8_t> alpha(static_cast<size_t>(width) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 1; x <= glyphWidth; ++x) alpha[static_cast<size_t>(y) * width + x] = 255;
        return AnalyseGlyphStrip(alpha, width, height, 1);
    };
    EXPECT_EQ(single(30, 100).atlasSide, 64);
    EXPECT_EQ(single(25, 149).atlasSide, 128);
    EXPECT_FALSE(single(30, 100).packed);  // 100 rows do not fit a side of 64
    EXPECT_TRUE(single(25, 20).packed);
}

TEST(ContentFormats, WeldCountsDistinctGridPositionsInFirstSeenOrder) {
    ModelMesh mesh;
    // The third position lies 0.00003 from the first, within one grid step of 0.0001, so it takes
    // index 0. The fourth repeats the second and takes 1, and the last is new and takes 2.
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0.00003f, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    std::vector<int> remap;
    EXPECT_EQ(WeldedVertexCount(mesh, 0.0001f, &remap), 3u);
    EXPECT_EQ(remap, (std::vector<int>{0, 1, 0, 1, 2}));
}

// Builds the same small selection into two folders and compares the files byte for byte. The
// second run is given two threads, so the result must not depend on how the work is divided.
TEST(ContentBuilder, BuildingTwiceGivesTheSameBytes) {
    TempDir first, second;
    std::vector<std::string> only = {"--only", "font FONT_AMMO",
                                     "--only", "level ghetto",
                                     "--only", "music sound.dat/music/track02.wav",
                                     "--only", "character male2",
                                     "--only", "texture menu.dat/3dicons/env.jpg"};
    std::vector<std::string> a = only, b = only;
    // The output folder has to come first in the arguments, ahead of the options.
    a.insert(a.begin(), first.path().string());
    b.insert(b.begin(), second.path().string());
    b.insert(b.end(), {"--threads", "2"});
    ProgramResult ra = RunProgram(TAVRINEL_CONTENT_TOOL, a, first.path().string());
    ProgramResult rb = RunProgram(TAVRINEL_CONTENT_TOOL, b, second.path().string());
    ASSERT_EQ(ra.exitCode, 0) << ra.err;
    ASSERT_EQ(rb.exitCode, 0) << rb.err;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(first.path())) {
        if (!entry.is_regular_file()) continue;
        // The same relative path inside the second folder.
        std::filesystem::path other = second.path() / std::filesystem::relative(entry.path(), first.path());
        ASSERT_TRUE(std::filesystem::exists(other)) << other;
        EXPECT_EQ(ReadWholeFile(entry.path().string()), ReadWholeFile(other.string())) << entry.path();
        ++files;
    }
    // Keeps the comparison from passing on an empty folder, where the loop would have nothing to
    // compare.
    EXPECT_GE(files, 3);  // bitmaps.dat, graphics.dat, sound.dat, menu.dat
}

TEST(ContentBuilder, SpokenLinesFallBackToAToneWithoutTheSpeechEngine) {
    TempDir folder;
    // PATH names only the temporary folder, so a helper program looked up by name is not found
    // there. The build must still succeed and write the archive.
    ProgramResult r = RunProgram(TAVRINEL_CONTENT_TOOL, {folder.path().string(), "--only", "speech TWO"},
                                 folder.path().string(), {"PATH=" + folder.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "sound.dat"));
}
