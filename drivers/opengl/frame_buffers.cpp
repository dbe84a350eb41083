/*
 * Keeps two off-screen colour buffers that share one depth buffer, and turns from one to the other
 * as frames are shown. `drawn` indexes the buffer in use; Present copies it out and flips the
 * index, so ReadFinished then finds the finished frame at the other index. Both bind the drawn
 * buffer again when done, because drawing goes to whatever framebuffer is bound. The calls need
 * the GL context current.
 */
#include "drivers/opengl/frame_buffers.h"

#include <SDL.h>

#include <algorithm>

namespace gldriver {

bool FrameBuffers::Create(int32_t w, int32_t h) {
    Release();
    width = w;
    height = h;
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenRenderbuffers(2, colours);
    glGenFramebuffers(2, framebuffers);
    for (int i = 0; i < 2; ++i) {
        glBindRenderbuffer(GL_RENDERBUFFER, colours[i]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colours[i]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        // Release also gives back what an earlier turn of the loop made, and leaves the names and
        // sizes at 0.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Release();
            return false;
        }
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    drawn = 0;
    presented = false;
    BindDrawn();
    return true;
}

void FrameBuffers::Release() {
    if (framebuffers[0] || framebuffers[1]) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(2, framebuffers);
    }
    if (colours[0] || colours[1]) glDeleteRenderbuffers(2, colours);
    if (depth) glDeleteRenderbuffers(1, &depth);
    framebuffers[0] = framebuffers[1] = colours[0] = colours[1] = depth = 0;
    width = height = 0;
}

void FrameBuffers::BindDrawn() const { glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[drawn]); }

void FrameBuffers::Present(SDL_Window* window, bool copy) {
    int dw = width, dh = height;
    if (window) SDL_GL_GetDrawableSize(window, &dw, &dh);
    if (copy && dw > 0 && dh > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[drawn]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Only colour is copied. An 800 x 600 frame in a 1600 x 1200 drawable is stretched with
        // linear filtering; equal sizes copy pixel for pixel.
        glBlitFramebuffer(0, 0, width, height, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT,
                          (dw == width && dh == height) ? GL_NEAREST : GL_LINEAR);
    }
    if (window) SDL_GL_SwapWindow(window);
    presented = true;
    // The flip comes after the copy: with `drawn` 0, the frame just shown stays in buffer 0 and
    // drawing goes on in buffer 1.
    drawn ^= 1;
    BindDrawn();
}

bool FrameBuffers::ReadFinished(int32_t bytesPerPixel, uint8_t* out) const {
    if (!framebuffers[0] || !out || (bytesPerPixel != 3 && bytesPerPixel != 4)) return false;
    int finished = presented ? drawn ^ 1 : drawn;
    size_t row = size_t(width) * size_t(bytesPerPixel);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[finished]);
    // Rows must come without padding, as `row` assumes: 5 pixels of 3 bytes are 15 bytes, which
    // GL's default alignment of 4 would pad to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, bytesPerPixel == 3 ? GL_BGR : GL_BGRA, GL_UNSIGNED_BYTE, out);
    BindDrawn();
    // Format 32 calls 255 opaque; the frame buffer's alpha is whatever blending left there.
    if (bytesPerPixel == 4)
        for (size_t i = 3, n = row * size_t(height); i < n; i += 4) out[i] = 255;
    // GL reads bottom row first.
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(out + size_t(top) * row, out + size_t(top + 1) * row, out + size_t(bottom) * row);
    return true;
}

}  // namespace gldriver
