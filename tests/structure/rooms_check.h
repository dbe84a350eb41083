// The rooms check: the rooms table of docs/ARCHITECTURE.md, and every include of a source
// tree held against it.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

struct RoomRule {
    std::string room;                 // "engine/", "drivers/opengl/"
    std::vector<std::string> mayUse;  // path prefixes; "*" for everything
    std::vector<std::string> system;  // system library names; "*" for everything
};

// The rows between the table's markers; empty when the markers or rows are missing.
std::vector<RoomRule> ParseRoomsTable(const std::string& markdown);

// The room a path of the tree ("engine/timer.cpp") belongs to: the longest room folder it
// starts with; null when none.
const RoomRule* RoomOf(const std::vector<RoomRule>& rules, const std::string& path);

// The system library a bracketed include stands for ("SDL", "POSIX", ...), "" for the
// standard library and the test frameworks, "?" for any other outside header.
std::string SystemLibraryOf(const std::string& header);

// Every breach in the tree under `root`: one line each, "file: what".
std::vector<std::string> CheckRooms(const std::filesystem::path& root, const std::vector<RoomRule>& rules);
