// Writes the seed corpus of fuzz_archive into the folder given: archives made by the packer
// with members of every kind, and a few damaged ones, each as it is and as a clear image. The
// seed with the large members is some 430 KB; fuzz_archive raises libFuzzer's -max_len to fit.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/lib/archive_plain_image.h"
#include "tools/lib/archive_writer.h"

namespace {

std::vector<uint8_t> Text(size_t count) {
    std::string text;
    for (int i = 0; text.size() < count; ++i) text += "member line " + std::to_string(i) + "\n";
    text.resize(count);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> Noise(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

PackMember Member(std::string name, std::vector<uint8_t> bytes, PackCompression compression, bool encipher) {
    PackMember member;
    member.name = std::move(name);
    member.bytes = std::move(bytes);
    member.compression = compression;
    member.encipher = encipher;
    return member;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seed_fuzz_archive <folder>\n");
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int attempted = 0, written = 0;
    // The first byte tells the target which form follows: 0 the file, 1 its clear image.
    auto save = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> raw{0}, plain{1};
        raw.insert(raw.end(), bytes.begin(), bytes.end());
        std::vector<uint8_t> image = ArchiveToPlainImage(bytes);
        plain.insert(plain.end(), image.begin(), image.end());
        attempted += 2;
        written += WriteBytesToFile((folder / name).string(), raw);
        written += WriteBytesToFile((folder / ("clear-" + name)).string(), plain);
    };

    {
        ArchiveWriter writer;
        writer.Add(Member("menu/font2.tga", Text(700), PackCompression::IfSmaller, true));
        writer.Add(Member("thirteen", Text(13), PackCompression::Never, true));
        writer.Add(Member("seven", Text(7), PackCompression::Never, true));
        writer.Add(Member("plain", Text(40), PackCompression::Never, false));
        writer.Add(Member("packed", Text(500), PackCompression::Always, false));
        writer.Add(Member("noise.bin", Noise(96, 1), PackCompression::IfSmaller, true));
        writer.Add(Member("empty", {}, PackCompression::IfSmaller, true));
        std::vector<PackedEntry> placed;
        std::vector<uint8_t> mixed = writer.Build(&placed);
        save("mixed.dat", mixed);

        // The last entry looping back to the first.
        std::vector<uint8_t> loop = mixed;
        ArchiveEntry last = placed.back().entry;
        last.nextOffset = placed.front().entryOffset;
        WriteArchiveEntryAt(loop, placed.back().entryOffset, last);
        save("loop.dat", loop);

        // A compressed member claiming one byte more than its stream holds.
        std::vector<uint8_t> shortMember = mixed;
        ArchiveEntry packed = placed[5].entry;
        packed.unpackedSize += 1;
        WriteArchiveEntryAt(shortMember, placed[5].entryOffset, packed);
        save("short-member.dat", shortMember);

        // Cut in the middle of an entry.
        save("truncated.dat", std::vector<uint8_t>(mixed.begin(), mixed.begin() + std::ptrdiff_t(mixed.size() / 2)));
    }
    {
        PackOptions options;
        options.headerMember = false;
        save("empty-directory.dat", ArchiveWriter(options).Build());
        options.preamble = std::string(1100, 'p');
        ArchiveWriter writer(options);
        writer.Add(Member("Case", Text(5), PackCompression::Never, true));
        writer.Add(Member("CASE", Text(6), PackCompression::Never, true));
        writer.Add(Member(std::string(260, 'n'), Text(3), PackCompression::Never, true));
        save("long-preamble.dat", writer.Build());
    }
    {
        // Members of 128 KiB and more: enciphered ones are decoded in parts shared with the
        // helper threads. A noise member stored as it is, one packed although it grows, and
        // one whose length leaves a tail that is no whole block.
        ArchiveWriter writer;
        writer.Add(Member("big/noise.bin", Noise(160 * 1024, 7), PackCompression::Never, true));
        writer.Add(Member("big/packed.bin", Noise(136 * 1024, 9), PackCompression::Always, true));
        writer.Add(Member("big/tail.bin", Noise(128 * 1024 + 5, 11), PackCompression::Never, true));
        save("large-members.dat", writer.Build());
    }
    std::printf("%d seeds written\n", written);
    return written == attempted ? 0 : 1;
}
