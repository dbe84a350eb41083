/*
 * Loads a plug-in library, looks up its exports and fetches a RenderDevice through them. The
 * constructor reports trouble only through failed, which IsValid and GetDevice go by. The logo and
 * the devices come from the plug-in, so they must not be used once the destructor has released the
 * library.
 */
#include "engine/render_driver.h"

#include "support/app_window.h"

RenderDriver::RenderDriver(const char* name) {
    driverName.Assign("Unknown");
    if (!name) {
        failed = 1;
        return;
    }
    fileName.Assign(name);
    // The plug-in opens its display on the application window.
    GetAppWindow();
    module = platform::LoadLibrary(name);
    if (!module) {
        failed = 1;
        return;
    }
    getDevices = reinterpret_cast<GetIDevicesFn>(platform::GetProcAddress(module, "GetIDevices"));
    if (!getDevices) {
        failed = 1;
        return;
    }
    auto getVersion = reinterpret_cast<GetIVersionFn>(platform::GetProcAddress(module, "GetIVersion"));
    if (!getVersion) {
        failed = 1;
        return;
    }
    version = getVersion();
    auto getName = reinterpret_cast<GetIDriverNameFn>(platform::GetProcAddress(module, "GetIDriverName"));
    if (!getName) {
        failed = 1;
        return;
    }
    const char* text = getName();
    driverName.Assign(text ? text : "");
    auto getLogo = reinterpret_cast<GetILogoFn>(platform::GetProcAddress(module, "GetILogo"));
    if (!getLogo) {
        failed = 1;
        return;
    }
    logo = getLogo();
    if (!logo) failed = 1;
    // A plug-in built for another interface would be called through the wrong slots.
    if (!RenderDriverVersionFits(version)) failed = 1;
}

bool RenderDriverVersionFits(float version) {
    // Versions 1.0 and 1.9 fit; 0.9 and 2.0 do not.
    return version >= RENDER_DRIVER_VERSION && version < RENDER_DRIVER_VERSION + 1.0f;
}

RenderDriver::~RenderDriver() {
    // The library may be loaded even when failed is set, so module decides here.
    if (module) platform::FreeLibrary(module);
}

RenderDevice* RenderDriver::GetDevice(int32_t request) {
    if (failed) return nullptr;
    RenderDevice** devices = getDevices(request);
    if (!devices) {
        // One null answer marks the driver failed for good: later requests return null without
        // asking the plug-in.
        failed = 1;
        return nullptr;
    }
    return *devices;
}
