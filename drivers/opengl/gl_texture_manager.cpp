#include "drivers/opengl/gl_texture_manager.h"

#include "drivers/opengl/gl_device.h"

namespace gldriver {

// Textures come with the engine's texture class; until then nothing reaches the device.
uint32_t TextureHandle(const Texture*) { return 0; }

void GlTextureManager::ReleaseAll() {
    if (device->IsOpen()) device->Textures().FreeAll();
}
int32_t GlTextureManager::PreferredFormat(Texture*) { return 32; }
int32_t GlTextureManager::Create(Texture*) { return 0; }
void GlTextureManager::Release(Texture*) {}
int32_t GlTextureManager::Load(Texture*) { return 0; }

}  // namespace gldriver
