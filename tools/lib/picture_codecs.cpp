#include "tools/lib/picture_codecs.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "tools/lib/byte_writer.h"

namespace content {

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

std::string EncodeBmp(const Picture& p) {
    uint32_t rowBytes = (static_cast<uint32_t>(p.Width()) * 3 + 3) & ~3u;
    uint32_t imageSize = rowBytes * static_cast<uint32_t>(p.Height());
    ByteWriter w;
    w.Raw("BM");
    w.U32(54 + imageSize);
    w.U16(0);
    w.U16(0);
    w.U32(54);
    w.U32(40);
    w.I32(p.Width());
    w.I32(p.Height());
    w.U16(1);
    w.U16(24);
    w.U32(0);
    w.U32(imageSize);
    w.Zeros(16);
    for (int y = p.Height() - 1; y >= 0; --y) {
        for (int x = 0; x < p.Width(); ++x) {
            const Rgba& c = p.At(x, y);
            w.U8(c.b);
            w.U8(c.g);
            w.U8(c.r);
        }
        w.Zeros(rowBytes - static_cast<uint32_t>(p.Width()) * 3);
    }
    return w.Take();
}

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void ExitOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
void Quiet(j_common_ptr, int) {}

}  // namespace

std::string EncodeJpeg(const Picture& p, int quality) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = ExitOnError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<unsigned char> row(static_cast<size_t>(p.Width()) * 3);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(p.Width());
    info.image_height = static_cast<JDIMENSION>(p.Height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < p.Width(); ++x) {
            const Rgba& c = p.At(x, y);
            row[3 * x] = c.r;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.b;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

bool DecodeJpeg(std::string_view data, Picture& out) {
    if (data.empty()) return false;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = ExitOnError;
    error.manager.emit_message = Quiet;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out = Picture(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    std::vector<unsigned char> row(static_cast<size_t>(info.output_width) * 3);
    while (info.output_scanline < info.output_height) {
        int y = static_cast<int>(info.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < out.Width(); ++x) out.At(x, y) = {row[3 * x], row[3 * x + 1], row[3 * x + 2], 255};
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool DecodeTga(std::string_view data, Picture& out) {
    ByteReader r(data);
    uint8_t idLength = r.U8(), mapType = r.U8(), type = r.U8();
    r.Skip(5 + 4);
    int width = r.U16(), height = r.U16();
    int depth = r.U8(), descriptor = r.U8();
    if (r.Truncated() || mapType != 0 || type != 2 || (depth != 24 && depth != 32) || width == 0 || height == 0) return false;
    r.Skip(idLength);
    int bpp = depth / 8;
    if (r.Remaining() < static_cast<size_t>(width) * height * bpp) return false;
    out = Picture(width, height);
    bool topFirst = descriptor & 0x20;
    for (int row = 0; row < height; ++row) {
        int y = topFirst ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            Rgba c;
            c.b = r.U8();
            c.g = r.U8();
            c.r = r.U8();
            c.a = bpp == 4 ? r.U8() : 255;
            out.At(x, y) = c;
        }
    }
    return true;
}

bool DecodeBmp(std::string_view data, Picture& out) {
    ByteReader r(data);
    if (data.size() < 54 || data.substr(0, 2) != "BM") return false;
    r.Skip(2);
    uint32_t fileSize = r.U32();
    r.Skip(4);
    uint32_t offset = r.U32();
    uint32_t headerSize = r.U32();
    int32_t width = r.I32(), height = r.I32();
    int planes = r.U16(), bits = r.U16();
    if (fileSize != data.size() || headerSize != 40 || planes != 1 || bits != 24 || width <= 0 || height == 0) return false;
    bool bottomUp = height > 0;
    int h = bottomUp ? height : -height;
    size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    if (offset + rowBytes * h > data.size()) return false;
    out = Picture(width, h);
    for (int row = 0; row < h; ++row) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + offset + rowBytes * row;
        int y = bottomUp ? h - 1 - row : row;
        for (int x = 0; x < width; ++x) out.At(x, y) = {p[3 * x + 2], p[3 * x + 1], p[3 * x], 255};
    }
    return true;
}

}  // namespace content
