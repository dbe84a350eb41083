// Shared by the archive and lstream tests: a fresh working folder per test, the shared
// archive state reset around it, and member contents of known kinds.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "support/archive_directory.h"
#include "support/lstream.h"
#include "tools/lib/archive_writer.h"

// lstream takes archives from the working directory, so every test runs inside its own
// temporary folder, with no archive open before or after it.
class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { lstream().CloseArchive(); }
    void TearDown() override { lstream().CloseArchive(); }

    std::string File(const std::string& name) const { return dir.File(name); }

    TempDir dir;
    ScopedWorkingDir inside{dir.path()};
};

// The whole member as lstream serves it, or nothing when the stream is not good or was not
// served from an archive.
inline std::optional<std::vector<uint8_t>> ReadMember(const std::string& path) {
    lstream stream(path.c_str());
    if (!stream.IsGood() || !stream.fromArchive) return std::nullopt;
    uint32_t size = stream.Seek(0, LSTREAM_SEEK_END).Tell();
    std::vector<uint8_t> bytes(size);
    stream.Seek(0, LSTREAM_SEEK_SET).Read(bytes.data(), size);
    if (stream.Tell() != size) return std::nullopt;
    return bytes;
}

// Bytes that do not compress.
inline std::vector<uint8_t> RandomBytes(size_t count, uint64_t seed) {
    std::vector<uint8_t> bytes(count);
    uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = uint8_t(x >> 24);
    }
    return bytes;
}

// Bytes that compress well: numbered text lines.
inline std::vector<uint8_t> TextBytes(size_t count) {
    std::string text;
    for (int line = 0; text.size() < count; ++line) text += "line " + std::to_string(line) + " of the member\n";
    return std::vector<uint8_t>(text.begin(), text.begin() + std::ptrdiff_t(count));
}

inline PackMember Member(const std::string& name, std::vector<uint8_t> bytes,
                         PackCompression compression = PackCompression::IfSmaller, bool encipher = true) {
    PackMember member;
    member.name = name;
    member.bytes = std::move(bytes);
    member.compression = compression;
    member.encipher = encipher;
    return member;
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
