// A plug-in without GetIDriverName.
#include "engine/render_device.h"

namespace {
int logo_marker;
RenderDevice* none[1] = {nullptr};
}  // namespace

extern "C" {
__attribute__((visibility("default"))) RenderDevice** GetIDevices(int32_t) { return none; }
__attribute__((visibility("default"))) float GetIVersion() { return 3.0f; }
__attribute__((visibility("default"))) void* GetILogo() { return &logo_marker; }
}
