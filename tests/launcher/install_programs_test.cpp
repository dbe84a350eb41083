// The setup and uninstall programs whatever stands beside the registry file under the name an
// earlier run used for its new file (a folder holding a file): each rewrites the record and
// ends with 0, and what stood there is left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/run_program.h"
#include "common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(InstallPrograms, AFolderUnderTheOldNewFileNameStopsNeitherSetupNorUninstall) {
    TempDir dir;
    const fs::path run = TAVRINEL_RUN_DIR;
    for (const char* file : {"launcher.ini", "setup", "uninstall"}) fs::copy_file(run / file, dir.path() / file);
    const std::string registry = dir.File("registry.reg");
    fs::create_directory(registry + ".new");
    WriteWholeFile(registry + ".new/kept", "kept");
    const std::vector<std::string> env = {"TAVRINEL_REGISTRY=" + registry};
    ProgramResult setup = RunProgram(dir.File("setup"), {}, dir.path().string(), env);
    EXPECT_EQ(setup.exitCode, 0) << setup.err;
    const std::string installed = ReadWholeFile(registry);
    EXPECT_NE(installed.find("\"installed\"=dword:00000001"), std::string::npos) << installed;
    ProgramResult uninstall = RunProgram(dir.File("uninstall"), {}, dir.path().string(), env);
    EXPECT_EQ(uninstall.exitCode, 0) << uninstall.err;
    EXPECT_NE(ReadWholeFile(registry), installed) << "the record was not rewritten";
    EXPECT_EQ(ReadWholeFile(registry + ".new/kept"), "kept");
    EXPECT_EQ(NewFilesBeside(registry), std::vector<std::string>{});
}

}  // namespace
