/*
 * Turns an image into textures with materials and draws them as quads. An image within 256 x 256
 * gets its own texture and material; a larger one is cropped into pieces, and each piece becomes a
 * child that goes through the same build. Whether children[0] is set tells the two forms apart in
 * Upload, Release, SetBlend and Render. A build must end with status 0 before Upload or Render
 * does anything, and Render passes each child its share of the target rectangle and of the four
 * corner values.
 */
#include "menulib/tiled_image.h"

#include <algorithm>
#include <new>

#include "engine/material.h"
#include "engine/render_device.h"
#include "engine/texture.h"
#include "engine/vertex.h"
#include "support/image.h"
#include "support/rect.h"

TiledImage::TiledImage(const char* fileName) { Load(fileName); }

// The image stays the caller's: Build reads it and never deletes it.
TiledImage::TiledImage(Image* image) { Build(image); }

TiledImage::~TiledImage() { Clear(); }

// Deleting a child runs its own Clear, so its texture and material go with it. The pointers are
// nulled because Build calls this on an object that lives on, and a null children[0] marks a
// picture that is not split.
void TiledImage::Clear() {
    for (TiledImage*& child : children) {
        delete child;
        child = nullptr;
    }
    delete texture;
    texture = nullptr;
    delete material;
    material = nullptr;
}

void TiledImage::Load(const char* fileName) {
    Image* image = new (std::nothrow) Image(fileName);
    // A file that cannot be used leaves earlier textures in place, but status 1 keeps Upload and
    // Render from using them.
    if (!image || !image->IsUsable()) {
        status = 1;
        delete image;
        return;
    }
    Build(image);
    delete image;
}

void TiledImage::Build(Image* image) {
    Clear();
    // Failure is assumed until the last step, so each early return below leaves the picture marked
    // as unusable. Tiles made before a failure stay owned here until the next Clear.
    status = 1;
    wobbleX = wobbleY = 0;
    if (!image || !image->IsUsable() || !image->pixels) return;
    const int32_t width = image->width, height = image->height;
    if (width <= TILE_SIDE && height <= TILE_SIDE) {
        texture = Texture::TextureFromImage(*image, "whatever", 16, 0);
        if (!texture || texture->Failed()) return;
        material = new (std::nothrow) Material;
        if (!material) return;
        material->SetShadeMode(2);
        material->SetTransparency(0);
        material->flags |= MATERIAL_TWO_SIDED;
        material->SetColour(1, 1, 1);
        material->r2 = material->g2 = material->b2 = 1;
        material->alpha = 1;
        material->texture = texture;
        material->SetBlend(BLEND_ONE, BLEND_ZERO);
        status = 0;
        return;
    }
    right = float(width);
    bottom = float(height);
    // Rounds up without an extra tile at exact multiples: width 256 gives 255 / 256 + 1 = 1
    // column, width 257 gives 2. A 600 x 300 picture takes 3 x 2 = 6 tiles.
    const int32_t columns = (width - 1) / TILE_SIDE + 1, rows = (height - 1) / TILE_SIDE + 1;
    // The tile array holds 32; a larger layout would run past it.
    if (int64_t(columns) * rows > MAX_TILES) return;
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column) {
            // The last column and row are cut at the picture's edge: at width 600 the third column
            // covers 512 to 600, 88 pixels.
            Rect cut(TILE_SIDE * column, TILE_SIDE * row, std::min(TILE_SIDE * column + TILE_SIDE, width),
                     std::min(TILE_SIDE * row + TILE_SIDE, height));
            Image* piece = image->Crop(cut);
            if (!piece || !piece->IsUsable()) {
                delete piece;
                return;
            }
            // A piece is at most TILE_SIDE on each side, so the child takes the single-texture
            // path and the recursion ends one level down.
            TiledImage* child = new (std::nothrow) TiledImage(piece);
            delete piece;
            if (!child) return;
            children[row * columns + column] = child;
            // Set after construction, because the child's Build leaves its rectangle alone. Render
            // needs it both to place the tile and to get past its test for an empty rectangle.
            child->left = float(cut.x1);
            child->top = float(cut.y1);
            child->right = float(cut.x2);
            child->bottom = float(cut.y2);
            if (child->status != 0) return;
        }
    status = 0;
}

void TiledImage::Upload(RenderDevice* device) {
    if (status != 0) return;
    if (texture && !children[0]) {
        texture->Upload(device);
        return;
    }
    for (TiledImage* child : children)
        if (child && child->texture) child->texture->Upload(device);
    if (texture) texture->Upload(device);
}

