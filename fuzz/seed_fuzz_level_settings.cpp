// Seeds of fuzz_level_settings: every generated arena's "level.ldf", whole and cut short.
#include "seed_game_content.h"

int main(int argc, char** argv) {
    return argc >= 2 && seed::PutEveryLevelsFile(seed::EnterRunFolder(argv[1]), "level.ldf") > 0 ? 0 : 1;
}
