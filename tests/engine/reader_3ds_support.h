// Shared by the 3DS reader tests: writing a model or raw chunks to a file and loading it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "engine/object_set.h"
#include "tools/lib/model_3ds_writer.h"

struct Model3dsFixture {
    TempDir dir;
    std::string Write(const Model3ds& model, const std::string& name = "model.3ds") {
        std::string path = dir.File(name);
        WriteModel3ds(model, path);
        return path;
    }
    std::string WriteBytes(const std::vector<uint8_t>& bytes, const std::string& name = "raw.3ds") {
        std::string path = dir.File(name);
        WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
    std::unique_ptr<ObjectSet3DS> Load(const std::string& path, TextureLibrary* library = nullptr) {
        return std::make_unique<ObjectSet3DS>(path.c_str(), (dir.path().string() + "/").c_str(), library);
    }
    std::unique_ptr<ObjectSet3DS> Load(const Model3ds& model) { return Load(Write(model)); }
};

// An object set whose contents are deleted with it.
struct LoadedSet {
    std::unique_ptr<ObjectSet3DS> set;
    explicit LoadedSet(std::unique_ptr<ObjectSet3DS> s) : set(std::move(s)) {}
    ~LoadedSet() {
        if (set) set->DeleteContents();
    }
    ObjectSet3DS* operator->() { return set.get(); }
};

// A triangle, its vertices in the engine's terms.
inline Model3ds::Mesh Triangle(const std::string& name, const Vector3& offset = {}) {
    Model3ds::Mesh mesh;
    mesh.name = name;
    mesh.vertices = {offset.Plus({0, 0, 0}), offset.Plus({1, 0, 0}), offset.Plus({0, 1, 0})};
    Model3ds::Face face;
    face.corners[0] = 0;
    face.corners[1] = 1;
    face.corners[2] = 2;
    mesh.faces.push_back(face);
    return mesh;
}
