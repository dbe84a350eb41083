// What the image seed makers share: writing a seed file and small pictures saved through
// the library's own writers.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/image.h"

inline std::string SeedFolder(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "corpus";
    std::filesystem::create_directories(dir);
    return dir;
}

inline void WriteSeed(const std::string& dir, const std::string& name, const std::string& bytes) {
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadSeed(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string LE16(uint32_t v) { return {char(v), char(v >> 8)}; }
inline std::string LE32(uint32_t v) { return LE16(v) + LE16(v >> 16); }
// A bitmap file with a 40-byte header: the colour table (or bit-field masks) and the rows as
// given.
inline std::string BitmapFileBytes(int32_t width, int32_t height, uint32_t bits, uint32_t compression,
                                   const std::string& table, const std::string& rows) {
    std::string info = LE32(40) + LE32(uint32_t(width)) + LE32(uint32_t(height)) + LE16(1) + LE16(bits) +
                       LE32(compression) + std::string(20, '\0');
    std::string body = info + table + rows;
    return "BM" + LE32(uint32_t(14 + body.size())) + LE32(0) + LE32(uint32_t(14 + info.size() + table.size())) + body;
}
inline std::string BE16(uint32_t v) { return {char(v >> 8), char(v)}; }
inline std::string BE32(uint32_t v) { return BE16(v >> 16) + BE16(v); }

// A small picture with smooth and noisy parts in `format`.
inline Image* SeedPicture(int width, int height, int32_t format) {
    auto* image = new Image(width, height, PIXEL_ARGB8888);
    uint32_t state = 7;
    for (int i = 0; i < width * height; ++i) {
        state = state * 1103515245u + 12345;
        uint8_t* p = image->pixels + i * 4;
        p[0] = uint8_t(i * 3);
        p[1] = uint8_t(state >> 24);
        p[2] = uint8_t((i % width) * 255 / width);
        p[3] = uint8_t(i % 5 == 0 ? 0 : 255);
    }
    image->Convert(format);
    return image;
}

// Saves `image` through its codec into the seed folder (the writers take a file name).
inline void SaveSeed(const std::string& dir, const std::string& name, Image* image) {
    image->Save((dir + "/" + name).c_str());
    delete image;
}
