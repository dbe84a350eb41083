// ".pvf" over arbitrary bytes: loaded, then played onto a small mesh with frame numbers up to
// the character table's last, as the player update queues them.
#include <cstdint>

#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "game/animation_queue.h"
#include "game/vertex_animation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VertexAnimation animation;
    LoadPVFFromMemory(animation, data, size, "fuzz.pvf", nullptr);
    MeshObject object(16, 4);
    for (int32_t p = 0; p < 4; ++p)
        for (int32_t k = 0; k < 3; ++k) object.mesh->polygons[p].corners[k] = &object.mesh->vertices[p * 3 + k];
    AnimationQueue queue;
    queue.PushRange(0, 3);
    queue.PushRange(266, 269);
    for (int step = 0; step < 12; ++step)
        if (!queue.Step(&object, &animation, 0.5f, 0, nullptr)) queue.PushRange(58, 67);
    return 0;
}
