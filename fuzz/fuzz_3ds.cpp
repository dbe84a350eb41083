// The 3DS reader over arbitrary bytes: a model file is loaded, posed, walked and welded as
// the game's users do, then deleted.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/camera_node.h"
#include "engine/object_set.h"
#include "engine/texture.h"

namespace {
// Texture names come from the input; a missing one must not end the run.
void IgnoreMissingTexture(const char*) {}

const std::string& InputPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("fuzz_3ds_" + std::to_string(getpid()) + ".3ds")).string();
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetMissingTextureHandler(IgnoreMissingTexture);
    FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);

    TextureLibrary shared;
    for (int pass = 0; pass < 2; ++pass) {  // twice: reader state carried between loads
        ObjectSet3DS set(InputPath().c_str(), "/nonexistent/", &shared);
        if (set.loadError == 0 && set.GetScene()) {
            for (int i = 0; i < set.GetMeshObjectCount(); ++i) set.GetMeshObject(i)->mesh->Weld(0.0001f);
            set.SetFrame(float(set.endFrame) * 0.5f);
            CameraNode camera;
            camera.Attach(set.GetScene());
            set.GetScene()->Update();
            set.GetScene()->CollectVisible(&camera);
        }
        set.DeleteContents();
    }
    std::remove(InputPath().c_str());
    return 0;
}
