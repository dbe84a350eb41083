/*
 * Turns image files or blank buffers into square power-of-two textures, with a chain of smaller
 * levels on request, and passes them to the device's texture manager. The constructors go through
 * FitPowerOfTwo, which scales and then calls BuildMipmaps if the flags ask for it; those that
 * start from a picture convert the format afterwards. TextureLibrary keeps textures by name, so a
 * name already loaded is not read again.
 */
#include "engine/texture.h"

#include <cstring>

#include "engine/fatal_error.h"
#include "engine/render_device.h"

namespace {
MissingTextureHandler missing_texture_handler = nullptr;

void ReportMissing(const char* name) {
    if (!missing_texture_handler) FatalError("KRUM: File \"%s\" not found.", name ? name : "");
    missing_texture_handler(name);
}
}  // namespace

void SetMissingTextureHandler(MissingTextureHandler handler) { missing_texture_handler = handler; }

// 300 gives 256, and anything below 1 gives 0. Testing the maximum first also keeps the doubling
// below from overflowing.
int32_t PowerOfTwoFloor(int32_t n) {
    if (n >= TEXTURE_MAX_SIDE) return TEXTURE_MAX_SIDE;
    if (n < 1) return 0;
    int32_t p = 1;
    while (p * 2 <= n) p *= 2;
    return p;
}

// Sums the powers of 4 from 1 up to the full picture: an 8 x 8 texture has sizeLog2 3 and needs 64
// + 16 + 4 + 1 = 85 pixels, which is (256 - 1) / 3.
int32_t MipChainPixels(int32_t sizeLog2) { return ((1 << (2 * (sizeLog2 + 1))) - 1) / 3; }

// ---- Texture -------------------------------------------------------------------------

Texture::Texture(const char* fileName, int32_t format, uint32_t flags) : Image(fileName) {
    name.Assign(fileName ? fileName : "");
    if (!IsUsable() || !pixels) {
        ReportMissing(fileName);
        // Only a handler that returns gets here: stand in a white dot.
        FreeBuffers();
        errorCode = Allocate(1, 1, PIXEL_ARGB8888);
        valid = errorCode == IMAGE_OK;
        if (pixels) std::memset(pixels, 0xff, 4);
    }
    Finish(format, flags);
}

Texture::Texture(const Image& image, const char* textureName, int32_t format, uint32_t flags) {
    name.Assign(textureName ? textureName : "");
    if (image.pixels && image.width > 0 && image.height > 0 && BytesPerPixel(image.format) > 0) {
        int32_t result = Allocate(image.width, image.height, image.format);
        if (result == IMAGE_OK) {
            // The source's count may include a chain of its own; only what both hold is copied.
            size_t bytes = size_t(pixelCount) * size_t(bytesPerPixel);
            size_t available = size_t(image.pixelCount) * size_t(image.bytesPerPixel);
            std::memcpy(pixels, image.pixels, bytes < available ? bytes : available);
            if (palette && image.palette) std::memcpy(palette, image.palette, PALETTE_BYTES);
        } else {
            errorCode = result;
            valid = 0;
        }
    }
    Finish(format, flags);
}

Texture::Texture(const char* textureName, int32_t w, int32_t h, int32_t format, uint32_t flags) {
    name.Assign(textureName ? textureName : "");
    int32_t result = Allocate(w, h, format);
    if (result != IMAGE_OK) {
        errorCode = result;
        valid = 0;
    } else if (format == PIXEL_INDEXED8) {
        // Room for an alpha byte per entry, for the device.
        FreeImageBuffer(palette);
        palette = AllocateImageBuffer(1024, true);
    }
    // The flags must be stored before the fitting, which reads them to decide on mipmaps. No
    // conversion follows, since the buffer was allocated in the wanted format.
    textureFlags = flags;
    FitPowerOfTwo(w, h);
}

Texture::~Texture() = default;

