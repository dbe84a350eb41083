// Little-endian serialisation into a byte string, one field at a time, so that every file the
// tools write has exactly the layout of its format whatever the compiler does with structs.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/vector.h"

namespace content {

class ByteWriter {
public:
    void U8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Vec3(const Vector3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Raw(std::string_view data) { bytes.append(data); }
    // A NUL-padded text field of exactly `width` bytes; longer text is cut so the field keeps
    // its terminator.
    void Text(std::string_view text, size_t width) {
        size_t n = text.size() < width ? text.size() : (width ? width - 1 : 0);
        bytes.append(text.substr(0, n));
        bytes.append(width - n, '\0');
    }
    void Zeros(size_t count) { bytes.append(count, '\0'); }
    void PatchU32(size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }

    size_t Size() const { return bytes.size(); }
    const std::string& Data() const { return bytes; }
    std::string Take() { return std::move(bytes); }

private:
    std::string bytes;
};

// The matching reader used by the checks: reads past the end give zeros and set Truncated().
class ByteReader {
public:
    explicit ByteReader(std::string_view data) : data(data) {}
    uint8_t U8() {
        if (pos >= data.size()) {
            truncated = true;
            return 0;
        }
        return static_cast<uint8_t>(data[pos++]);
    }
    uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
    uint32_t U32() { return U16() | (static_cast<uint32_t>(U16()) << 16); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    Vector3 Vec3() {
        Vector3 v;
        v.x = F32();
        v.y = F32();
        v.z = F32();
        return v;
    }
    std::string Text(size_t width) {
        std::string s;
        for (size_t i = 0; i < width; ++i) s += static_cast<char>(U8());
        size_t nul = s.find('\0');
        if (nul != std::string::npos) s.resize(nul);
        return s;
    }
    void Skip(size_t n) {
        if (pos + n > data.size()) {
            truncated = true;
            pos = data.size();
        } else {
            pos += n;
        }
    }
    size_t Position() const { return pos; }
    size_t Remaining() const { return data.size() - pos; }
    bool Truncated() const { return truncated; }

private:
    std::string_view data;
    size_t pos = 0;
    bool truncated = false;
};

}  // namespace content
