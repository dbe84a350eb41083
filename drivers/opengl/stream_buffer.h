// The vertex buffers every draw streams into: one per frame in a ring of three, vertices
// appended behind those already drawn. A buffer is written again only when the GL has
// finished the frame that last used it (a fence tells), so nothing waits and no memory is
// allocated per draw; a frame that needs more room gets a larger buffer once, and a buffer
// goes back to the size the recent frames need when its turn comes after they needed less,
// so one large frame (the warm-up's) does not leave the ring large.
#pragma once
#include <cstddef>
#include <cstdint>

#include "drivers/opengl/device_vertex.h"
#include "drivers/opengl/gl_api.h"

namespace gldriver {

class StreamBuffer {
public:
    // Makes the buffers and binds the first as the array buffer; false without them.
    // `fences`: the context has sync objects (GL 3.2); without them the ring alone keeps
    // frames apart.
    bool Create(bool fences);
    void Release();

    // Room for `count` vertices of `stride` bytes, written by the caller before Unmap;
    // `first` is the index of the first one for glDrawArrays with that stride. Null when
    // count is not positive or the GL refuses. The vertex layout must be set again when
    // Rebound() says so.
    void* Map(int32_t count, size_t stride, int32_t* first);
    void Unmap();
    // Map, copy, Unmap of DeviceVertex records; -1 on failure.
    int32_t Write(const void* vertices, int32_t count);
    // At the end of a frame: the next frame streams into the next buffer.
    void NextFrame();
    // Binds this frame's buffer again as the array buffer (after a draw from another).
    void Bind();
    // True once after the array buffer binding changed.
    bool Rebound();

private:
    static constexpr int RING = 3;
    // The frames whose needs decide a buffer's working size.
    static constexpr int HISTORY = 8;
    struct Slot {
        GLuint id = 0;
        size_t capacity = 0;  // bytes
        GLsync fence = nullptr;
    };
    Slot slots[RING];
    int current = 0;
    size_t used = 0;        // bytes
    size_t frameBytes = 0;  // asked for in this frame, with the records' alignment
    size_t history[HISTORY] = {};
    int historyNext = 0;
    bool mapped = false;
    bool rebound = true;
    bool useFences = false;
};

}  // namespace gldriver
