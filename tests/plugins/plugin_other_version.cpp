// A plug-in complete in every export but built for another version of the interface.
#include "engine/render_device.h"

namespace {
int logo_marker;
int calls = 0;
}  // namespace

extern "C" {
__attribute__((visibility("default"))) RenderDevice** GetIDevices(int32_t) {
    ++calls;
    return nullptr;
}
__attribute__((visibility("default"))) float GetIVersion() { return RENDER_DRIVER_VERSION + 1.0f; }
__attribute__((visibility("default"))) const char* GetIDriverName() { return "Other version"; }
__attribute__((visibility("default"))) void* GetILogo() { return &logo_marker; }
__attribute__((visibility("default"))) int DeviceRequests() { return calls; }
}
