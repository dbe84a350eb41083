// A picture of any size drawn as textured quads: a picture larger than one 256 x 256
// texture is cut into tiles, each its own TiledImage.
#pragma once
#include <cstdint>

#include "engine/vector.h"

class Image;
class Material;
class RenderDevice;
class Texture;

struct TileRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// What one corner of the drawn rectangle gets.
struct TileCorner {
    float depth = 0;
    float alpha = 1;
    Vector3 colour{1, 1, 1};
};

// Corners in the order top-left, top-right, bottom-left, bottom-right.
enum TileCornerIndex { CORNER_TOP_LEFT = 0, CORNER_TOP_RIGHT = 1, CORNER_BOTTOM_LEFT = 2, CORNER_BOTTOM_RIGHT = 3 };

constexpr int32_t TILE_SIDE = 256;
constexpr int32_t MAX_TILES = 32;

class TiledImage {
public:
    explicit TiledImage(const char* fileName);
    explicit TiledImage(Image* image);
    ~TiledImage();
    TiledImage(const TiledImage&) = delete;
    TiledImage& operator=(const TiledImage&) = delete;

    void Load(const char* fileName);
    // A picture that would need more than MAX_TILES tiles is refused (status 1).
    void Build(Image* image);
    void Upload(RenderDevice* device);
    void Release(RenderDevice* device);
    // Shade mode, transparency, alpha and both blend codes of the template into every tile.
    void SetBlend(const Material* model);
    // Draws into `rect` with the corners of the whole picture interpolated over the tiles.
    void Render(RenderDevice* device, const TileRect& rect, const TileCorner corners[4]);

    int32_t status = 1;
    float wobbleX = 0, wobbleY = 0;
    // A tile: its pixels inside the whole picture; a split picture: (0, 0, width, height);
    // a picture of one tile: all 0.
    float left = 0, top = 0, right = 0, bottom = 0;
    TiledImage* children[MAX_TILES] = {};
    Texture* texture = nullptr;
    Material* material = nullptr;

private:
    void Clear();
};
