/*
 * Keeps the name tags of all slots in one shared texture, a horizontal strip for each slot. The
 * constructor ties each tag to its strip through a sprite and a material, SetName paints a name
 * into the strip, and RegisterTexture puts the texture on the device. Names may be set before or
 * after that; once registered, each change is loaded again.
 */
#include "game/name_tag_set.h"

#include <algorithm>
#include <cstring>

#include "engine/font.h"
#include "engine/render_device.h"
#include "engine/texture.h"
#include "support/byte_order.h"

NameTagSet::NameTagSet() {
    texture = new Texture("NameTag", 256, 256, PIXEL_ARGB4444, TEXTURE_MIPMAPS);
    if (texture->pixels) std::memset(texture->pixels, 0, size_t(texture->pixelCount) * size_t(texture->bytesPerPixel));
    for (int32_t i = 0; i < NAME_TAG_SLOTS; ++i) {
        Material& m = materials[i];
        m.texture = texture;
        m.flags |= MATERIAL_TWO_SIDED;
        // The blend adds to the picture, so zeroed texels leave no trace and only the letters
        // show.
        m.SetBlend(BLEND_SRC_ALPHA, BLEND_ONE);
        NameTagSprite& sprite = sprites[i];
        sprite.material = &m;
        sprite.uvA[0] = 1;
        // A strip is an eighth of the height: slot 3 runs from 0.375 to 0.5.
        sprite.uvA[1] = float(i) * 0.125f;
        sprite.uvB[0] = 0;
        sprite.uvB[1] = float(i) * 0.125f + 0.125f;
        tags[i] = new NameTag(&sprite);
    }
}

NameTagSet::~NameTagSet() {
    for (NameTag*& tag : tags) {
        delete tag;
        tag = nullptr;
    }
    delete texture;
}

void NameTagSet::RegisterTexture(RenderDevice* renderDevice) {
    if (registered || !renderDevice) return;
    texture->Upload(renderDevice);
    device = renderDevice;
    registered = 1;
}

// The set still owns the tag it returns.
SceneNode* NameTagSet::GetTag(int32_t slot) { return slot >= 0 && slot < NAME_TAG_SLOTS ? tags[slot] : nullptr; }

void NameTagSet::SetName(int32_t slot, const char* text, Font* font, const NameTagColour* colour) {
    if (!text || !font || slot < 0 || slot >= NAME_TAG_SLOTS || !texture) return;
    int32_t format = texture->format;
    if (format != PIXEL_ARGB4444) texture->Convert(PIXEL_ARGB4444);
    if (!texture->pixels || texture->width < 256 || texture->height < 256) return;

    // Rows 32 x slot to 32 x slot + 30; the strip's last row is never touched.
    const int32_t first = NAME_TAG_STRIP_ROWS * slot, rows = NAME_TAG_STRIP_ROWS - 1;
    for (int32_t y = first; y < first + rows; ++y)
        std::memset(texture->pixels + size_t(y) * size_t(texture->pitch), 0, 512);
    // Centres the name: a width of 100 starts at column 78.
    font->DrawIntoImage(texture, 128.0f - font->GetTextWidth(text) / 2.0f, float(first + 8), text);
    if (colour) {
        for (int32_t y = first; y < first + rows; ++y) {
            uint8_t* row = texture->pixels + size_t(y) * size_t(texture->pitch);
            for (int32_t x = 0; x < 256; ++x) {
                uint32_t p = ReadLE16(row + 2 * x);
                // The brightest channel becomes the strength of the new colour and alpha stays.
                // With 0xF8C4 and colour (1, 0.5, 0) the strength is 12 and the result 0xFC60.
                // Components must lie within 0 to 1, as the mask would wrap larger results.
                uint32_t m = std::max({(p >> 8) & 15u, (p >> 4) & 15u, p & 15u});
                auto tint = [m](float c) { return uint32_t(float(m) * c) & 15u; };
                p = (p & 0xF000u) | tint(colour->r) << 8 | tint(colour->g) << 4 | tint(colour->b);
                WriteLE16(row + 2 * x, p);
            }
        }
    }
    if (registered) {
        // Returns to the format found on entry before the device loads it.
        if (format != PIXEL_ARGB4444) texture->Convert(format);
        if (device && device->textureManager) device->textureManager->Load(texture);
    }
}
