// The bits of RenderDevice::Clear. Only the colour and depth bits mean anything to a
// device; the program's own masks carry the others as it always passed them.
#pragma once
#include <cstdint>

enum ClearMask : int32_t {
    CLEAR_COLOUR = 1,
    CLEAR_DEPTH = 2,
    CLEAR_ALL = 15,
    CLEAR_KEEP_COLOUR = 14,
};
