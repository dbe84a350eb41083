/*
 * Hands out write ranges in the current buffer and moves round the ring at the end of each frame.
 * Write goes through Map and Unmap; NextFrame fences the buffer just filled, then waits for the
 * next one's fence before using it. Mapping and resizing act on the bound array buffer, so after
 * binding another one the caller must call Bind before Map.
 */
#include "drivers/opengl/stream_buffer.h"

#include <cstring>

namespace gldriver {

namespace {
constexpr size_t INITIAL_BYTES = size_t(4) << 20;
constexpr size_t MAX_BYTES = size_t(256) << 20;
}  // namespace

bool StreamBuffer::Create(bool fences) {
    useFences = fences;
    for (Slot& s : slots) {
        glGenBuffers(1, &s.id);
        if (!s.id) {
            Release();
            return false;
        }
        glBindBuffer(GL_ARRAY_BUFFER, s.id);
        s.capacity = INITIAL_BYTES;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.capacity), nullptr, GL_STREAM_DRAW);
    }
    current = 0;
    used = 0;
    frameBytes = 0;
    for (size_t& h : history) h = 0;
    glBindBuffer(GL_ARRAY_BUFFER, slots[0].id);
    rebound = true;
    return true;
}

void StreamBuffer::Release() {
    if (mapped) Unmap();
    for (Slot& s : slots) {
        if (s.fence) glDeleteSync(s.fence);
        if (s.id) glDeleteBuffers(1, &s.id);
        s = Slot{};
    }
    used = 0;
}

void* StreamBuffer::Map(int32_t count, size_t stride, int32_t* first) {
    Slot& s = slots[current];
    // Dividing the limit by the stride checks the size without a multiplication that could
    // overflow.
    if (!s.id || count <= 0 || stride == 0 || size_t(count) > MAX_BYTES / stride) return nullptr;
    if (mapped) Unmap();
    size_t bytes = size_t(count) * stride;
    // Counts the largest possible padding too, so the history does not understate what a frame
    // needs.
    frameBytes += bytes + stride - 1;
    // With 100 bytes used and a stride of 32, start becomes 128 and *first becomes 4.
    size_t start = (used + stride - 1) / stride * stride;  // a whole number of records in
    if (start + bytes > s.capacity) {
        // This frame outgrew its buffer: a larger store, while the draws already made keep
        // the old one.
        while (s.capacity < start + bytes && s.capacity < MAX_BYTES) s.capacity *= 2;
        if (s.capacity < bytes) return nullptr;
        // The buffer keeps its name, so a vertex layout already set still points at it and rebound
        // need not be raised. With 3 MiB used of 4, a request for 2 MiB doubles the store to 8 MiB
        // and starts at 0. At MAX_BYTES the size stays, but the store is still a fresh one.
        glBindBuffer(GL_ARRAY_BUFFER, s.id);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.capacity), nullptr, GL_STREAM_DRAW);
        start = 0;
    }
    // Unsynchronized mapping skips the driver's own wait; the range lies behind everything already
    // written to this store in this frame.
    void* p = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(start), GLsizeiptr(bytes),
                               GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (!p) return nullptr;
    mapped = true;
    *first = int32_t(start / stride);
    used = start + bytes;
    return p;
}

void StreamBuffer::Unmap() {
    if (!mapped) return;
    glUnmapBuffer(GL_ARRAY_BUFFER);
    mapped = false;
}

int32_t StreamBuffer::Write(const void* vertices, int32_t count) {
    int32_t first = 0;
    void* p = Map(count, sizeof(DeviceVertex), &first);
    if (!p) return -1;
    std::memcpy(p, vertices, size_t(count) * sizeof(DeviceVertex));
    Unmap();
    return first;
}

void StreamBuffer::NextFrame() {
    if (!slots[current].id) return;
    if (mapped) Unmap();
    Slot& done = slots[current];
    if (done.fence) glDeleteSync(done.fence);
    done.fence = useFences ? glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0) : nullptr;
    history[historyNext] = frameBytes;
    historyNext = (historyNext + 1) % HISTORY;
    current = (current + 1) % RING;
    used = 0;
    frameBytes = 0;
    Slot& next = slots[current];
    // The wait is limited to one second, given in nanoseconds, and the flush bit sends the fence
    // to the GL if it is still queued.
    if (next.fence) {
        // Three frames back: normally long done.
        glClientWaitSync(next.fence, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(1000000000));
        glDeleteSync(next.fence);
        next.fence = nullptr;
    }
    glBindBuffer(GL_ARRAY_BUFFER, next.id);
    rebound = true;
    // The size the recent frames need, in the steps a buffer grows by.
    size_t need = 0;
    for (size_t h : history) need = h > need ? h : need;
    // A recent peak of 10 MiB gives a working size of 16 MiB: a 32 MiB buffer shrinks to that,
    // while an 8 MiB one is left for Map to grow.
    size_t working = INITIAL_BYTES;
    while (working < need && working < MAX_BYTES) working *= 2;
    if (next.capacity > working) {
        // The GL has finished with this buffer (the fence above): a smaller store.
        next.capacity = working;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(next.capacity), nullptr, GL_STREAM_DRAW);
    }
}

void StreamBuffer::Bind() {
    if (slots[current].id) glBindBuffer(GL_ARRAY_BUFFER, slots[current].id);
    rebound = true;
}

// Reading clears the flag, so a caller that gets true must set its vertex layout then; the next
// call returns false.
bool StreamBuffer::Rebound() {
    bool r = rebound;
    rebound = false;
    return r;
}

}  // namespace gldriver
