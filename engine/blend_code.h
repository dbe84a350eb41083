// Blend codes of a material's source and destination factors, as the program and its
// render-driver plug-ins number them. Unknown codes act as BLEND_ONE (source) and
// BLEND_ZERO (destination); BLEND_ONE over BLEND_ZERO is no blending.
#pragma once
#include <cstdint>

enum BlendCode : int32_t {
    BLEND_ZERO = 0,
    BLEND_ONE = 1,
    BLEND_SRC_COLOUR = 2,
    BLEND_INV_SRC_COLOUR = 3,
    BLEND_SRC_ALPHA = 4,
    BLEND_INV_SRC_ALPHA = 5,
    BLEND_DEST_ALPHA = 6,
    BLEND_INV_DEST_ALPHA = 7,
    BLEND_DEST_COLOUR = 8,
    BLEND_INV_DEST_COLOUR = 9,
};
