/*
 * Reads the table of rooms out of a Markdown text and holds the include lines of a source tree
 * against it. The table becomes a list of rules, one per row; each source file is matched to its
 * rule by path prefix, and then its includes are judged one line at a time. Bracketed includes are
 * mapped to a library name and looked up in the rule's system list, while quoted ones are resolved
 * to a file of the tree and compared with the rule's path prefixes. Breaches are collected as
 * text, so one run reports them all.
 */
#include "structure/rooms_check.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Left open after the colon, so the marker line can carry more text before its comment closes.
const char* const TABLE_BEGIN = "<!-- rooms table:";
const char* const TABLE_END = "<!-- end of rooms table -->";

// Folders of the tree that hold no sources of a room.
const std::set<std::string> NOT_ROOMS = {"docs", "scripts", "cmake", ".ci", ".git"};

// Starts behind the leading bar and closes a cell at each later one, so "| `a/` | | `X` |" gives
// three cells, the middle one a blank. Text after the last bar is dropped: a row without its
// closing bar loses its last cell.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '|') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

// Takes only what stands between backticks, so commas and plain words in a cell are ignored and a
// blank cell gives an empty list.
std::vector<std::string> Quoted(const std::string& cell) {
    std::vector<std::string> names;
    static const std::regex quoted("`([^`]+)`");
    for (std::sregex_iterator it(cell.begin(), cell.end(), quoted), end; it != end; ++it) names.push_back((*it)[1]);
    return names;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Library names must match whole, unlike the path prefixes in MayUse.
bool Allows(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), "*") != list.end() ||
           std::find(list.begin(), list.end(), value) != list.end();
}

// A room may use its own files without saying so in its row. An entry is a plain prefix, so it can
// open a whole folder ("support/") or a single header ("platform/clock.h").
bool MayUse(const RoomRule& rule, const std::string& target) {
    if (StartsWith(target, rule.room)) return true;
    for (const std::string& prefix : rule.mayUse)
        if (prefix == "*" || StartsWith(target, prefix)) return true;
    return false;
}

bool IsSource(const fs::path& p) {
    std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".c" || ext == ".hpp";
}

// Works on the text of the paths alone and gives forward slashes, the form the table's prefixes
// are written in.
std::string Relative(const fs::path& root, const fs::path& p) { return p.lexically_relative(root).generic_string(); }

}  // namespace

std::vector<RoomRule> ParseRoomsTable(const std::string& markdown) {
    std::vector<RoomRule> rules;
    size_t begin = markdown.find(TABLE_BEGIN);
    size_t end = markdown.find(TABLE_END);
    // Without both markers in this order there is no table; the empty result is what CheckRooms
    // reports as missing.
    if (begin == std::string::npos || end == std::string::npos || end < begin) return rules;
    std::istringstream in(markdown.substr(begin, end - begin));
    std::string line;
    int row = 0;
    while (std::getline(in, line)) {
        // This also passes over the marker line itself, which the cut text begins with.
        if (line.empty() || line[0] != '|') continue;
        if (row++ < 2) continue;  // the header and the rule under it
        std::vector<std::string> cells = Cells(line);
        if (cells.size() < 3) continue;
        std::vector<std::string> room = Quoted(cells[0]);
        // A row must name exactly one room in backticks; other rows are skipped without a word.
        if (room.size() != 1) continue;
        rules.push_back({room[0], Quoted(cells[1]), Quoted(cells[2])});
    }
    return rules;
}

// The result points into the given vector, so it holds only while that vector lives unchanged. Of
// two rows with the same room the first wins, since a later one must be strictly longer.
const RoomRule* RoomOf(const std::vector<RoomRule>& rules, const std::string& path) {
    const RoomRule* best = nullptr;
    for (const RoomRule& r : rules)
        if (StartsWith(path, r.room) && (!best || r.room.size() > best->room.size())) best = &r;
    return best;
}

