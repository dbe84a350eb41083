// Seeds of fuzz_resource_index: the generated "resource.dat", cut short, and with an unknown tag.
#include "seed_game_content.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    std::filesystem::path dir = seed::EnterRunFolder(argv[1]);
    std::string bytes = seed::ReadMember("resource.dat");
    if (bytes.empty()) return 1;
    seed::PutWithCuts(dir, "resource.dat", bytes);
    seed::Put(dir, "unknown_tag.dat", std::string("SOUNDHEADER\0", 12) + bytes);
    return 0;
}
