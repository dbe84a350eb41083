/*
 * Takes the plug-in's OpenGL buffer and error calls, counts and records what the tests ask about,
 * and either forwards them to the system's library or fails them on request. The switches and
 * counts are globals that last for the whole program, so a test must turn its switch off again and
 * compare counts as differences.
 */
#include "gl_failures.h"

#include <dlfcn.h>

#include <cstddef>
#include <map>

namespace {

using GenBuffers = void (*)(int, unsigned*);
using BufferData = void (*)(unsigned, std::ptrdiff_t, const void*, unsigned);
using GetError = unsigned (*)();
using BindBuffer = void (*)(unsigned, unsigned);
using DeleteBuffers = void (*)(int, const unsigned*);

constexpr unsigned GL_NO_ERROR_CODE = 0, GL_OUT_OF_MEMORY_CODE = 0x0505, GL_STATIC_DRAW_CODE = 0x88E4;
constexpr unsigned GL_ARRAY_BUFFER_CODE = 0x8892;

bool fail_names = false, fail_memory = false, reached = false;
int names_asked = 0, static_stores_asked = 0;
unsigned pending = GL_NO_ERROR_CODE;
// The array buffer bound now, and the bytes of the static store each buffer name holds.
unsigned bound_array_buffer = 0;
std::map<unsigned, long long>& StaticStores() {
    static std::map<unsigned, long long> stores;
    return stores;
}

// The system's entry point of that name, from the library the plug-in loaded.
void* Real(const char* name) {
    // RTLD_NOLOAD only finds a library already in the process. The lookup uses its handle because
    // a global one could find this program's own function, which would then call itself. Each
    // wrapper keeps its first result, null included, so the library must be loaded by then.
    static void* library = dlopen("libOpenGL.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!library) library = dlopen("libGL.so.1", RTLD_NOW | RTLD_NOLOAD);
    return library ? dlsym(library, name) : nullptr;
}

}  // namespace

namespace glfailures {
void FailBufferNames(bool on) { fail_names = on; }
void FailStaticBufferMemory(bool on) { fail_memory = on; }
// Reading clears the flag, which glGenBuffers alone sets.
bool Reached() {
    const bool r = reached;
    reached = false;
    return r;
}
int BufferNamesAsked() { return names_asked; }
int StaticStoresAsked() { return static_stores_asked; }
long long StaticBytesHeld() {
    long long held = 0;
    for (const auto& [name, bytes] : StaticStores()) held += bytes;
    return held;
}
}  // namespace glfailures

extern "C" {

void glGenBuffers(int n, unsigned* buffers) {
    reached = true;
    ++names_asked;
    if (fail_names) {
        for (int i = 0; i < n; ++i) buffers[i] = 0;
        return;
    }
    static auto real = reinterpret_cast<GenBuffers>(Real("glGenBuffers"));
    if (real) real(n, buffers);
}

void glBufferData(unsigned target, std::ptrdiff_t size, const void* data, unsigned usage) {
    if (usage == GL_STATIC_DRAW_CODE) ++static_stores_asked;
    // The real call is skipped, so the buffer's old store and recorded size stay. Stores of other
    // usages still go through.
    if (fail_memory && usage == GL_STATIC_DRAW_CODE) {
        pending = GL_OUT_OF_MEMORY_CODE;
        return;
    }
    static auto real = reinterpret_cast<BufferData>(Real("glBufferData"));
    if (real) real(target, size, data, usage);
    // The call names a target, not a buffer, so the size goes to the buffer glBindBuffer last
    // noted. A second store replaces the first: 100 bytes, then 60, count as 60.
    if (target == GL_ARRAY_BUFFER_CODE && bound_array_buffer) {
        if (usage == GL_STATIC_DRAW_CODE)
            StaticStores()[bound_array_buffer] = size;
        else
            StaticStores().erase(bound_array_buffer);
    }
}

void glBindBuffer(unsigned target, unsigned buffer) {
    if (target == GL_ARRAY_BUFFER_CODE) bound_array_buffer = buffer;
    static auto real = reinterpret_cast<BindBuffer>(Real("glBindBuffer"));
    if (real) real(target, buffer);
}

void glDeleteBuffers(int n, const unsigned* buffers) {
    for (int i = 0; i < n; ++i) {
        StaticStores().erase(buffers[i]);
        // GL itself unbinds a bound buffer when it is deleted, so the note follows.
        if (buffers[i] == bound_array_buffer) bound_array_buffer = 0;
    }
    static auto real = reinterpret_cast<DeleteBuffers>(Real("glDeleteBuffers"));
    if (real) real(n, buffers);
}

unsigned glGetError() {
    static auto real = reinterpret_cast<GetError>(Real("glGetError"));
    // The injected error is given once, without asking the real glGetError, so an error waiting
    // there comes out on a later call.
    if (pending != GL_NO_ERROR_CODE) {
        const unsigned e = pending;
        pending = GL_NO_ERROR_CODE;
        return e;
    }
    return real ? real() : GL_NO_ERROR_CODE;
}

}  // extern "C"
