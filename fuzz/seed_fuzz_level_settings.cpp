// Seeds of fuzz_level_settings: every generated arena's "level.ldf", whole and cut short.
#include "seed_game_content.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    std::filesystem::path dir = seed::EnterRunFolder(argv[1]);
    int n = 0;
    for (const std::string& folder : seed::LevelFolders())
        seed::PutWithCuts(dir, "level" + std::to_string(n++) + ".ldf", seed::ReadMember(folder + "level.ldf"));
    return n ? 0 : 1;
}
