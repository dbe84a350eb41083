/*
 * Stores GL texture names in a vector of slots and gives out handles that combine a slot with its
 * generation. Allocate reserves a slot and a GL name, Upload checks and sends the pixels, and only
 * then does Name return the GL name. Free advances the generation and queues the slot for reuse.
 * Handles passed in are resolved by Slot, which turns away those whose slot is out of range,
 * unused or of another generation.
 */
#include "drivers/opengl/texture_table.h"

#include <cstddef>

#include "support/pixel_format.h"

namespace gldriver {

namespace {

// Low bits the slot (plus one, so no handle is 0), high bits the generation.
constexpr uint32_t SLOT_BITS = 14;
constexpr uint32_t SLOT_MASK = (1u << SLOT_BITS) - 1;
// The highest slot index is 16382, which is stored as 16383 and just fills the 14 bits.
constexpr uint32_t MAX_SLOTS = SLOT_MASK;  // slot + 1 must fit
constexpr uint32_t GENERATION_MASK = (1u << (32 - SLOT_BITS)) - 1;
constexpr int32_t MAX_SIDE = 4096;

// Slot 4 in generation 3 gives 3 x 16384 + 5 = 49157.
uint32_t MakeHandle(uint32_t slot, uint32_t generation) { return (generation << SLOT_BITS) | (slot + 1); }

// Stays within the 18 bits a handle has for it: 262143 is followed by 1, the value a new entry
// starts with.
uint32_t NextGeneration(uint32_t g) {
    g = (g + 1) & GENERATION_MASK;
    return g == 0 ? 1 : g;
}

struct GlFormat {
    GLint internal;
    GLenum format;
    GLenum type;
    int bytes;
};

// The packed _REV types with GL_BGRA take alpha from the top bits and blue from the lowest, which
// is the ARGB layout, so pixels need no conversion before upload.
bool LookupFormat(int32_t format, GlFormat* out) {
    switch (format) {
        case PIXEL_GRAY8: *out = {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1}; return true;
        case PIXEL_RGB332: *out = {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, 1}; return true;
        // Bit 15 of format 14 is always set; the texture is opaque whatever it holds.
        case PIXEL_XRGB1555: *out = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2}; return true;
        case PIXEL_ARGB1555: *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2}; return true;
        case PIXEL_RGB565: *out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2}; return true;
        case PIXEL_ARGB4444: *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2}; return true;
        case PIXEL_RGB888: *out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 3}; return true;
        case PIXEL_ARGB8888: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4}; return true;
        default: return false;
    }
}

// The number of pixels a texture of this shape must hold; 0 when the shape is not valid.
int64_t ExpectedPixelCount(const TextureData& d) {
    if (d.width <= 0 || d.height <= 0 || d.width > MAX_SIDE || d.height > MAX_SIDE) return 0;
    if (!(d.flags & TEXFLAG_MIPMAPS)) return int64_t(d.width) * d.height;
    // Checked before the shift so that it stays in range; 12 gives 4096, the same as MAX_SIDE. A
    // mip chain must be square with a side of exactly this power of two.
    if (d.sizeLog2 < 0 || d.sizeLog2 > 12) return 0;
    int32_t side = 1 << d.sizeLog2;
    if (d.width != side || d.height != side) return 0;
    int64_t total = 0;
    // A side of 4 needs 16 + 4 + 1 = 21 pixels.
    for (int32_t s = side; s >= 1; s /= 2) total += int64_t(s) * s;
    return total;
}

}  // namespace

bool IsDeviceFormat(int32_t format) {
    GlFormat f;
    return LookupFormat(format, &f);
}

bool IsUploadable(const TextureData& d) {
    if (!d.pixels || !IsDeviceFormat(d.format)) return false;
    int64_t expected = ExpectedPixelCount(d);
    // Surplus pixels are accepted, since Upload reads only what the shape needs.
    return expected > 0 && d.pixelCount >= expected;
}

