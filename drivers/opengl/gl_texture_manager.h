// The device's texture manager: textures reach the device table through their handle in
// `deviceData`; the manager keeps no Texture pointers.
#pragma once
#include "engine/render_device.h"

namespace gldriver {

class GlDevice;

class GlTextureManager : public TextureManager {
public:
    explicit GlTextureManager(GlDevice* device) : device(device) {}

    void ReleaseAll() override;
    int32_t PreferredFormat(Texture* texture) override;
    int32_t Create(Texture* texture) override;
    void Release(Texture* texture) override;
    int32_t Load(Texture* texture) override;

private:
    GlDevice* device;
};

}  // namespace gldriver
