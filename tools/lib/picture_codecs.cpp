#include "tools/lib/picture_codecs.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "support/image.h"
#include "tools/lib/byte_writer.h"

namespace content {

namespace {

// The system's codecs keep library-wide state (the codec registry, the decoders' results), so
// only one thread uses them at a time.
std::mutex& CodecLock() {
    static std::mutex lock;
    return lock;
}

// The system's codecs read and write files by name: pictures pass through a folder of this
// process's own, removed again when the process ends.
struct ScratchFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tavrinel-pictures-" + std::to_string(getpid()));
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

std::filesystem::path ScratchFile(const std::string& extension) {
    static ScratchFolder folder;
    static std::atomic<unsigned> counter{0};
    return folder.path / ("picture" + std::to_string(counter++) + extension);
}

std::string ReadAndRemove(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return bytes.str();
}

// The picture as a 24-bit system image (blue, green, red), saved through the codec that the
// extension selects.
std::string SaveThroughSystem(const Picture& p, const std::string& extension) {
    std::lock_guard<std::mutex> guard(CodecLock());
    Image image(p.Width(), p.Height(), PIXEL_RGB888);
    if (!image.IsUsable()) return {};
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            const Rgba& c = p.At(x, y);
            uint8_t* d = image.pixels + (static_cast<size_t>(y) * p.Width() + x) * 3;
            d[0] = c.b;
            d[1] = c.g;
            d[2] = c.r;
        }
    std::filesystem::path file = ScratchFile(extension);
    if (!image.Save(file.string().c_str())) return {};
    return ReadAndRemove(file);
}

}  // namespace

std::string EncodeTga(const Picture& p, bool withAlpha) {
    ByteWriter w;
    w.U8(0);  // no identifier
    w.U8(0);  // no colour map
    w.U8(2);  // uncompressed true colour
    w.Zeros(5);
    w.U16(0);
    w.U16(0);
    w.U16(static_cast<uint16_t>(p.Width()));
    w.U16(static_cast<uint16_t>(p.Height()));
    w.U8(withAlpha ? 32 : 24);
    w.U8(withAlpha ? 0x28 : 0x20);  // top-left origin, 8 alpha bits
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) {
            const Rgba& c = p.At(x, y);
            w.U8(c.b);
            w.U8(c.g);
            w.U8(c.r);
            if (withAlpha) w.U8(c.a);
        }
    return w.Take();
}

std::string EncodeJpeg(const Picture& p) { return SaveThroughSystem(p, ".jpg"); }
std::string EncodeBmp(const Picture& p) { return SaveThroughSystem(p, ".bmp"); }

bool DecodePicture(std::string_view bytes, const std::string& extension, Picture& out) {
    std::lock_guard<std::mutex> guard(CodecLock());
    std::filesystem::path file = ScratchFile(extension);
    {
        std::ofstream o(file, std::ios::binary);
        o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    Image image(file.string().c_str());
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (!image.IsUsable()) return false;
    image.Convert(PIXEL_ARGB8888);
    if (!image.IsUsable() || image.format != PIXEL_ARGB8888) return false;
    out = Picture(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* s = image.pixels + (static_cast<size_t>(y) * image.width + x) * 4;
            out.At(x, y) = {s[2], s[1], s[0], s[3]};
        }
    return true;
}

}  // namespace content
