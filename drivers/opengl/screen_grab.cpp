// GrabScreen and ReleaseScreen: the last finished frame as an Image.
#include "drivers/opengl/gl_device.h"

namespace gldriver {

Image* GlDevice::GrabScreen(int32_t) { return nullptr; }

void GlDevice::ReleaseScreen(Image*) {}

}  // namespace gldriver