std::string SystemLibraryOf(const std::string& header) {
    // C++ headers have no extension; the C library's keep theirs.
    static const std::set<std::string> c_library = {
        "assert.h", "ctype.h",  "errno.h",  "float.h",  "inttypes.h", "limits.h", "locale.h", "math.h", "setjmp.h",
        "signal.h", "stdarg.h", "stddef.h", "stdint.h", "stdio.h",    "stdlib.h", "string.h", "time.h", "wchar.h"};
    // Needs both no dot and no slash: "vector" passes here, but a name with a folder goes on to
    // the lists below.
    if (header.find('.') == std::string::npos && header.find('/') == std::string::npos) return "";
    if (c_library.count(header)) return "";
    for (const char* open : {"gtest/", "gmock/", "benchmark/"})
        if (StartsWith(header, open)) return "";
    struct Family {
        const char* prefix;
        const char* library;
    };
    static const Family families[] = {
        {"SDL.h", "SDL"},       {"SDL2/", "SDL"},           {"SDL_", "SDL"},           {"unistd.h", "POSIX"},
        {"fcntl.h", "POSIX"},   {"dlfcn.h", "POSIX"},       {"spawn.h", "POSIX"},      {"strings.h", "POSIX"},
        {"pthread.h", "POSIX"}, {"poll.h", "POSIX"},        {"sys/", "POSIX"},         {"netinet/", "POSIX"},
        {"arpa/", "POSIX"},     {"cpuid.h", "GCC"},         {"enet/", "ENet"},         {"X11/", "X11"},
        {"GL/", "OpenGL"},      {"ft2build.h", "FreeType"}, {"freetype/", "FreeType"}, {"zlib.h", "zlib"},
        {"png.h", "libpng"},    {"jpeglib.h", "libjpeg"},   {"jerror.h", "libjpeg"},   {"libdeflate.h", "libdeflate"},
        {"immintrin.h", "GCC"}, {"malloc.h", "glibc"},
    };
    // The first matching prefix decides, so "sys/wait.h" is caught by "sys/" and gives POSIX.
    for (const Family& f : families)
        if (StartsWith(header, f.prefix)) return f.library;
    return "?";
}

std::vector<std::string> CheckRooms(const fs::path& root, const std::vector<RoomRule>& rules) {
    std::vector<std::string> breaches;
    // An empty table is itself a breach, so a lost marker cannot pass as a tree without faults.
    if (rules.empty()) return {"the rooms table is missing or empty"};
    // Group 1 is the opening sign, which tells the two kinds of include apart, and group 2 the
    // header. Blanks are allowed around the hash, but an include behind // does not match.
    static const std::regex include_line(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<fs::path> files;
    for (const fs::directory_entry& top : fs::directory_iterator(root)) {
        std::string name = top.path().filename().string();
        // Only folders directly under the root are entered, and the prefix test leaves out every
        // build folder, such as "build" or "build-asan".
        if (!top.is_directory() || NOT_ROOMS.count(name) || StartsWith(name, "build")) continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(top.path()))
            if (e.is_regular_file() && IsSource(e.path())) files.push_back(e.path());
    }
    // Directory iteration has no promised order; sorting keeps the report the same from run to
    // run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::string path = Relative(root, file);
        const RoomRule* rule = RoomOf(rules, path);
        if (!rule) {
            // Without a rule there is nothing to judge the includes by, so such a file gives this
            // one breach only.
            breaches.push_back(path + ": in no room of the table");
            continue;
        }
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, include_line)) continue;
            std::string header = m[2];
            if (m[1] == "<") {
                std::string library = SystemLibraryOf(header);
                // An empty name means open to every room. An unknown header comes as "?", which a
                // "*" in the row's system list lets through.
                if (!library.empty() && !Allows(rule->system, library))
                    breaches.push_back(path + ": <" + header + "> (" +
                                       (library == "?" ? "an outside header" : library) + ") is not open to " +
                                       rule->room);
                continue;
            }
            // Beside the file, then from the top of the tree, then from tests/ (the test
            // helpers' include folder).
            std::string target;
            // The first candidate that exists is taken, so a header beside the file hides one of
            // the same name further up.
            for (const fs::path& candidate : {file.parent_path() / header, root / header, root / "tests" / header}) {
                if (fs::is_regular_file(candidate)) {
                    // Normalizing folds "engine/../platform/clock.h" into "platform/clock.h";
                    // otherwise a path with ".." would be judged by the folder it starts in.
                    target = Relative(root, candidate.lexically_normal());
                    break;
                }
            }
            if (target.empty()) {
                breaches.push_back(path + ": \"" + header + "\" is not in the tree");
                continue;
            }
            if (!MayUse(*rule, target)) breaches.push_back(path + ": " + target + " is not open to " + rule->room);
        }
    }
    return breaches;
}
