// A render-driver plug-in around the recording device. When TAVRINEL_RECORDING_LOG names a
// file, the operations are written there, one a line, as the plug-in is unloaded.
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "common/recording_device.h"

namespace {
RecordingDevice device;
RenderDevice* devices[1] = {&device};
int logo_marker;

struct LogWriter {
    ~LogWriter() {
        const char* path = std::getenv("TAVRINEL_RECORDING_LOG");
        if (!path) return;
        std::ofstream out(path);
        for (const std::string& line : device.log) out << line << '\n';
    }
} log_writer;
}  // namespace

extern "C" {
// TAVRINEL_RECORDING_FAIL_LOAD=1 makes every texture load fail, as a device without room would.
// TAVRINEL_RECORDING_HANG names a file: the device request writes it and then never returns,
// as a driver that hangs while the display is opened.
__attribute__((visibility("default"))) RenderDevice** GetIDevices(int32_t) {
    if (const char* hang = std::getenv("TAVRINEL_RECORDING_HANG")) {
        std::ofstream(hang) << "hung\n";
        for (;;) pause();
    }
    const char* fail = std::getenv("TAVRINEL_RECORDING_FAIL_LOAD");
    if (fail && *fail == '1') device.textures.loadResult = 0;
    return devices;
}
__attribute__((visibility("default"))) float GetIVersion() { return 1.5f; }
__attribute__((visibility("default"))) const char* GetIDriverName() { return "Recording"; }
__attribute__((visibility("default"))) void* GetILogo() { return &logo_marker; }
__attribute__((visibility("default"))) std::vector<std::string>* RecordingLog() { return &device.log; }
}
