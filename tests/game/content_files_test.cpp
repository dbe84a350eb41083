// Content files as the game's loaders meet them in the game folder: what is no regular file
// under a content name (a pipe nobody writes, a folder, a link to a device) loads as a
// missing file, at once; a huge loose file costs no more than its format can hold.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/pipe_wait.h"
#include "common/temp_dir.h"
#include "engine/object_set.h"
#include "game/map.h"
#include "game/resource_index.h"
#include "game/skin_table.h"
#include "game/vertex_animation.h"
#include "game/waypoint_graph.h"
#include "support/archive_entry.h"
#include "support/image.h"
#include "support/lstream.h"
#include "support/sound.h"
#include "padded_archive.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/level_data_file.h"
#include "tools/lib/resource_index_file.h"

namespace {

namespace fs = std::filesystem;

struct Loader {
    const char* what;
    const char* file;                                   // the name the case makes in its folder
    const char* path;                                   // what the loader is given, in that folder
    std::function<bool(const std::string& path)> load;  // whether it loaded anything
};

const Loader LOADERS[] = {
    {"an archive's member", "menu.dat", "menu.dat/menu/font1.tga",
     [](const std::string& path) { return lstream(path.c_str()).IsGood(); }},
    {"a loose file", "menu.dat", "menu.dat", [](const std::string& path) { return lstream(path.c_str()).IsGood(); }},
    {"a picture", "splash.jpg", "splash.jpg", [](const std::string& path) { return Image(path.c_str()).IsOk(); }},
    {"the resource index", "resource.dat", "resource.dat",
     [](const std::string& path) { return ResourceIndex().Load(path.c_str()); }},
    {"a model", "flag00.3ds", "flag00.3ds",
     [](const std::string& path) { return ObjectSet3DS(path.c_str(), "").loadError == 0; }},
    {"an animation", "model.pvf", "model.pvf",
     [](const std::string& path) {
         VertexAnimation animation;
         return LoadPVF(animation, path.c_str(), nullptr);
     }},
    {"waypoints", "waypoint.dat", "waypoint.dat",
     [](const std::string& path) {
         WaypointGraph graph;
         return LoadWaypoints(graph, path.c_str());
     }},
};

struct Kind {
    const char* what;
    void (*make)(const std::string& file);  // null: nothing is there
};

const Kind KINDS[] = {
    {"missing", nullptr},
    {"a pipe", [](const std::string& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
    {"a folder", [](const std::string& file) { fs::create_directory(file); }},
    {"a link to /dev/zero", [](const std::string& file) { fs::create_symlink("/dev/zero", file); }},
};

TEST(ContentFiles, WhatIsNoRegularFileLoadsAsAMissingFileWithoutWaiting) {
    for (const Loader& loader : LOADERS) {
        for (const Kind& kind : KINDS) {
            SCOPED_TRACE(std::string(loader.what) + ", " + kind.what);
            TempDir dir;
            lstream().CloseArchive();  // no archive of an earlier case stays open
            const std::string file = dir.File(loader.file);
            if (kind.make) kind.make(file);
            bool loaded = true;
            EXPECT_TRUE(EndsWithoutWaitingOnPipe(file, [&] { loaded = loader.load(dir.File(loader.path)); }))
                << "the load waited";
            EXPECT_FALSE(loaded) << "loaded as if it were a file";
        }
    }
    lstream().CloseArchive();
}

// How much more memory than at its start (after `prepare`, when given) a child process held
// at its peak while it ran `work`, in MiB (its exit code; 255 for a child that failed).
int PeakGrowthMiB(const std::function<bool()>& work, const std::function<void()>& prepare = nullptr) {
    auto highWater = [] {
        long kib = -1;
        if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, status))
                if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
            std::fclose(status);
        }
        return kib;
    };
    pid_t child = ::fork();
    if (child == 0) {
        if (prepare) prepare();
        const long before = highWater();
        const bool ok = work();
        const long after = highWater();
        _exit(!ok || before < 0 || after < 0 ? 255 : int(std::min<long>((after - before) / 1024, 254)));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 255;
    return WEXITSTATUS(status);
}

// A file of a gigabyte that costs the disk nothing: the given bytes, then a hole.
void WriteSparse(const std::string& path, const std::string& head) {
    WriteWholeFile(path, head);
    fs::resize_file(path, uintmax_t(1) << 30);
}

// The head of an archive whose last member, `name`, is stored (neither compressed nor
// enciphered) and declares every byte up to the gigabyte's end as its own.
std::string ArchiveOfAGigabyteMember(const char* name) {
    ArchiveWriter writer;
    writer.Add({name, {'T', 'G', 'A'}, PackCompression::Never, false});
    std::vector<PackedEntry> placed;
    std::vector<uint8_t> bytes = writer.Build(&placed);
    if (placed.empty()) return {};
    ArchiveEntry entry = placed.back().entry;
    entry.storedSize = entry.unpackedSize = (uint32_t(1) << 30) - entry.dataOffset;
    entry.nextOffset = uint32_t(1) << 30;
    if (!WriteArchiveEntryAt(bytes, placed.back().entryOffset, entry)) return {};
    return std::string(bytes.begin(), bytes.end());
}

TEST(ContentFiles, AGigabyteLooseFileCostsNoMoreThanItsFormatHolds) {
    TempDir dir;
    content::ResourceIndexFile index;
    index.levels = {{"levels/bunker/", "levels/bunker/", "", ""}};
    index.models = {{"models/male1/", "Male"}};
    std::string head = index.Encode();
    head.resize(head.size() - 12);  // no end tag: the hole follows the records
    const struct {
        const char* what;
        const char* file;
        std::string head;
        std::function<bool(const std::string& path)> load;  // whether it did what it should
    } cases[] = {
        // The records at the start are kept, the rest is never read.
        {"the resource index", "resource.dat", head,
         [](const std::string& path) {
             ResourceIndex resources;
             return resources.Load(path.c_str()) && resources.LevelCount() == 1 && resources.ModelCount() == 1;
         }},
        {"waypoints", "waypoint.dat", std::string("WPFV10\0", 7) + std::string("\0\0\0\0", 4),
         [](const std::string& path) {
             WaypointGraph graph;
             return LoadWaypoints(graph, path.c_str()) && graph.pathCount == 0;
         }},
        {"level settings", "level.set", "",
         [](const std::string& path) {
             Map map(nullptr);
             return map.LoadSettings(path.c_str());
         }},
        // Longer than any the format holds: refused.
        {"an animation", "model.pvf", "QMPVF",
         [](const std::string& path) {
             VertexAnimation animation;
             return !LoadPVF(animation, path.c_str(), nullptr);
         }},
        {"a picture", "splash.tga", "", [](const std::string& path) { return !Image(path.c_str()).IsOk(); }},
        // A main chunk as long as the file.
        {"a model", "model.3ds", std::string("\x4d\x4d\0\0\0\x40", 6),
         [](const std::string& path) {
             ObjectSet3DS set(path.c_str(), "", nullptr);
             return set.loadError != 0;
         }},
        {"a level", "level.3ds", std::string("\x4d\x4d\0\0\0\x40", 6),
         [](const std::string& path) {
             Map map(nullptr);
             return !map.Load(path.c_str(), "", "", nullptr);
         }},
        // Refused before the archive's stream reads the member. An archive is named by the
        // first component of a relative path: the load runs in the archive's folder (in the
        // child that measures it).
        {"a picture in an archive", "pack.dat", ArchiveOfAGigabyteMember("splash.tga"),
         [](const std::string& path) {
             return ::chdir(fs::path(path).parent_path().c_str()) == 0 && !Image("pack.dat/splash.tga").IsOk();
         }},
        {"a model in an archive", "pack.dat", ArchiveOfAGigabyteMember("model.3ds"),
         [](const std::string& path) {
             if (::chdir(fs::path(path).parent_path().c_str()) != 0) return false;
             ObjectSet3DS set("pack.dat/model.3ds", "", nullptr);
             return set.loadError != 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File(c.file);
        WriteSparse(path, c.head);
        const int grew = PeakGrowthMiB([&] { return c.load(path); });
        EXPECT_NE(grew, 255) << "the load failed";
        EXPECT_LT(grew, 32) << "MiB held at the peak for a sparse gigabyte";
        fs::remove(path);
    }
}

// A model or level file past 4 GiB is refused by its length, not read as what its 32-bit
// stream position wraps to: the first MiB here, a main chunk that would load by itself.
TEST(ContentFiles, AModelOrLevelFilePastFourGiBIsRefused) {
    TempDir dir;
    const std::string path = dir.File("huge.3ds");
    WriteWholeFile(path, std::string("\x4d\x4d\x06\0\0\0", 6));
    {
        ObjectSet3DS alone(path.c_str(), "", nullptr);
        EXPECT_EQ(alone.loadError, 0) << "the chunk alone loads";
        alone.DeleteContents();  // what it loaded is its owner's to free
    }
    fs::resize_file(path, (uintmax_t(4) << 30) + (uintmax_t(1) << 20));
    ObjectSet3DS set(path.c_str(), "", nullptr);
    EXPECT_NE(set.loadError, 0) << "a model of 4 GiB + 1 MiB";
    Map map(nullptr);
    EXPECT_FALSE(map.Load(path.c_str(), "", "", nullptr)) << "a level of 4 GiB + 1 MiB";
    fs::remove(path);
}

// An archive member that claims a gigabyte (compressed zeros after its bytes, about a MiB of
// the archive) costs no more than its format holds: a format read from its head is inflated
// only that far and loads, any other is refused before it is inflated and loads as a missing
// file; the skin search sees it as missing without decoding it.
TEST(ContentFiles, AGigabyteArchiveMemberCostsNoMoreThanItsFormatHolds) {
    content::LevelDataFile settings;
    settings.ffaSpawns[0] = {1, 2, 3};
    settings.redBase = {7, 8, 9};
    const std::string settingsBytes = settings.Encode();
    const struct {
        const char* what;
        const char* member;
        std::string head;
        std::function<bool(const std::string& path)> load;  // whether it did what it should
        std::function<void()> prepare = nullptr;            // what the load needs first
    } cases[] = {
        {"waypoints", "waypoint.dat", std::string("WPFV10\0", 7) + std::string("\0\0\0\0", 4),
         [](const std::string& path) {
             WaypointGraph graph;
             return LoadWaypoints(graph, path.c_str()) && graph.pathCount == 0;
         }},
        {"level settings", "level.ldf", settingsBytes,
         [](const std::string& path) {
             Map map(nullptr);
             return map.LoadSettings(path.c_str()) && map.ffaSpawnPoints[0] == Vector3(1, 2, 3) &&
                    map.redBase == Vector3(7, 8, 9);
         }},
        {"a picture", "splash.tga", "", [](const std::string& path) { return !Image(path.c_str()).IsOk(); }},
        {"a skin looked for", "ared.jpg", "", [](const std::string& path) { return !FileExists(path.c_str()); }},
        {"a model", "model.3ds", std::string("\x4d\x4d\x06\0\0\0", 6),
         [](const std::string& path) { return ObjectSet3DS(path.c_str(), "", nullptr).loadError != 0; }},
        // The first sound opens the sound device.
        {"a sound", "sound.wav", "", [](const std::string& path) { return !Sound(path.c_str()).IsReady(); },
         [] { Sound opensTheDevice; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ScopedWorkingDir inside(dir.path());
        lstream().CloseArchive();
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Add({c.member, std::vector<uint8_t>(c.head.begin(), c.head.end())}));
        ASSERT_TRUE(writer.Write("pack.dat"));
        ASSERT_TRUE(AppendPaddedMember("pack.dat", c.member, uint64_t(1) << 30));
        const std::string path = std::string("pack.dat/") + c.member;
        const int grew = PeakGrowthMiB([&] { return c.load(path); }, c.prepare);
        EXPECT_NE(grew, 255) << "the load failed";
        EXPECT_LT(grew, 32) << "MiB held at the peak for a member claiming a gigabyte";
        lstream().CloseArchive();
    }
}

}  // namespace
