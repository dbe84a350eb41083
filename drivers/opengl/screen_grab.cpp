// GrabScreen and ReleaseScreen: the last finished frame as an Image of the caller's.
#include <algorithm>

#include "drivers/opengl/gl_device.h"
#include "support/image.h"

namespace gldriver {

Image* GlDevice::GrabScreen(int32_t bytesPerPixel) {
    if (!open || (bytesPerPixel != 3 && bytesPerPixel != 4)) return nullptr;
    auto* image = new Image(width, height, bytesPerPixel == 3 ? PIXEL_RGB888 : PIXEL_ARGB8888);
    if (!image->IsUsable() || !image->pixels || !frames.ReadFinished(bytesPerPixel, image->pixels)) {
        delete image;
        return nullptr;
    }
    grabbed.push_back(image);
    return image;
}

void GlDevice::ReleaseScreen(Image* image) {
    auto it = std::find(grabbed.begin(), grabbed.end(), image);
    if (!image || it == grabbed.end()) return;
    grabbed.erase(it);
    delete image;
}

}  // namespace gldriver