void TiledImage::Release(RenderDevice* device) {
    if (!device || !device->textureManager) return;
    if (!children[0]) {
        if (texture) device->textureManager->Release(texture);
        return;
    }
    // Each child has no children of its own, so the call hands its single texture to the texture
    // manager.
    for (TiledImage* child : children)
        if (child) child->Release(device);
    if (texture) device->textureManager->Release(texture);
}

void TiledImage::SetBlend(const Material* model) {
    if (!model) return;
    if (!children[0]) {
        if (!material) return;
        material->SetShadeMode(model->shadeMode);
        material->SetTransparency(model->transparency);
        material->alpha = model->alpha;
        material->SetSrcBlend(model->srcBlend);
        material->SetDstBlend(model->dstBlend);
        return;
    }
    for (TiledImage* child : children)
        if (child) child->SetBlend(model);
}

namespace {

// Bilinear mix of the corner values: f runs from left to right, g from top to bottom. With depths
// 0, 1, 0, 1 and f = 0.25 the result is 0.25 at any g.
TileCorner Interpolate(const TileCorner c[4], float f, float g) {
    auto mix = [f, g](float tl, float tr, float bl, float br) {
        float top = tl + (tr - tl) * f, bottom = bl + (br - bl) * f;
        return top + (bottom - top) * g;
    };
    TileCorner out;
    out.depth = mix(c[0].depth, c[1].depth, c[2].depth, c[3].depth);
    out.alpha = mix(c[0].alpha, c[1].alpha, c[2].alpha, c[3].alpha);
    out.colour = {mix(c[0].colour.x, c[1].colour.x, c[2].colour.x, c[3].colour.x),
                  mix(c[0].colour.y, c[1].colour.y, c[2].colour.y, c[3].colour.y),
                  mix(c[0].colour.z, c[1].colour.z, c[2].colour.z, c[3].colour.z)};
    return out;
}

Vertex CornerVertex(float x, float y, const TileCorner& c, float u, float v) {
    Vertex out;
    out.position = {x, y, c.depth};
    out.SetColour(c.colour, c.alpha);
    out.uv = {u, v};
    return out;
}

}  // namespace

void TiledImage::Render(RenderDevice* device, const TileRect& r, const TileCorner corners[4]) {
    if (!device || status != 0 || right == left || bottom == top || !corners) return;
    if (!children[0]) {
        // The polygon runs around the outline, while the corner array goes row by row, so
        // bottom-right comes before bottom-left here.
        Vertex quad[4] = {CornerVertex(r.left, r.top, corners[CORNER_TOP_LEFT], 0, 0),
                          CornerVertex(r.right, r.top, corners[CORNER_TOP_RIGHT], 1, 0),
                          CornerVertex(r.right, r.bottom, corners[CORNER_BOTTOM_RIGHT], 1, 1),
                          CornerVertex(r.left, r.bottom, corners[CORNER_BOTTOM_LEFT], 0, 1)};
        device->SetMaterial(material);
        device->DrawPolygon(quad, 4);
        return;
    }
    // Target units per picture pixel: a 600 pixel wide picture drawn 300 wide has sx = 0.5, so a
    // tile starting at 256 is placed 128 from the left.
    const float sx = (r.right - r.left) / (right - left), sy = (r.bottom - r.top) / (bottom - top);
    for (TiledImage* child : children) {
        if (!child) continue;
        // Tile edges as fractions of the whole picture, whose left and top are 0 when it is split.
        // An edge at 256 of 512 gives 0.5, and the corner values are mixed at that point.
        float fl = (child->left - left) / right, ft = (child->top - top) / bottom;
        float fr = (child->right - left) / right, fb = (child->bottom - top) / bottom;
        TileCorner c[4] = {Interpolate(corners, fl, ft), Interpolate(corners, fr, ft), Interpolate(corners, fl, fb),
                           Interpolate(corners, fr, fb)};
        TileRect cr{r.left + child->left * sx, r.top + child->top * sy, r.left + child->right * sx,
                    r.top + child->bottom * sy};
        // Inner seams move with the wobble; neighbours move a shared seam alike.
        if (ft > 0.1f) cr.top += wobbleY;
        if (fb < 0.9f) cr.bottom += wobbleY;
        if (fl > 0.1f) cr.left += wobbleX;
        if (fr < 0.9f) cr.right += wobbleX;
        child->Render(device, cr, c);
    }
}
