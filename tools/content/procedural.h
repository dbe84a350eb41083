// Procedural pictures: tileable noise and the surface patterns of the levels, the skins and
// the menus. Everything is a function of its seed, so the same call draws the same pixels.
#pragma once
#include <cstdint>
#include <functional>

#include "tools/lib/picture.h"

namespace content {

// Smooth value noise in 0..1 that repeats every `period` units on both axes.
float TileNoise(float x, float y, int period, uint32_t seed);
// Sum of octaves of TileNoise, the first with the given period; 0..1.
float Fbm(float x, float y, int period, int octaves, uint32_t seed, float gain = 0.5f);
// Cellular noise: distance to the nearest of `cells` x `cells` jittered points, tileable; ~0..1.
float CellNoise(float x, float y, int cells, uint32_t seed);
// Distance between the nearest and the second nearest cell point: 0 on the cell borders.
float CellEdge(float x, float y, int cells, uint32_t seed);
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0);
float HashUnit(uint32_t a, uint32_t b = 0, uint32_t c = 0);

// Fills a size x size picture from a function of (u, v) in 0..1.
Picture Paint(int width, int height, const std::function<Colour(float u, float v)>& f);

// Surfaces, 256 x 256, seamless.
Picture GrassTexture(uint32_t seed, const Colour& base);
Picture DirtTexture(uint32_t seed, const Colour& base);
Picture ConcreteTexture(uint32_t seed, const Colour& base, bool panels);
Picture MetalTexture(uint32_t seed, const Colour& base);
Picture PlankTexture(uint32_t seed, const Colour& base, int planks);
Picture BarkTexture(uint32_t seed, const Colour& base);
Picture LeavesTexture(uint32_t seed, const Colour& base);
Picture BrickTexture(uint32_t seed, const Colour& brick, const Colour& mortar, int rows);
Picture StoneWallTexture(uint32_t seed, const Colour& base);
Picture RockTexture(uint32_t seed, const Colour& base);
Picture LogTexture(uint32_t seed);
Picture GravelTexture(uint32_t seed, const Colour& base);
Picture PlasterTexture(uint32_t seed, const Colour& base);
Picture RoofTexture(uint32_t seed, const Colour& base);
Picture AsphaltTexture(uint32_t seed);
Picture SidewalkTexture(uint32_t seed);
Picture FacadeTexture(uint32_t seed, const Colour& wall);
Picture BaseTexture(uint32_t seed, const Colour& team);  // the team base marking on the ground
Picture CamouflageTexture(uint32_t seed, const Colour& a, const Colour& b, const Colour& c, int size);

// A vertical gradient sky with clouds; `tile` of `tiles` so side pictures join around.
Picture SkyUpper(uint32_t seed, int tile, int tiles, const Colour& zenith, const Colour& horizon, float clouds,
                 const Colour& cloudColour, bool skyline = false);
// Below the horizon: a gradient to the ground, with far hills along its top when asked.
Picture SkyLower(uint32_t seed, int tile, int tiles, const Colour& horizon, const Colour& ground, bool hills);
// Which edge of a sky picture the sky's dome gathers into a pole: the top rows of an upper
// hemisphere's picture, the foot of a lower one's; none for the cloud layer.
enum class SkyPole { None, Top, Foot };
// Ordered brightness dither against the banding of a 5-6-5 upload; the rows the pole's cap
// takes get one step along the whole row.
void DitherForRgb565(Picture& p, SkyPole pole = SkyPole::None);
Picture CloudLayer(uint32_t seed);
// A chrome reflection map: sky above, a bright horizon, dark ground below.
Picture ChromeMap(uint32_t seed, const Colour& sky, const Colour& ground);

}  // namespace content