// Fits first and converts second, so mipmaps are averaged from the source format. Format 0 keeps
// the format of the picture.
void Texture::Finish(int32_t format, uint32_t flags) {
    textureFlags = flags;
    FitPowerOfTwo(width, height);
    if (format != 0) Convert(format);
}

// The larger of the two rounded sides becomes the side of the square: 300 x 100 rounds to 256 and
// 64 and is scaled to 256 x 256.
void Texture::FitPowerOfTwo(int32_t w, int32_t h) {
    int32_t a = PowerOfTwoFloor(w), b = PowerOfTwoFloor(h);
    int32_t side = a > b ? a : b;
    // Sides from 1 to 256 give 0 to 8. The 9 remains for a larger side and also when there is
    // nothing to fit.
    sizeLog2 = 9;
    for (int32_t k = 0; k <= 8; ++k)
        if ((1 << k) == side) sizeLog2 = k;
    if (side == 0) return;  // nothing to fit
    // Scaling works on width x height pixels: a chain built before is dropped by it.
    if (width != side || height != side) Image::Scale(side, side);
    if (textureFlags & TEXTURE_MIPMAPS) BuildMipmaps();
}

// Stores the levels one after another behind the full picture, down to a single pixel. Each level
// is averaged from the full picture and not from the level before, so rounding does not add up.
// The fitting must have made the picture square first; otherwise nothing happens.
void Texture::BuildMipmaps() {
    const int32_t side = Side();
    if (!IsUsable() || !pixels || side == 0 || width != side || height != side) return;
    const int32_t levels = sizeLog2;
    const int32_t total = MipChainPixels(levels);

    if (format == PIXEL_INDEXED8 || format == PIXEL_SHARED8) {
        if (!palette) return;
        uint8_t* chain = AllocateImageBuffer(size_t(total));
        // Nothing has been replaced at this point, so a failed allocation leaves the full-size
        // picture as it was.
        if (!chain) {
            errorCode = IMAGE_OUT_OF_MEMORY;
            return;
        }
        std::memcpy(chain, pixels, size_t(side) * size_t(side));
        uint8_t* level = chain + size_t(side) * size_t(side);
        for (int32_t L = 1; L <= levels; ++L) {
            const int32_t s = side >> L, block = 1 << L;
            for (int32_t y = 0; y < s; ++y)
                for (int32_t x = 0; x < s; ++x) {
                    uint32_t sum[3] = {0, 0, 0};
                    for (int32_t by = 0; by < block; ++by) {
                        const uint8_t* row = pixels + size_t(y * block + by) * size_t(side) + size_t(x * block);
                        for (int32_t bx = 0; bx < block; ++bx) {
                            const uint8_t* entry = palette + 3 * row[bx];
                            sum[0] += entry[0];
                            sum[1] += entry[1];
                            sum[2] += entry[2];
                        }
                    }
                    // A block at level L has 4 to the power L pixels, so the shift divides by
                    // their number. At level 1 the values 10, 20, 30 and 41 add up to 101 and give
                    // 25; the fraction is dropped.
                    int32_t r = int32_t(sum[0] >> (2 * L)), g = int32_t(sum[1] >> (2 * L)),
                            b = int32_t(sum[2] >> (2 * L));
                    // An averaged colour is rarely in the palette, so the entry with the smallest
                    // squared distance is taken, the first one on a tie. The start value exceeds
                    // the largest possible distance, 3 * 255 * 255 = 195075.
                    int32_t best = 0, bestDistance = 1 << 24;
                    for (int32_t i = 0; i < 256; ++i) {
                        const uint8_t* entry = palette + 3 * i;
                        int32_t dr = entry[0] - r, dg = entry[1] - g, db = entry[2] - b;
                        int32_t d = dr * dr + dg * dg + db * db;
                        if (d < bestDistance) {
                            bestDistance = d;
                            best = i;
                        }
                    }
                    *level++ = uint8_t(best);
                }
        }
        ReplacePixels(chain, format);
        pixelCount = total;
        return;
    }

    const int32_t original = format;
    // Averaging needs each channel in a byte of its own, which packed formats do not offer, so the
    // work is done in 32 bits.
    Convert(PIXEL_ARGB8888);
    if (!IsUsable() || format != PIXEL_ARGB8888) return;
    uint8_t* chain = AllocateImageBuffer(size_t(total) * 4);
    if (!chain) {
        errorCode = IMAGE_OUT_OF_MEMORY;
        return;
    }
    std::memcpy(chain, pixels, size_t(side) * size_t(side) * 4);
    uint8_t* level = chain + size_t(side) * size_t(side) * 4;
    for (int32_t L = 1; L <= levels; ++L) {
        const int32_t s = side >> L, block = 1 << L;
        for (int32_t y = 0; y < s; ++y)
            for (int32_t x = 0; x < s; ++x) {
                uint32_t sum[4] = {0, 0, 0, 0};
                for (int32_t by = 0; by < block; ++by) {
                    const uint8_t* p = pixels + (size_t(y * block + by) * size_t(side) + size_t(x * block)) * 4;
                    for (int32_t bx = 0; bx < block; ++bx, p += 4)
                        for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
                for (int c = 0; c < 4; ++c) *level++ = uint8_t(sum[c] >> (2 * L));
            }
    }
    ReplacePixels(chain, PIXEL_ARGB8888);
    // The count has to cover the whole chain before the conversion back, so that the smaller
    // levels are included.
    pixelCount = total;
    Convert(original);
}

// The pixels are brought into the manager's preferred format before Create and Load see the
// texture. False means no device, no manager, or a failure in one of those two calls.
bool Texture::Upload(RenderDevice* device) {
    if (!device || !device->textureManager) return false;
    TextureManager* manager = device->textureManager;
    Convert(manager->PreferredFormat(this));
    if (manager->Create(this) == 0) return false;
    return manager->Load(this) > 0;
}

// ---- TextureLibrary ------------------------------------------------------------------

Texture* TextureLibrary::Find(const char* textureName) const {
    if (!textureName) return nullptr;
    for (auto* link = entries.head; link; link = link->next)
        if (std::strcmp(link->item->name.Get(), textureName) == 0) return link->item;
    return nullptr;
}

Texture* TextureLibrary::Load(const char* fileName) {
    if (Texture* found = Find(fileName)) return found;
    Image* image = new Image(fileName);
    Texture* texture;
    if (!image->IsUsable() || !image->pixels) {
        ReportMissing(fileName);
        delete image;
        // Only a handler that returns gets here: stand in a white dot.
        texture = new Texture(fileName, 1, 1, PIXEL_ARGB8888, 3);
        if (texture->pixels) std::memset(texture->pixels, 0xff, size_t(texture->pixelCount) * 4);
    } else {
        int32_t f = image->format;
        // The listed formats are kept as they are; any other is converted to RGB565.
        int32_t format = (f == 8 || f == 9 || f == 15 || f == 17 || f == 32) ? f : PIXEL_RGB565;
        texture = new Texture(*image, fileName, format, 3);
        delete image;
    }
    entries.Add(texture);
    return texture;
}

// The flags count only when the texture is first made; a later call with other flags gets the
// existing one unchanged. Format 0 keeps the file's own format.
Texture* TextureLibrary::Get(const char* textureName, uint32_t flags) {
    if (Texture* found = Find(textureName)) return found;
    Texture* texture = new Texture(textureName, 0, flags);
    entries.Add(texture);
    return texture;
}

void TextureLibrary::UploadAll(RenderDevice* device) {
    if (!device) return;
    for (auto* link = entries.head; link; link = link->next) link->item->Upload(device);
}

// The caller frees the array with delete[], but the textures remain the library's. Three textures
// give four slots, the last one null; an empty library gives a null pointer instead of an array.
Texture** TextureLibrary::ToArray() const {
    if (entries.count == 0) return nullptr;
    Texture** list = new Texture*[size_t(entries.count) + 1];
    int32_t i = 0;
    for (auto* link = entries.head; link; link = link->next) list[i++] = link->item;
    list[i] = nullptr;
    return list;
}
