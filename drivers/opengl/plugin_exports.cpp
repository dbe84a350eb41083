// The four functions the game looks up in the plug-in.
#include <cstdint>

#include "drivers/opengl/gl_device.h"

namespace {

gldriver::GlDevice& Device() {
    static gldriver::GlDevice device;
    return device;
}

const char logo_text[] = "Tavrinel OpenGL";

}  // namespace

extern "C" {

__attribute__((visibility("default"))) RenderDevice** GetIDevices(int32_t request) {
    // The game asks for its one hardware device.
    if (request != DEVICE_REQUEST) return nullptr;
    static RenderDevice* devices[1] = {&Device()};
    return devices;
}

__attribute__((visibility("default"))) float GetIVersion() { return RENDER_DRIVER_VERSION; }

__attribute__((visibility("default"))) const char* GetIDriverName() { return "OpenGL"; }

__attribute__((visibility("default"))) void* GetILogo() { return const_cast<char*>(logo_text); }
}
