/*
 * Wraps SetViewport and Clear with simpler arguments, and reads the viewport back from the
 * device's field.
 */
#include "engine/render_device.h"

void RenderDevice::SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    DeviceRect rect{x, y, width, height};
    SetViewport(&rect);
}

void RenderDevice::GetViewport(DeviceRect* out) const {
    if (out) *out = viewport;
}

void RenderDevice::ClearAll() { Clear(CLEAR_ALL); }