int32_t TextureTable::Slot(uint32_t handle) const {
    uint32_t slot = (handle & SLOT_MASK);
    // Handle 0 ends here, because its slot part is 0 and real slots are stored plus one.
    if (slot == 0 || slot > entries.size()) return -1;
    const Entry& e = entries[slot - 1];
    if (!e.used || e.generation != (handle >> SLOT_BITS)) return -1;
    return int32_t(slot - 1);
}

uint32_t TextureTable::Allocate() {
    uint32_t slot;
    // A reused slot already has the generation that Free gave it, so the new handle differs from
    // the one just freed.
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        if (entries.size() >= MAX_SLOTS) return 0;
        slot = uint32_t(entries.size());
        entries.emplace_back();
    }
    // Taken only after emplace_back, which may move the entries and would leave an earlier
    // reference dangling.
    Entry& e = entries[slot];
    glGenTextures(1, &e.name);
    e.used = true;
    ++live;
    return MakeHandle(slot, e.generation);
}

GLuint TextureTable::Name(uint32_t handle) const {
    int32_t slot = Slot(handle);
    if (slot < 0 || !entries[std::size_t(slot)].loaded) return 0;
    return entries[std::size_t(slot)].name;
}

void TextureTable::Free(uint32_t handle) {
    int32_t slot = Slot(handle);
    // Freeing 0 or a handle already freed does nothing, so a slot cannot enter the free list
    // twice.
    if (slot < 0) return;
    Entry& e = entries[std::size_t(slot)];
    glDeleteTextures(1, &e.name);
    e.name = 0;
    e.used = false;
    e.loaded = false;
    // Advancing here rather than in Allocate makes the old handle stale at once, and keeps it
    // stale when the slot is reused.
    e.generation = NextGeneration(e.generation);
    freeSlots.push_back(uint32_t(slot));
    --live;
}

void TextureTable::FreeAll() {
    // The entries stay in the vector, because clearing it would restart generations at 1 and let
    // old handles match new textures.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].used) Free(MakeHandle(uint32_t(i), entries[i].generation));
}

bool TextureTable::Upload(uint32_t handle, const TextureData& d) {
    int32_t slot = Slot(handle);
    if (slot < 0) return false;
    Entry& e = entries[std::size_t(slot)];
    GlFormat f;
    if (!IsUploadable(d) || !LookupFormat(d.format, &f)) {
        // After a refused picture the handle stays live and can be uploaded again, but Name
        // returns 0 for it, even if an earlier upload had worked.
        e.loaded = false;
        return false;
    }
    const GLuint name = e.name;

    bool mips = (d.flags & TEXFLAG_MIPMAPS) != 0;
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are packed without padding. GL's default alignment of 4 would step 12 bytes for a row
    // of three RGB888 pixels that takes only 9.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const uint8_t* p = d.pixels;
    int levels = 0;
    // Levels lie one behind another, largest first. A 4 x 4 chain sends 4, 2 and 1, leaving levels
    // at 3 and the maximum level at 2; without mipmaps the loop stops after level 0.
    for (int32_t w = d.width, h = d.height;; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
        glTexImage2D(GL_TEXTURE_2D, levels, f.internal, w, h, 0, f.format, f.type, p);
        p += std::size_t(w) * std::size_t(h) * std::size_t(f.bytes);
        ++levels;
        if (!mips || (w == 1 && h == 1)) break;
    }
    bool filter = (d.flags & TEXFLAG_FILTER) != 0;
    GLint mag = filter ? GL_LINEAR : GL_NEAREST;
    GLint min = mips ? (filter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : mag;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (d.flags & TEXFLAG_CLAMP_U) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (d.flags & TEXFLAG_CLAMP_V) ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    // Leaves the active texture unit with nothing bound, so a caller in the middle of drawing must
    // bind its texture again.
    glBindTexture(GL_TEXTURE_2D, 0);
    e.loaded = true;
    return true;
}

}  // namespace gldriver
