// Drawing motifs shared by the menu pictures, the launcher page and the skins: paint splats,
// panels, gradients and the game's title lettering.
#pragma once
#include <cstdint>
#include <string>

#include "tools/lib/picture.h"

namespace content {

// A paint splat: a round body, lobes, droplets and short runs, within about 1.6 x radius.
void DrawSplat(Picture& p, float cx, float cy, float radius, const Colour& colour, uint32_t seed);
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
