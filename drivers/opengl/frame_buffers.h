// The two frame buffers the device draws into in turn, like a flip chain: one is drawn
// while the other holds the last finished frame for GrabScreen. Showing a frame copies it
// to the window, scaled when the window's drawable has another size.
#pragma once
#include <cstdint>

#include "drivers/opengl/gl_api.h"

struct SDL_Window;

namespace gldriver {

class FrameBuffers {
public:
    bool Create(int32_t width, int32_t height);
    void Release();

    // Binds the buffer being drawn.
    void BindDrawn() const;
    // Copies the drawn buffer to the window, shows it and turns to the other buffer. With
    // `copy` false (a video driver that displays nothing) only the swap is made.
    void Present(SDL_Window* window, bool copy);
    // The last finished frame (the drawn one before the first Present) into `out`, width x
    // height pixels, rows top first, as blue, green, red (3 bytes) or blue, green, red,
    // alpha (4 bytes) per pixel.
    bool ReadFinished(int32_t bytesPerPixel, uint8_t* out) const;

    int32_t width = 0, height = 0;

private:
    GLuint framebuffers[2] = {0, 0};
    GLuint colours[2] = {0, 0};
    GLuint depth = 0;
    int drawn = 0;
    bool presented = false;
};

}  // namespace gldriver
