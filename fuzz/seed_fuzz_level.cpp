// Seeds of fuzz_level: every generated arena's "level.3ds", whole and cut short; and a small
// room (a floor, a wall, a water plane, a light and a camera) that keeps mutations cheap.
#include "seed_game_content.h"
#include "tools/lib/model_3ds_writer.h"

namespace {
Model3ds::Mesh Quad(const std::string& name, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    Model3ds::Mesh mesh;
    mesh.name = name;
    mesh.vertices = {a, b, c, d};
    mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Model3ds::Face first, second;
    first.corners[0] = 0, first.corners[1] = 1, first.corners[2] = 2;
    second.corners[0] = 0, second.corners[1] = 2, second.corners[2] = 3;
    mesh.faces = {first, second};
    return mesh;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::filesystem::path dir = seed::EnterRunFolder(argv[1]);
    const int levels = seed::PutEveryLevelsFile(dir, "level.3ds");
    Model3ds room;
    room.meshes = {Quad("floor", {-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}),
                   Quad("wall", {-50, 0, 20}, {50, 0, 20}, {50, 40, 20}, {-50, 40, 20}),
                   Quad("water", {-20, 1, -20}, {-20, 1, 0}, {0, 1, 0}, {0, 1, -20})};
    Model3ds::Light light;
    light.name = "lamp";
    light.position = {0, 30, 0};
    room.lights.push_back(light);
    Model3ds::Camera camera;
    camera.name = "view";
    camera.position = {0, 10, -40};
    room.cameras.push_back(camera);
    const std::vector<uint8_t> bytes = EncodeModel3ds(room);
    seed::PutWithCuts(dir, "room.3ds", std::string(bytes.begin(), bytes.end()));
    return levels > 0 ? 0 : 1;
}
