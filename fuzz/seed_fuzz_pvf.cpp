// Seeds of fuzz_pvf: the four character animations (whole, and cut short) and the other
// animations the content holds.
#include "seed_game_content.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    std::filesystem::path dir = seed::EnterRunFolder(argv[1]);
    int n = 0;
    for (const char* model : {"male1", "male2", "female1", "female2"}) {
        std::string bytes = seed::ReadMember(std::string("graphics.dat/models/") + model + "/model.pvf");
        if (bytes.empty()) continue;
        // The cuts of a whole character are large; one of each is enough.
        seed::Put(dir, std::string(model) + ".pvf", bytes);
        if (n++ == 0) seed::Put(dir, "cut.pvf", bytes.substr(0, 14 + 3 * (4 + 12 * 8) + 7));
    }
    return n ? 0 : 1;
}
