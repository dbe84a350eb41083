// A render-driver plug-in loaded by file name, with its four exports bound.
#pragma once
#include <cstdint>
#include "engine/owned_string.h"
#include "engine/render_device.h"
#include "platform/library.h"

// Whether a plug-in reporting `version` implements this interface (see RENDER_DRIVER_VERSION).
bool RenderDriverVersionFits(float version);

class RenderDriver {
public:
    explicit RenderDriver(const char* fileName);
    virtual ~RenderDriver();
    RenderDriver(const RenderDriver&) = delete;
    RenderDriver& operator=(const RenderDriver&) = delete;

    bool IsValid() const { return failed == 0; }
    RenderDevice* GetDevice(int32_t request);
    RenderDevice* OpenDevice() { return GetDevice(DEVICE_REQUEST); }

    GetIDevicesFn getDevices = nullptr;
    int32_t failed = 0;
    float version = 0;
    OwnedString fileName;
    OwnedString driverName;
    platform::Library module = nullptr;
    void* logo = nullptr;
};
