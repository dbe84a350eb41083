// Pictures prepared for the render device: square power-of-two images of at most 256 x 256
// pixels, optionally followed by their full chain of reduced copies in the same block, and
// the library that finds them by name so every user of a file shares one texture.
#pragma once
#include <cstdint>

#include "engine/owned_string.h"
#include "engine/pointer_list.h"
#include "support/image.h"

class RenderDevice;

enum TextureFlags : uint32_t {
    TEXTURE_FLAG_0 = 1,   // carried for the render device
    TEXTURE_MIPMAPS = 2,  // build the mip chain
    TEXTURE_FLAG_2 = 4,   // carried for the render device
    TEXTURE_FLAG_3 = 8,   // carried for the render device
};

constexpr int32_t TEXTURE_MAX_SIDE = 256;

// 256 when n >= 256; else the largest power of two not above n; 0 when n < 1.
int32_t PowerOfTwoFloor(int32_t n);
// The pixels of a chain of levels 2^sizeLog2 .. 1: (4^(sizeLog2 + 1) - 1) / 3.
int32_t MipChainPixels(int32_t sizeLog2);

class Texture : public Image {
public:
    // Loads the image file `name` (plain file or archive member); a file that cannot be
    // loaded ends the program. Then fits, and converts when `format` is not 0.
    Texture(const char* name, int32_t format, uint32_t flags);
    // A copy of an image's pixels and palette, fitted and (format not 0) converted.
    Texture(const Image& image, const char* name, int32_t format, uint32_t flags);
    // Pixels of undefined contents at the size (a 1024-byte palette for format 8), fitted.
    Texture(const char* name, int32_t width, int32_t height, int32_t format, uint32_t flags);
    ~Texture() override;

    static Texture* TextureFromImage(const Image& image, const char* name, int32_t format, uint32_t flags) {
        return new Texture(image, name, format, flags);
    }
    static Texture* TextureBlank(const char* name, int32_t width, int32_t height, int32_t format, uint32_t flags) {
        return new Texture(name, width, height, format, flags);
    }

    // A texture's resize is its fitting to a power-of-two square.
    void Scale(int32_t newWidth, int32_t newHeight) override { FitPowerOfTwo(newWidth, newHeight); }
    void FitPowerOfTwo(int32_t w, int32_t h);
    void BuildMipmaps();
    // Converts to the device's preferred format, creates and loads it there.
    bool Upload(RenderDevice* device);
    int32_t Side() const { return sizeLog2 <= 8 ? 1 << sizeLog2 : 0; }

    uint32_t deviceData = 0;
    int32_t sizeLog2 = 0;
    uint32_t textureFlags = 0;
    OwnedString name;

private:
    void Finish(int32_t format, uint32_t flags);
};

// What happens when a texture's file cannot be loaded. The program has no fallback and
// ends with "KRUM: File "<name>" not found."; a tool or fuzz harness that reads arbitrary
// model files may install a handler instead, after which the texture is a 1 x 1 white
// picture. Null restores the default.
using MissingTextureHandler = void (*)(const char* name);
void SetMissingTextureHandler(MissingTextureHandler handler);

// Finds textures by name and makes them on first request. It does not own them.
class TextureLibrary {
public:
    TextureLibrary() = default;
    ~TextureLibrary() { Clear(); }
    TextureLibrary(const TextureLibrary&) = delete;
    TextureLibrary& operator=(const TextureLibrary&) = delete;

    // The first texture in list order whose name equals `name` (case-sensitive).
    Texture* Find(const char* name) const;
    // Find, else the file as an image in its own format when that is 8, 9, 15, 17 or 32
    // (16 otherwise), with flags 3.
    Texture* Load(const char* fileName);
    // Find, else Texture(name, 0, flags).
    Texture* Get(const char* name, uint32_t flags);
    void UploadAll(RenderDevice* device);
    // The textures in list order ended by null; null when empty. Free with delete[].
    Texture** ToArray() const;
    // Frees the entries; the textures stay alive.
    void Clear() { entries.Clear(); }
    void Add(Texture* texture) { entries.Add(texture); }
    int32_t Count() const { return entries.count; }

    PointerList<Texture> entries;
};
