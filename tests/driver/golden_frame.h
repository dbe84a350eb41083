// Expected frames for the driver tests. A frame is kept as its blue-green-red rows,
// zlib-packed behind a small header, in tests/driver/golden/<name>.frame. A missing file is
// written from the frame at hand (and the check passes), except with CI=true, where it
// fails; TAVRINEL_UPDATE_GOLDEN=1 rewrites
// every file. A comparison allows `tolerance` per channel and a few stray pixels, so that a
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

bool WriteFrameFile(const std::string& path, const Frame& frame);
bool ReadFrameFile(const std::string& path, Frame* frame);

// Empty when the frame matches the expected one; otherwise what differs.
std::string CompareWithGolden(const std::string& name, const Frame& frame, int tolerance = 6,
                              double strayFraction = 0.002);
