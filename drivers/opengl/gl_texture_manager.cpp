/*
 * Gives engine textures a place in the device's texture table and fills it with their pixels.
 * Create only reserves a handle and stores it in `deviceData`; Load then uploads under that
 * handle, and fails if Create has not succeeded first.
 */
#include "drivers/opengl/gl_texture_manager.h"

#include "drivers/opengl/gl_device.h"
#include "engine/texture.h"

namespace gldriver {

namespace {

TextureData DataOf(const Texture& t) {
    TextureData d;
    d.format = t.format;
    d.width = t.width;
    d.height = t.height;
    d.pixelCount = t.pixelCount;
    d.sizeLog2 = t.sizeLog2;
    d.flags = t.textureFlags;
    d.pixels = t.pixels;
    return d;
}

}  // namespace

uint32_t TextureHandle(const Texture* texture) { return texture ? texture->deviceData : 0; }

void GlTextureManager::ReleaseAll() {
    // Textures keep their old handles in `deviceData`, so Create and Load ask IsLive rather than
    // test for zero.
    if (device->IsOpen()) device->Textures().FreeAll();
}

int32_t GlTextureManager::PreferredFormat(Texture* texture) {
    if (texture && IsDeviceFormat(texture->format)) return texture->format;
    return 32;
}

int32_t GlTextureManager::Create(Texture* texture) {
    if (!device->IsOpen() || !texture) return 0;
    TextureTable& table = device->Textures();
    // A second Create succeeds without uploading; changed pixels need Load.
    if (table.IsLive(texture->deviceData)) return 1;
    // Checked before Allocate, so a rejected texture takes no handle.
    if (!texture->IsUsable() || !IsUploadable(DataOf(*texture))) return 0;
    uint32_t handle = table.Allocate();
    if (!handle) return 0;
    texture->deviceData = handle;
    return 1;
}

void GlTextureManager::Release(Texture* texture) {
    if (!device->IsOpen() || !texture) return;
    device->Textures().Free(texture->deviceData);
    texture->deviceData = 0;
}

int32_t GlTextureManager::Load(Texture* texture) {
    if (!device->IsOpen() || !texture) return 0;
    TextureTable& table = device->Textures();
    if (!table.IsLive(texture->deviceData)) return 0;
    bool ok = table.Upload(texture->deviceData, DataOf(*texture));
    // Done after a failed upload too, hence the result held in `ok`.
    device->ForgetTextureBindings();
    return ok ? 1 : 0;
}

}  // namespace gldriver
