// Seeds of fuzz_waypoints: every generated arena's "waypoint.dat", whole and cut short.
#include "seed_game_content.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    std::filesystem::path dir = seed::EnterRunFolder(argv[1]);
    int n = 0;
    for (const std::string& folder : seed::LevelFolders())
        seed::PutWithCuts(dir, "waypoint" + std::to_string(n++) + ".dat", seed::ReadMember(folder + "waypoint.dat"));
    return n ? 0 : 1;
}
