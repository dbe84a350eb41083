// The front end's own animated pointer: 32 pictures played at about 31 frames a second,
// drawn as a textured quad whose top-left corner is the cursor position.
#pragma once
#include <cstdint>

class Material;
class Mouse;
class RenderDevice;
class Texture;

constexpr int32_t POINTER_FRAMES = 32;
extern const char pointer_frame_names[POINTER_FRAMES][40];

class MousePointer {
public:
    // Loads the 32 frames and builds the material; status 0 only when all of it was made.
    MousePointer();
    // The one pointer lives until shut-down; its frames and material go with it (after the
    // device has let go of them).
    ~MousePointer();
    MousePointer(const MousePointer&) = delete;
    MousePointer& operator=(const MousePointer&) = delete;

    void Upload(RenderDevice* device);
    void Release(RenderDevice* device);
    void Draw(RenderDevice* device);

    int32_t status = 1;
    float x = 320, y = 240;
    Texture* frames[POINTER_FRAMES] = {};
    Material* material = nullptr;
    Mouse* mouse = nullptr;  // not owned
    float scale = 1.0f;
    int32_t frame = 0;
};
