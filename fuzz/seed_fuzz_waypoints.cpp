// Seeds of fuzz_waypoints: every generated arena's "waypoint.dat", whole and cut short.
#include "seed_game_content.h"

int main(int argc, char** argv) {
    return argc >= 2 && seed::PutEveryLevelsFile(seed::EnterRunFolder(argv[1]), "waypoint.dat") > 0 ? 0 : 1;
}
