// The setup and uninstall programs under a file-size limit (`prlimit --fsize`) smaller than
// the registry file they rewrite: the write fails as on a full disk, the program says so and
// ends with 1, and the registry file stays as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/run_program.h"
#include "common/temp_dir.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* SIZE_LIMIT = "--fsize=16384";

TEST(InstallProgramsUnderALimit, FailTheRewriteAndKeepTheRegistryFile) {
    TempDir dir;
    const fs::path run = TAVRINEL_RUN_DIR;
    for (const char* file : {"launcher.ini", "setup", "uninstall"}) fs::copy_file(run / file, dir.path() / file);
    const std::string registry = dir.File("registry.reg");
    // Another program's keys make the file larger than the limit, through the registry's
    // own writer.
    const char* previous = std::getenv("TAVRINEL_REGISTRY");
    const std::string kept = previous ? previous : "";
    setenv("TAVRINEL_REGISTRY", registry.c_str(), 1);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(platform::SetRegistryString(("SOFTWARE\\Other\\Key" + std::to_string(i)).c_str(), "location",
                                              "/home/player/somewhere/else/entirely"),
                  platform::REGISTRY_OK);
    if (previous)
        setenv("TAVRINEL_REGISTRY", kept.c_str(), 1);
    else
        unsetenv("TAVRINEL_REGISTRY");
    ASSERT_GT(fs::file_size(registry), 16384u);
    const std::vector<std::string> env = {"TAVRINEL_REGISTRY=" + registry};
    auto underLimit = [&](const char* program) {
        return RunProgram("/usr/bin/prlimit", {SIZE_LIMIT, "--", dir.File(program)}, dir.path().string(), env);
    };

    std::string before = ReadWholeFile(registry);
    ProgramResult setup = underLimit("setup");
    EXPECT_EQ(setup.exitCode, 1) << "-1: killed (SIGXFSZ)\n" << setup.err;
    EXPECT_NE(setup.err.find("cannot change the installation record"), std::string::npos) << setup.err;
    EXPECT_EQ(ReadWholeFile(registry), before);
    EXPECT_EQ(NewFilesBeside(registry), std::vector<std::string>{});

    // Installed without the limit; then uninstall under it.
    ASSERT_EQ(RunProgram(dir.File("setup"), {}, dir.path().string(), env).exitCode, 0);
    before = ReadWholeFile(registry);
    ProgramResult uninstall = underLimit("uninstall");
    EXPECT_EQ(uninstall.exitCode, 1) << "-1: killed (SIGXFSZ)\n" << uninstall.err;
    EXPECT_NE(uninstall.err.find("cannot change the installation record"), std::string::npos) << uninstall.err;
    EXPECT_EQ(ReadWholeFile(registry), before);
    EXPECT_EQ(NewFilesBeside(registry), std::vector<std::string>{});
}

}  // namespace
