// The rooms of the tree, held against the table the project's map gives them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/temp_dir.h"
#include "structure/rooms_check.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty text, which then shows up as a table without rows.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// check reads it.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Comparing one string instead of a vector makes a failed expectation print the breaches line by
// line.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

TEST(Rooms, TheTreeKeepsToTheTable) {
    const fs::path root = TAVRINEL_SOURCE_DIR;
    std::vector<RoomRule> rules = ParseRoomsTable(ReadText(root / "docs" / "ARCHITECTURE.md"));
    // Stops here when the table did not parse, before the tree is judged by a partial set of
    // rules.
    ASSERT_GE(rules.size(), 13u) << "every room has its row";
    EXPECT_EQ(Joined(CheckRooms(root, rules)), "");
}

// Shared by the tests below. It covers a blank cell, two entries in one cell, a single header as
// an entry, a nested room and the "*" of a room that may use everything.
const char* const SMALL_TABLE = R"(
<!-- rooms table: -->
| room | may include | system |
|---|---|---|
| `platform/` | | `SDL` |
| `support/` | `platform/` | |
| `engine/` | `support/`, `platform/clock.h` | |
| `drivers/opengl/` | `engine/` | `OpenGL` |
| `tests/` | `*` | `*` |
<!-- end of rooms table -->
)";

TEST(Rooms, TheTableReadsAsRows) {
    std::vector<RoomRule> rules = ParseRoomsTable(SMALL_TABLE);
    ASSERT_EQ(rules.size(), 5u);
    EXPECT_EQ(rules[0].room, "platform/");
    EXPECT_TRUE(rules[0].mayUse.empty());
    EXPECT_EQ(rules[0].system, std::vector<std::string>{"SDL"});
    EXPECT_EQ(rules[2].mayUse, (std::vector<std::string>{"support/", "platform/clock.h"}));
    // Compares addresses: the result must be the very row inside the vector, not an equal one.
    EXPECT_EQ(RoomOf(rules, "drivers/opengl/gl_device.cpp"), &rules[3]);
    // The table has "drivers/opengl/" but no "drivers/", so a sibling folder belongs to no room.
    EXPECT_EQ(RoomOf(rules, "drivers/other/x.cpp"), nullptr);
    EXPECT_TRUE(ParseRoomsTable("| `engine/` | `support/` | |").empty()) << "rows outside the markers do not count";
}

// Covers each way to an empty name (no extension, C library, test framework), prefixes by file and
// by folder, and the "?" left for the rest.
TEST(Rooms, SystemHeadersByLibrary) {
    struct Case {
        const char* header;
        const char* library;
    } cases[] = {{"vector", ""},          {"cstdint", ""},         {"stdlib.h", ""},
                 {"gtest/gtest.h", ""},   {"SDL.h", "SDL"},        {"SDL2/SDL_image.h", "SDL"},
                 {"unistd.h", "POSIX"},   {"sys/wait.h", "POSIX"}, {"X11/Xlib.h", "X11"},
                 {"enet/enet.h", "ENet"}, {"GL/gl.h", "OpenGL"},   {"ft2build.h", "FreeType"},
                 {"png.h", "libpng"},     {"assimp/scene.h", "?"}};
    for (const Case& c : cases) EXPECT_EQ(SystemLibraryOf(c.header), c.library) << c.header;
}

// A small tree with one file of each kind of breach beside allowed ones.
TEST(Rooms, EveryKindOfBreachIsNamed) {
    TempDir dir;
    const fs::path root = dir.path();
    WriteText(root / "platform/clock.h", "#pragma once\n#include <SDL.h>\n");
    WriteText(root / "platform/window.h", "#pragma once\n");
    WriteText(root / "support/image.h", "#pragma once\n#include \"platform/window.h\"\n");
    WriteText(root / "engine/timer.cpp",
              "#include \"engine/timer.h\"\n#include \"platform/clock.h\"\n#include \"support/image.h\"\n"
              "#include <vector>\n");
    WriteText(root / "engine/timer.h", "#pragma once\n");
    // Four breaches in four lines, the second with blanks around its hash to try the include
    // pattern.
    WriteText(root / "engine/bad.cpp",
              "#include \"platform/window.h\"\n  #  include <SDL.h>\n#include \"engine/missing.h\"\n"
              "#include \"drivers/opengl/gl.h\"\n");
    // This file has to exist, or the last include of bad.cpp would be reported as not in the tree
    // instead of not open.
    WriteText(root / "drivers/opengl/gl.h", "#pragma once\n#include <GL/gl.h>\n#include \"engine/timer.h\"\n");
    // The unknown library and the foreign room are both let through by the "*" entries of the
    // tests/ row.
    WriteText(root / "tests/anything.cpp", "#include <assimp/scene.h>\n#include \"drivers/opengl/gl.h\"\n");
    WriteText(root / "stray/file.cpp", "\n");
    WriteText(root / "docs/notes.h", "#include \"nowhere.h\"\n");  // not a room: never read
    std::vector<RoomRule> rules = ParseRoomsTable(SMALL_TABLE);
    // The order is part of the expectation: files sorted by path, and within a file the order of
    // its lines.
    EXPECT_EQ(Joined(CheckRooms(root, rules)),
              "engine/bad.cpp: platform/window.h is not open to engine/\n"
              "engine/bad.cpp: <SDL.h> (SDL) is not open to engine/\n"
              "engine/bad.cpp: \"engine/missing.h\" is not in the tree\n"
              "engine/bad.cpp: drivers/opengl/gl.h is not open to engine/\n"
              "stray/file.cpp: in no room of the table\n");
    EXPECT_EQ(Joined(CheckRooms(root, {})), "the rooms table is missing or empty\n");
}

}  // namespace
