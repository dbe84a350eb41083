// The plug-in's outside: its four exports and nothing more, and the platform and support
// libraries taken from the game's shared copies rather than linked into it. A second copy
// would hold a second application window, archive state and codec registry.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "common/run_program.h"

namespace {

const std::string plugin = std::string(TAVRINEL_RUN_DIR) + "/direct3d.so";

std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.insert(line);
    return lines;
}

TEST(PluginExports, OnlyTheFourExportsAndNoCodeOfTheSharedLibraries) {
    ProgramResult r = RunProgram("/usr/bin/nm", {"-D", "--defined-only", "--format=just-symbols", plugin}, ".");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> symbols = Lines(r.out);
    for (const char* name : {"GetIDevices", "GetIVersion", "GetIDriverName", "GetILogo"})
        EXPECT_EQ(symbols.count(name), 1u) << name;
    for (const std::string& s : symbols) EXPECT_NE(s.rfind("_Z", 0), 0u) << "a C++ symbol leaves the plug-in: " << s;
}

TEST(PluginExports, TheSharedLibrariesAreTheGamesOwn) {
    ProgramResult r = RunProgram("/usr/bin/readelf", {"-d", plugin}, ".");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("[libsupport.so]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[libplatform.so]"), std::string::npos) << r.out;
    // No support code inside: the archive reader's entry point is not defined here.
    ProgramResult all = RunProgram("/usr/bin/nm", {"--defined-only", "--demangle", plugin}, ".");
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.out.find("GetAppWindow"), std::string::npos);
    EXPECT_EQ(all.out.find("lstream::"), std::string::npos);
}

}  // namespace
