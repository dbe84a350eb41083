// A plug-in with all four exports whose logo is missing.
#include "engine/render_device.h"

namespace {
RenderDevice* none[1] = {nullptr};
}

extern "C" {
__attribute__((visibility("default"))) RenderDevice** GetIDevices(int32_t) { return none; }
__attribute__((visibility("default"))) float GetIVersion() { return 2.0f; }
__attribute__((visibility("default"))) const char* GetIDriverName() { return "No logo"; }
__attribute__((visibility("default"))) void* GetILogo() { return nullptr; }
}
