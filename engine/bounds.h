// The bounds word that a mesh and a scene node share, so a mesh object copies its mesh's
// flags, box and radius in one step.
#pragma once
#include <cstdint>

enum BoundsFlags : uint32_t {
    BOUNDS_FLAG_0 = 1,         // carried, never tested
    BOUNDS_RANGE_LIMITED = 2,  // culled by distance (cameras, mesh objects), kept in range (lights)
    BOUNDS_DEFAULT = BOUNDS_FLAG_0 | BOUNDS_RANGE_LIMITED,
};
