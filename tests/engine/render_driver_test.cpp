/*
 * Checks how a RenderDriver loads a plug-in library, reads its exports and hands out its device.
 * Small test plug-ins each lack or change one thing, so every test shows how far loading gets and
 * what the driver holds afterwards. A driver can have a loaded module and still be invalid, and an
 * invalid one gives no device. The last test covers the state and viewport helpers of RenderDevice
 * through a recording device.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <string>

#include "common/recording_device.h"
#include "engine/render_driver.h"

namespace {

// The folder is set by the build, so the plug-ins are found whatever the working directory is.
std::string Plugin(const char* name) { return std::string(TAVRINEL_TEST_PLUGIN_DIR) + "/" + name + ".so"; }

// Null is accepted as "no driver": nothing is loaded, the name keeps its default and asking for a
// device gives null.
TEST(RenderDriver, NullFileNameIsInvalidWithoutLoading) {
    RenderDriver driver(nullptr);
    EXPECT_FALSE(driver.IsValid());
    EXPECT_EQ(driver.module, nullptr);
    EXPECT_STREQ(driver.driverName.Get(), "Unknown");
    EXPECT_EQ(driver.GetDevice(11), nullptr);
}

TEST(RenderDriver, MissingLibrary) {
    RenderDriver driver("direct3d.dll");  // nothing of that name beside the test program
    EXPECT_FALSE(driver.IsValid());
    EXPECT_EQ(driver.module, nullptr);
    EXPECT_EQ(driver.OpenDevice(), nullptr);
}

// The version and name are filled in before the missing logo makes the driver invalid, so a caller
// can still report which plug-in was refused.
TEST(RenderDriver, NullLogoLoadsButIsInvalid) {
    RenderDriver driver(Plugin("plugin_no_logo").c_str());
    EXPECT_NE(driver.module, nullptr);
    EXPECT_FALSE(driver.IsValid());
    EXPECT_FLOAT_EQ(driver.version, 2.0f);
    EXPECT_STREQ(driver.driverName.Get(), "No logo");
    EXPECT_EQ(driver.logo, nullptr);
}

// A plug-in that is refused is still unloaded when its driver goes.
bool IsLoaded(const std::string& path) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process. That handle counts
    // as a reference, so it is closed again; otherwise the check itself would keep the plug-in
    // loaded.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TEST(RenderDriver, NullLogoPluginIsUnloaded) {
    const std::string path = Plugin("plugin_no_logo");
    // Other tests use the same plug-in, so this also fails if one of them left it loaded.
    ASSERT_FALSE(IsLoaded(path));
    {
        RenderDriver driver(path.c_str());
        EXPECT_FALSE(driver.IsValid());
        EXPECT_TRUE(IsLoaded(path));
    }
    EXPECT_FALSE(IsLoaded(path));
}

// The exports are read in the order version, name, logo. The version is therefore known here,
// while the logo is never reached.
TEST(RenderDriver, MissingNameStopsBeforeTheLogo) {
    RenderDriver driver(Plugin("plugin_no_name").c_str());
    EXPECT_FALSE(driver.IsValid());
    EXPECT_STREQ(driver.driverName.Get(), "Unknown");
    EXPECT_FLOAT_EQ(driver.version, 3.0f);
    EXPECT_EQ(driver.logo, nullptr) << "GetILogo is not looked up";
}

TEST(RenderDriver, NoDeviceMakesTheErrorSticky) {
    RenderDriver driver(Plugin("plugin_no_device").c_str());
    ASSERT_TRUE(driver.IsValid());
    // The plug-in counts the requests itself, which shows calls that the driver's return value
    // cannot.
    auto requests = reinterpret_cast<int (*)()>(platform::GetProcAddress(driver.module, "DeviceRequests"));
    ASSERT_NE(requests, nullptr);
    EXPECT_EQ(driver.OpenDevice(), nullptr);
    EXPECT_FALSE(driver.IsValid());
    EXPECT_EQ(driver.OpenDevice(), nullptr);
    EXPECT_EQ(requests(), 1) << "a failed driver does not ask the plug-in again";
}

TEST(RenderDriver, AnotherInterfaceVersionIsRefused) {
    RenderDriver driver(Plugin("plugin_other_version").c_str());
    EXPECT_NE(driver.module, nullptr);
    EXPECT_FALSE(driver.IsValid());
    EXPECT_FLOAT_EQ(driver.version, RENDER_DRIVER_VERSION + 1.0f);
    EXPECT_STREQ(driver.driverName.Get(), "Other version") << "every export is still read";
    EXPECT_NE(driver.logo, nullptr);
    EXPECT_EQ(driver.OpenDevice(), nullptr);
    auto requests = reinterpret_cast<int (*)()>(platform::GetProcAddress(driver.module, "DeviceRequests"));
    ASSERT_NE(requests, nullptr);
    EXPECT_EQ(requests(), 0) << "the plug-in is never asked for a device";
}

// The whole part of the version must match, and it is cut off rather than rounded: 1.999 fits and
// 0.99 does not. Not-a-number and infinity are listed because C++ leaves their conversion to an
// integer undefined.
TEST(RenderDriver, VersionsOfTheSameWholeNumberFit) {
    struct Case {
        float version;
        bool fits;
    } cases[] = {{1.0f, true},
                 {1.5f, true},
                 {1.999f, true},
                 {2.0f, false},
                 {0.99f, false},
                 {0.0f, false},
                 {-1.0f, false},
                 {__builtin_nanf(""), false},
                 {__builtin_inff(), false}};
    for (const Case& c : cases) EXPECT_EQ(RenderDriverVersionFits(c.version), c.fits) << c.version;
}

TEST(RenderDriver, RecordingPluginGivesItsDevice) {
    RenderDriver driver(Plugin("plugin_recording").c_str());
    ASSERT_TRUE(driver.IsValid());
    EXPECT_FLOAT_EQ(driver.version, 1.5f);
    EXPECT_STREQ(driver.driverName.Get(), "Recording");
    EXPECT_STREQ(driver.fileName.Get(), Plugin("plugin_recording").c_str());
    RenderDevice* device = driver.OpenDevice();
    ASSERT_NE(device, nullptr);
    // The log lives inside the plug-in, so the pointer is good only while the driver keeps the
    // library loaded.
    auto log =
        reinterpret_cast<std::vector<std::string>* (*)()>(platform::GetProcAddress(driver.module, "RecordingLog"))();
    device->Open(640, 480);
    device->ClearAll();
    device->Close();
    EXPECT_EQ(*log, (std::vector<std::string>{"Open 640 480", "Clear 15", "Close"}));
}

TEST(RenderDevice, Helpers) {
    RecordingDevice device;
    device.SetState(STATE_DEPTH, 1);
    device.SetState(STATE_BACKDROP, 1);
    // TestState gives back the state's own bit and not 1, so callers may compare with zero but not
    // with true.
    EXPECT_EQ(device.TestState(STATE_DEPTH), uint32_t(STATE_DEPTH));
    // Switching one state off must leave the others alone; the backdrop bit is still set below.
    device.SetState(STATE_DEPTH, 0);
    EXPECT_EQ(device.TestState(2), 0u);
    EXPECT_EQ(device.TestState(8), 8u);

    // The rectangle is passed on as it is: a negative origin and a size beyond the screen are not
    // clipped.
    device.SetViewportRect(-1, -1, 641, 481);
    DeviceRect rect;
    device.GetViewport(&rect);
    EXPECT_EQ(rect.x, -1);
    EXPECT_EQ(rect.y, -1);
    EXPECT_EQ(rect.width, 641);
    EXPECT_EQ(rect.height, 481);
    EXPECT_EQ(device.log.back(), "SetViewport -1 -1 641 481");
}

}  // namespace
