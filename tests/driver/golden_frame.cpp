/*
 * Grabs the device's screen, stores frames as packed files and compares a frame with its stored
 * one. CompareWithGolden turns a name into a path and leaves the rest to CompareWithGoldenFile,
 * which first lets the environment decide between refusing, writing and comparing. An empty string
 * means success. A mismatch also leaves a viewable copy in the working directory.
 */
#include "golden_frame.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/temp_dir.h"
#include "engine/render_device.h"
#include "support/image.h"
#include "tools/lib/byte_writer.h"

namespace {

constexpr char MAGIC[4] = {'T', 'G', 'F', '1'};
constexpr size_t HEADER = 12;  // magic, width and height (uint16 each), packed size (uint32)

std::string GoldenPath(const std::string& name) { return std::string(TAVRINEL_GOLDEN_DIR) + "/" + name + ".frame"; }

// Unset, empty, "0" and "false" count as off; other text, "no" or "FALSE" included, counts as on.
bool Set(const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v && std::strcmp(v, "0") != 0 && std::strcmp(v, "false") != 0;
}

// A viewable copy of a frame that did not match, beside the test program.
void WriteActual(const std::string& name, const Frame& frame) {
    Image image(frame.width, frame.height, PIXEL_RGB888);
    if (!image.IsUsable() || frame.bgr.size() != size_t(image.pixelCount) * 3) return;
    std::memcpy(image.pixels, frame.bgr.data(), frame.bgr.size());
    image.Save((name + ".actual.ppm").c_str());
}

}  // namespace

// The frame is emptied first, so a failed grab leaves 0 x 0 rather than an older picture.
bool GrabFrame(RenderDevice* device, Frame* frame, std::string* fault) {
    *frame = Frame();
    Image* image = device->GrabScreen(3);
    if (!image) {
        *fault = "GrabScreen gave no image";
        return false;
    }
    const bool rgb = image->format == PIXEL_RGB888;
    if (rgb) {
        frame->width = image->width;
        frame->height = image->height;
        frame->bgr.assign(image->pixels, image->pixels + size_t(image->width) * size_t(image->height) * 3);
    } else {
        *fault = "GrabScreen gave a picture of format " + std::to_string(int(image->format)) + ", not 24-bit";
    }
    // Runs for either format, and only after the pixels are copied out; the result comes from a
    // local, so the image is not read again.
    device->ReleaseScreen(image);
    return rgb;
}

bool WriteFrameFile(const std::string& path, const Frame& frame) {
    if (frame.width <= 0 || frame.height <= 0 || frame.width > 65535 || frame.height > 65535) return false;
    if (frame.bgr.size() != size_t(frame.width) * size_t(frame.height) * 3) return false;
    // An upper limit for the packed size; compress2 replaces it with the real one, to which the
    // string is then cut.
    uLongf packedSize = compressBound(uLong(frame.bgr.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, frame.bgr.data(), uLong(frame.bgr.size()), 9) !=
        Z_OK)
        return false;
    packed.resize(packedSize);
    content::ByteWriter out;
    out.Raw(std::string_view(MAGIC, 4));
    out.U16(uint16_t(frame.width));
    out.U16(uint16_t(frame.height));
    out.U32(uint32_t(packedSize));
    out.Raw(packed);
    WriteWholeFile(path, out.Data());
    std::error_code error;
    // The size on disk shows whether the whole file was written.
    return std::filesystem::file_size(path, error) == out.Size() && !error;
}

bool ReadFrameFile(const std::string& path, Frame* frame) {
    const std::string data = ReadWholeFile(path);
    if (data.size() < HEADER || data.compare(0, 4, MAGIC, 4) != 0) return false;
    content::ByteReader in(data);
    in.Skip(4);
    uint32_t w = in.U16(), h = in.U16(), packedSize = in.U32();
    if (w == 0 || h == 0 || packedSize > in.Remaining()) return false;
    // The cast comes first so that the product is formed in uLongf: 65535 x 65535 x 3 does not fit
    // in 32 bits.
    uLongf size = uLongf(w) * h * 3;
    frame->bgr.assign(size, 0);
    // uncompress sets size to the bytes it produced, so data that unpacks to too few is refused as
    // well. By then bgr is already overwritten, so a caller may use the frame only after true.
    if (uncompress(frame->bgr.data(), &size, reinterpret_cast<const Bytef*>(data.data() + HEADER), packedSize) !=
            Z_OK ||
        size != uLongf(w) * h * 3)
        return false;
    frame->width = int32_t(w);
    frame->height = int32_t(h);
    return true;
}

std::string CompareWithGolden(const std::string& name, const Frame& frame, int tolerance, double strayFraction) {
    return CompareWithGoldenFile(GoldenPath(name), name, frame, tolerance, strayFraction);
}

std::string CompareWithGoldenFile(const std::string& path, const std::string& name, const Frame& frame, int tolerance,
                                  double strayFraction) {
    Frame expected;
    const bool ci = Set("CI"), update = Set("TAVRINEL_UPDATE_GOLDEN");
    // Comes before the writing branch, so with CI set a rewrite is refused even when the file
    // exists.
    if (ci && (update || !std::filesystem::exists(path)))
        return "no expected frame written under CI: " + path + " must be committed";
    if (update) {
        if (!WriteFrameFile(path, frame)) return "cannot write " + path;
        std::printf("[golden] wrote %s\n", path.c_str());
        return {};
    }
    if (!std::filesystem::exists(path)) {
        WriteActual(name, frame);
        return "no expected frame " + path + " (TAVRINEL_UPDATE_GOLDEN=1 writes it from " + name +
               ".actual.ppm's frame)";
    }
    if (!ReadFrameFile(path, &expected)) return "cannot read " + path;
    // The loop below indexes both frames by one pixel count, so the sizes must agree first.
    if (expected.width != frame.width || expected.height != frame.height) {
        WriteActual(name, frame);
        return "size differs from " + path;
    }
    size_t stray = 0, pixels = size_t(frame.width) * size_t(frame.height);
    int worst = 0;
    for (size_t i = 0; i < pixels; ++i) {
        int d = 0;
        for (size_t c = 0; c < 3; ++c)
            d = std::max(d, std::abs(int(frame.bgr[i * 3 + c]) - int(expected.bgr[i * 3 + c])));
        worst = std::max(worst, d);
        // A pixel counts once, by its worst channel: differences of 3, 10 and 0 make d = 10, one
        // stray at tolerance 6.
        if (d > tolerance) ++stray;
    }
    // At 96 x 72 and 0.002 the limit is 13.824, so 13 stray pixels pass and 14 fail, however large
    // the worst difference.
    if (double(stray) <= strayFraction * double(pixels)) return {};
    WriteActual(name, frame);
    char text[256];
    std::snprintf(text, sizeof text, "%zu of %zu pixels differ by more than %d (worst %d) from %s; see %s.actual.ppm",
                  stray, pixels, tolerance, worst, path.c_str(), name.c_str());
    return text;
}
