// Pieces every arena is made of: the terrain in chunks, the walls round the field, the two
// base pads, trees, crates and low walls, each registered as an obstacle where it blocks.
#pragma once
#include <functional>
#include <string>

#include "tools/content/level_design.h"

namespace content {

// Rolling ground: noise of the given amplitude, flattened to `flatHeight` near the points in
// `flats` (x, z, radius) so that bases and buildings stand level.
struct Flat {
    float x, z, radius, height;
};
std::function<float(float, float)> RollingGround(uint32_t seed, float amplitude, float wavelength,
                                                 std::vector<Flat> flats,
                                                 std::function<float(float, float)> base = nullptr);

// The terrain as chunk meshes of `cells` x `cells` each over the whole square with a margin
// beyond the walls; `material` picks the texture of each cell.
void AddTerrain(LevelDesign& level, int chunks, int cellsPerChunk, float uvScale,
                const std::function<int(float, float)>& material);

// Walls round the field, facing in, with a cap on top.
void AddPerimeter(LevelDesign& level, float height, int material, float uvScale = 128);

// A base pad on the ground for each team at the level's base positions.
void AddBasePads(LevelDesign& level, int blueMaterial, int redMaterial, float size = 170);

struct TreeStyle {
    float trunkRadius, trunkHeight;
    float crownRadius, crownHeight;  // each cone of the crown
    int crowns;                      // 0: a round crown instead of cones
    int sides;
};
void AddTree(LevelDesign& level, ModelMesh& mesh, float x, float z, const TreeStyle& style, int bark, int leaves,
             uint32_t seed);

void AddCrate(LevelDesign& level, ModelMesh& mesh, float x, float z, float size, float angle, int material);
// A straight wall on the ground from (x0, z0) to (x1, z1).
void AddWall(LevelDesign& level, ModelMesh& mesh, float x0, float z0, float x1, float z1, float height, float thickness,
             int material, float uvScale = 64);

}  // namespace content
