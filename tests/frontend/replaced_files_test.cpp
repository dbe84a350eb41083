// Saves that write a new file beside the one they replace (the name and ".new"), whatever
// stands under the new file's name: a file an earlier run left, a symbolic link to a file
// elsewhere, to a device or to nothing, a pipe, a folder. Nothing is written outside the
// folder, nothing waits, the save lands as a regular file, and a save that cannot be made
// says so on the standard error stream and keeps the file it would have replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "common/pipe_wait.h"
#include "common/temp_dir.h"
#include "frontend/record_store.h"
#include "frontend/settings_file.h"
#include "platform/registry.h"
#include "support/image.h"

namespace {

namespace fs = std::filesystem;

struct Writer {
    const char* what;
    const char* file;  // in the case's folder, the working folder while it runs
    std::function<void(const std::string& path)> save;
};

const Writer WRITERS[] = {
    {"settings", "states.rec", [](const std::string&) { SaveSettings(); }},
    {"records", "player.rec",
     [](const std::string& path) {
         PlayerStore store(path.c_str());
         PlayerRecord player{};
         std::strcpy(player.nickname, "Saved");
         store.Set(0, player);
         store.Save();
     }},
    {"screenshot", "tv261220034500.jpg",
     [](const std::string& path) {
         Image picture(32, 16, PIXEL_RGB888);
         for (int i = 0; i < 32 * 16 * 3; ++i) picture.pixels[i] = uint8_t(i * 13);
         picture.Save(path.c_str());
     }},
    {"registry", "registry.reg",
     [](const std::string& path) {
         setenv("TAVRINEL_REGISTRY", path.c_str(), 1);
         platform::SetRegistryString("SOFTWARE\\Game", "location", "/opt/game");
         unsetenv("TAVRINEL_REGISTRY");
     }},
};

// What a case puts under the new file's name; `outside` is a file in another folder.
struct Stand {
    const char* what;
    void (*make)(const std::string& fresh, const std::string& outside);
    bool saves;  // whether the save can be made over it
};

const Stand STANDS[] = {
    {"a file an earlier run left", [](const std::string& fresh, const std::string&) { WriteWholeFile(fresh, "torn"); },
     true},
    {"a link to a file elsewhere",
     [](const std::string& fresh, const std::string& outside) { fs::create_symlink(outside, fresh); }, true},
    {"a link to a missing file elsewhere",
     [](const std::string& fresh, const std::string& outside) { fs::create_symlink(outside + ".none", fresh); }, true},
    {"a link to /dev/zero",
     [](const std::string& fresh, const std::string&) { fs::create_symlink("/dev/zero", fresh); }, true},
    {"a pipe", [](const std::string& fresh, const std::string&) { ASSERT_EQ(::mkfifo(fresh.c_str(), 0600), 0); }, true},
    {"an empty folder", [](const std::string& fresh, const std::string&) { fs::create_directory(fresh); }, true},
    {"a folder with a file in it",
     [](const std::string& fresh, const std::string&) {
         fs::create_directory(fresh);
         WriteWholeFile(fresh + "/kept", "kept");
     },
     false},
};

bool IsLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

TEST(ReplacedFiles, WhateverStandsUnderTheNewNameTheSaveLandsInTheFolderWithoutWaiting) {
    for (const Writer& writer : WRITERS) {
        // What the writer saves into a folder where nothing is in its way.
        std::string expected;
        {
            TempDir clean;
            ScopedWorkingDir inDir{clean.path()};
            writer.save(clean.File(writer.file));
            expected = ReadWholeFile(clean.File(writer.file));
            ASSERT_FALSE(expected.empty()) << writer.what;
        }
        for (const Stand& stand : STANDS) {
            SCOPED_TRACE(std::string(writer.what) + " over " + stand.what);
            TempDir dir, elsewhere;
            ScopedWorkingDir inDir{dir.path()};
            const std::string path = dir.File(writer.file), fresh = path + ".new";
            const std::string outside = elsewhere.File("player data");
            WriteWholeFile(outside, "what the link names");
            WriteWholeFile(path, "the previous file");
            stand.make(fresh, outside);
            testing::internal::CaptureStderr();
            const bool inTime = EndsWithoutWaitingOnPipe(fresh, [&] { writer.save(path); });
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_TRUE(inTime) << "the save waited";
            EXPECT_EQ(ReadWholeFile(outside), "what the link names") << "written outside the folder";
            EXPECT_FALSE(fs::exists(outside + ".none")) << "made outside the folder";
            EXPECT_FALSE(IsLink(path)) << "a link put in place of the file";
            if (stand.saves) {
                EXPECT_EQ(ReadWholeFile(path), expected) << "not saved";
                EXPECT_FALSE(fs::exists(fs::symlink_status(fresh))) << "the new file's name is left";
                EXPECT_EQ(said, "");
            } else {
                EXPECT_EQ(ReadWholeFile(path), "the previous file");
                EXPECT_EQ(ReadWholeFile(fresh + "/kept"), "kept") << "what was in the folder is kept";
                EXPECT_EQ(said.rfind("Could not save ", 0), 0u) << said;
                EXPECT_NE(said.find(std::string(writer.file) + ": Directory not empty\n"), std::string::npos) << said;
            }
        }
    }
}

}  // namespace
