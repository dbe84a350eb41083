// Drawing motifs shared by the menu pictures, the launcher page and the skins: paint splats,
// panels, gradients and the game's title lettering.
#pragma once
#include <cstdint>
#include <string>

#include "tools/lib/picture.h"

namespace content {

// A paint splat: a round body, lobes, droplets and short runs, within about 1.6 x radius.
void DrawSplat(Picture& p, float cx, float cy, float radius, const Colour& colour, uint32_t seed);
// Whether a splat's droplets or runs may reach into the rectangle x0..x1, y0..y1 (runs hang
// down further than the droplets fly).
bool SplatReaches(float cx, float cy, float radius, float x0, float y0, float x1, float y1);
// A rounded panel with a border.
void DrawPanel(Picture& p, int x0, int y0, int x1, int y1, float corner, const Colour& fill, const Colour& border,
               float borderWidth);
void VerticalGradient(Picture& p, const Colour& top, const Colour& bottom);
// The title lettering: bold text with a dark outline and a light top edge.
void DrawTitle(Picture& p, float centreX, float baseline, int size, const std::string& text, const Colour& fill,
               const Colour& outline);
// Plain text in a DejaVu face.
void DrawLabel(Picture& p, float x, float baseline, int size, const std::string& text, const Colour& colour,
               const char* face = "DejaVuSans-Bold.ttf", bool centred = false);

}  // namespace content
