#include "golden_frame.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr char MAGIC[4] = {'T', 'G', 'F', '1'};
constexpr size_t HEADER = 12;  // magic, width and height (uint16 each), packed size (uint32)

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

uint32_t Get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Get32(const uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

std::string GoldenPath(const std::string& name) { return std::string(TAVRINEL_GOLDEN_DIR) + "/" + name + ".frame"; }

bool UpdateRequested() {
    const char* v = std::getenv("TAVRINEL_UPDATE_GOLDEN");
    return v && *v && std::strcmp(v, "0") != 0;
}

// A viewable copy of a frame that did not match, beside the test program.
void WriteActual(const std::string& name, const Frame& frame) {
    std::ofstream out(name + ".actual.ppm", std::ios::binary);
    out << "P6\n" << frame.width << ' ' << frame.height << "\n255\n";
    for (size_t i = 0; i + 2 < frame.bgr.size(); i += 3) {
        const char rgb[3] = {char(frame.bgr[i + 2]), char(frame.bgr[i + 1]), char(frame.bgr[i])};
        out.write(rgb, 3);
    }
}

}  // namespace

bool WriteFrameFile(const std::string& path, const Frame& frame) {
    if (frame.width <= 0 || frame.height <= 0 || frame.width > 65535 || frame.height > 65535) return false;
    if (frame.bgr.size() != size_t(frame.width) * size_t(frame.height) * 3) return false;
    uLongf packedSize = compressBound(uLong(frame.bgr.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, frame.bgr.data(), uLong(frame.bgr.size()), 9) != Z_OK) return false;
    std::vector<uint8_t> out(MAGIC, MAGIC + 4);
    Put16(out, uint32_t(frame.width));
    Put16(out, uint32_t(frame.height));
    Put16(out, uint32_t(packedSize & 0xFFFF));
    Put16(out, uint32_t(packedSize >> 16));
    out.insert(out.end(), packed.begin(), packed.begin() + long(packedSize));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(file);
}

bool ReadFrameFile(const std::string& path, Frame* frame) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (data.size() < HEADER || std::memcmp(data.data(), MAGIC, 4) != 0) return false;
    uint32_t w = Get16(&data[4]), h = Get16(&data[6]), packedSize = Get32(&data[8]);
    if (w == 0 || h == 0 || packedSize > data.size() - HEADER) return false;
    uLongf size = uLongf(w) * h * 3;
    frame->bgr.assign(size, 0);
    if (uncompress(frame->bgr.data(), &size, &data[HEADER], packedSize) != Z_OK || size != uLongf(w) * h * 3)
        return false;
    frame->width = int32_t(w);
    frame->height = int32_t(h);
    return true;
}

std::string CompareWithGolden(const std::string& name, const Frame& frame, int tolerance, double strayFraction) {
    std::string path = GoldenPath(name);
    Frame expected;
    if (UpdateRequested() || !std::filesystem::exists(path)) {
        if (!WriteFrameFile(path, frame)) return "cannot write " + path;
        std::printf("[golden] wrote %s\n", path.c_str());
        return {};
    }
    if (!ReadFrameFile(path, &expected)) return "cannot read " + path;
    if (expected.width != frame.width || expected.height != frame.height) {
        WriteActual(name, frame);
        return "size differs from " + path;
    }
    size_t stray = 0, pixels = size_t(frame.width) * size_t(frame.height);
    int worst = 0;
    for (size_t i = 0; i < pixels; ++i) {
        int d = 0;
        for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int(frame.bgr[i * 3 + c]) - int(expected.bgr[i * 3 + c])));
        worst = std::max(worst, d);
        if (d > tolerance) ++stray;
    }
    if (double(stray) <= strayFraction * double(pixels)) return {};
    WriteActual(name, frame);
    char text[256];
    std::snprintf(text, sizeof text, "%zu of %zu pixels differ by more than %d (worst %d) from %s; see %s.actual.ppm",
                  stray, pixels, tolerance, worst, path.c_str(), name.c_str());
    return text;
}
