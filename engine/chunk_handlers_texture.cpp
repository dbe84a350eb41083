// The texture-map chunks of a 3DS material: first and second texture and the opacity map
// that becomes the first texture's alpha.
#include <string>

#include "engine/object_set.h"
#include "engine/reader_3ds.h"
#include "engine/texture.h"

namespace {
bool HasAlphaFormat(const Texture* t) {
    // A null texture counts as one without alpha, so a failed load can be passed in directly.
    return t && (t->format == PIXEL_ARGB1555 || t->format == PIXEL_ARGB4444 || t->format == PIXEL_ARGB8888);
}

// Folder and file name are joined without a separator, so the folder text has to end with its own.
std::string MapPath() { return std::string(reader_3ds.set->textureFolder.Get()) + reader_3ds.name; }

void LoadMap(uint32_t end, bool second) {
    Reader3dsState& s = reader_3ds;
    // This must come before MapPath, which builds the path from that name.
    Read3dsChunks(end);  // the 0xa300 sub-chunk puts the file name in the buffer
    Material* material = s.material;
    if (!material || !s.set->textureLibrary) return;
    Texture* texture = s.set->textureLibrary->Load(MapPath().c_str());
    if (second) {
        material->texture2 = texture;
        material->flags |= MATERIAL_SECOND_TEXTURE;
    } else {
        material->texture = texture;
    }
    // An alpha channel in either texture makes the enclosing material handler choose an alpha
    // blend.
    if (HasAlphaFormat(texture)) s.hasAlpha = 1;
}
}  // namespace

void HandleTextureMap0(uint32_t end) { LoadMap(end, false); }
void HandleTextureMap1(uint32_t end) { LoadMap(end, true); }

void HandleOpacityMap(uint32_t end) {
    Reader3dsState& s = reader_3ds;
    Read3dsChunks(end);
    Material* material = s.material;
    // The first texture map has to be read before the opacity map, as there is otherwise nothing
    // to receive the alpha.
    if (!material || !material->texture) return;
    Texture* first = material->texture;
    // Converted in place, so anything else that uses this texture sees the change too.
    first->Convert(PIXEL_ARGB8888);
    Texture* grey = new Texture(MapPath().c_str(), PIXEL_GRAY8, first->textureFlags);
    // Brought to the same size so that pixel i means the same spot in both.
    grey->Scale(first->width, first->height);
    if (first->format == PIXEL_ARGB8888 && first->pixels && grey->pixels && grey->format == PIXEL_GRAY8) {
        int32_t count = grey->pixelCount < first->pixelCount ? grey->pixelCount : first->pixelCount;
        // Alpha is the last of a pixel's four bytes: grey pixel 2 goes to byte 11.
        for (int32_t i = 0; i < count; ++i) first->pixels[size_t(i) * 4 + 3] = grey->pixels[i];
    }
    s.hasAlpha = 1;
    delete grey;
}
