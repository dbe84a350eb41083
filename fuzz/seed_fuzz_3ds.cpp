// Writes the seed corpus of the 3DS reader's fuzz target: models from the writer with every
// kind of chunk the reader knows, and a few broken ones.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/lib/model_3ds_writer.h"

namespace {
// Writes the bytes as they are, in binary mode so that no byte is translated. An earlier file of
// that name is replaced, and an empty vector leaves a file of no length.
void Save(const std::filesystem::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A unit square cut into two triangles along the diagonal from vertex 0 to vertex 2. The two faces
// differ on purpose: only the first carries the material name and only the second has its wrap
// flags set, so one mesh holds both variants. An empty material leaves both faces without one.
Model3ds::Mesh Quad(const std::string& name, const std::string& material) {
    Model3ds::Mesh mesh;
    mesh.name = name;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The second face uses corners 0, 2 and 3, so its u values are 0, 0.95 and 0.05.
    mesh.uvs = {{0, 0}, {0.95f, 0}, {0.95f, 1}, {0.05f, 1}};
    Model3ds::Face a, b;
    a.corners[0] = 0, a.corners[1] = 1, a.corners[2] = 2;
    b.corners[0] = 0, b.corners[1] = 2, b.corners[2] = 3;
    a.material = material;
    b.wrapU = b.wrapV = true;
    mesh.faces = {a, b};
    // The rotation is assigned first because it replaces the whole matrix; the other way round it
    // would wipe the offset in row 3.
    mesh.frame = RotationMatrix(0.2f, 0.4f, 0.6f);
    mesh.frame.SetRow(3, {1, 2, 3});
    return mesh;
}

// One model with the optional parts filled in. Names tie the parts together, so they must match:
// the face material "skin", the meshes "body" and "head", the camera "cam" and the light "lamp"
// each appear again under the same spelling.
Model3ds Everything() {
    Model3ds model;
    Model3ds::Material m;
    m.name = "skin";
    m.texture = "skin.png";
    m.texture2 = "chrome.png";
    m.opacityMap = "mask.png";
    m.transparency = 40;
    m.additive = true;
    m.twoSided = true;
    m.shading = 1;
    model.materials.push_back(m);
    model.meshes = {Quad("body", "skin"), Quad("head", "")};
    Model3ds::Camera camera;
    camera.name = "cam";
    model.cameras.push_back(camera);
    Model3ds::Light light;
    light.name = "lamp";
    model.lights.push_back(light);
    model.fog.present = model.fog.enabled = true;

    // Some keys carry these values and others an empty spline, so a single track mixes both.
    Model3ds::Spline spline{0.5f, 0.2f, -0.3f, 0.4f, 0.6f};
    Model3ds::Node body;
    body.name = "body";
    body.id = 0;
    body.hasPivot = true;
    body.pivot = {0.5f, 0.5f, 0};
    body.position = {{0, {0, 0, 0}, spline}, {10, {5, 0, 0}, {}}, {20, {5, 5, 0}, spline}};
    Quaternion q;
    q.SetAxisAngle({0, 1, 0}, 1.0f);
    body.rotation = {{0, Quaternion(), {}}, {15, q, spline}};
    body.roll = {{0, 0.3f, {}}};
    // The parents run from head (1) to the dummy (2) to body (0). The head stands before its
    // parent in the node list, so a parent id can point forward.
    Model3ds::Node head;
    head.name = "head";
    head.id = 1;
    head.parent = 2;
    Model3ds::Node dummy;
    dummy.id = 2;
    dummy.parent = 0;
    dummy.dummyName = "neck";
    Model3ds::Node cam;
    cam.kind = Model3ds::NodeKind::Camera;
    cam.name = "cam";
    cam.id = 3;
    cam.fov = {{0, 60, {}}, {10, 45, {}}};
    // The target has the same name as the camera node; only the kind and the id tell them apart.
    Model3ds::Node target;
    target.kind = Model3ds::NodeKind::Target;
    target.name = "cam";
    target.id = 4;
    target.position = {{0, {0, 0, 10}, {}}};
    Model3ds::Node lamp;
    lamp.kind = Model3ds::NodeKind::Light;
    lamp.name = "lamp";
    lamp.id = 5;
    model.nodes = {body, head, dummy, cam, target, lamp};
    return model;
}
}  // namespace

int main(int argc, char** argv) {
    // Without a folder nothing is written.
    if (argc < 2) return 1;
    std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> full = EncodeModel3ds(Everything());
    Save(dir, "everything.3ds", full);

    Model3ds plain;
    plain.meshes = {Quad("only", "")};
    Save(dir, "plain.3ds", EncodeModel3ds(plain));

    // Cut short, and with a length that reaches past its parent.
    Save(dir, "truncated.3ds", std::vector<uint8_t>(full.begin(), full.begin() + long(full.size() / 2)));
    // The patch goes into a copy, and the size test keeps both writes inside it.
    std::vector<uint8_t> overlong = full;
    if (overlong.size() > 30) overlong[24] = 0xff, overlong[25] = 0xff;
    Save(dir, "overlong.3ds", overlong);

    // A parent loop.
    Model3ds loop;
    loop.meshes = {Quad("a", ""), Quad("b", "")};
    Model3ds::Node a, b;
    // Node 0 names 1 as its parent and node 1 names 0, so climbing from either one never comes to
    // a root.
    a.name = "a", a.id = 0, a.parent = 1;
    b.name = "b", b.id = 1, b.parent = 0;
    loop.nodes = {a, b};
    Save(dir, "loop.3ds", EncodeModel3ds(loop));
    Save(dir, "empty.3ds", {});
    return 0;
}
