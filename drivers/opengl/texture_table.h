// The device's textures: a table of GL texture names found through handles. A handle is
// the slot index and a generation, never a pointer, so a handle that outlived its texture
// (released, dropped by ReleaseAll, or from before a Close) is simply not found.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/opengl/gl_api.h"

namespace gldriver {

// What the table needs of a texture's picture.
struct TextureData {
    int32_t format = 0;
    int32_t width = 0, height = 0;
    int32_t pixelCount = 0;
    int32_t sizeLog2 = 0;
    uint32_t flags = 0;
    const uint8_t* pixels = nullptr;
};

enum TextureFlagBits : uint32_t {
    TEXFLAG_FILTER = 1,   // linear filtering, else nearest
    TEXFLAG_MIPMAPS = 2,  // the pixels hold the whole mip chain
    TEXFLAG_CLAMP_U = 4,
    TEXFLAG_CLAMP_V = 8,
};

// True for the pixel formats the device takes as they are.
bool IsDeviceFormat(int32_t format);
// True when the picture can be sent as it stands: pixels present, a device format, and as
// many pixels as its shape (with the mip chain when flagged) needs.
bool IsUploadable(const TextureData& data);

class TextureTable {
public:
    // A new handle with its own GL texture; 0 when the table is full.
    uint32_t Allocate();
    bool IsLive(uint32_t handle) const { return Slot(handle) >= 0; }
    // The GL name of a live handle whose pixels were sent, 0 otherwise (a texture that was
    // created but never loaded draws as none, not as black).
    GLuint Name(uint32_t handle) const;
    void Free(uint32_t handle);
    // Frees every slot; generations move on, so no old handle is found again.
    void FreeAll();
    // Sends the pixels of a live handle; false for a refused picture.
    bool Upload(uint32_t handle, const TextureData& data);

    int32_t LiveCount() const { return live; }

private:
    struct Entry {
        GLuint name = 0;
        uint32_t generation = 1;
        bool used = false;
        bool loaded = false;
    };
    int32_t Slot(uint32_t handle) const;

    std::vector<Entry> entries;
    std::vector<uint32_t> freeSlots;
    int32_t live = 0;
};

}  // namespace gldriver
