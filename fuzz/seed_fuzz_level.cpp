// Seeds of fuzz_level: every generated arena's "level.3ds", whole and cut short.
#include "seed_game_content.h"

int main(int argc, char** argv) {
    return argc >= 2 && seed::PutEveryLevelsFile(seed::EnterRunFolder(argv[1]), "level.3ds") > 0 ? 0 : 1;
}
