// Expected frames for the driver tests. A frame is kept as its blue-green-red rows,
// zlib-packed behind a small header, in tests/driver/golden/<name>.frame. A missing file
// fails the check; on a developer's machine TAVRINEL_UPDATE_GOLDEN=1 writes (or rewrites)
// every file compared, while with CI set nothing is written and a missing file always
// fails. A comparison allows `tolerance` per channel and a few stray pixels, so that a
// rasteriser's rounding does not count as a change.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Frame {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bgr;  // top row first

    // Blue, green and red of one pixel.
    const uint8_t* At(int32_t x, int32_t y) const { return bgr.data() + (size_t(y) * size_t(width) + size_t(x)) * 3; }
};

class RenderDevice;

// The device's screen as a frame; false, with what went wrong in `fault`, when the device
// gives no picture or not one of 24-bit pixels.
bool GrabFrame(RenderDevice* device, Frame* frame, std::string* fault);

bool WriteFrameFile(const std::string& path, const Frame& frame);
bool ReadFrameFile(const std::string& path, Frame* frame);

// Empty when the frame matches the expected one; otherwise what differs.
std::string CompareWithGolden(const std::string& name, const Frame& frame, int tolerance = 6,
                              double strayFraction = 0.002);
// The same against the file at `path`; `name` names the viewable copy of a mismatch.
std::string CompareWithGoldenFile(const std::string& path, const std::string& name, const Frame& frame,
                                  int tolerance = 6, double strayFraction = 0.002);
