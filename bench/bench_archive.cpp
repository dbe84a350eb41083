// Reading every member of a packed archive of about 50 MB of mixed content through lstream,
// against getting the same bytes with zlib alone: inflating the same compressed streams
// from memory (and copying the members that are stored uncompressed). The same again for the
// six archives the content builder writes into the runtime folder: every member through
// lstream, against zlib alone on the streams those archives store. All in this run; the
// ratios are printed at the end, of real time and of CPU time (every thread of the process:
// the reader's helper threads win real time only when there are cores free for them).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "support/archive_directory.h"
#include "support/lstream.h"
#include "support/memory_compression.h"
#include "tools/lib/archive_plain_image.h"
#include "tools/lib/archive_writer.h"

namespace {

struct Content {
    std::string name;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> packed;  // the zlib stream, when the packer compressed the member
};

std::vector<Content> contents;
size_t total_bytes = 0;
size_t largest = 0;

// The six archives of the runtime folder, copied into the scratch folder.
const char* const GAME_ARCHIVES[] = {"menu.dat", "menufx.dat", "bitmaps.dat", "graphics.dat", "sound.dat", "Voice.dat"};
struct GameMember {
    std::string path;             // as a loader opens it: "menu.dat/menu/font2.tga"
    uint32_t size = 0;            // the member's bytes
    std::vector<uint8_t> stored;  // what the archive stores, cipher and scrambler taken off
    bool compressed = false;
};
std::vector<GameMember> game_members;
size_t game_bytes = 0;
size_t game_largest = 0;

// zlib's own one-shot inflate: the baseline, whatever the archive reader uses.
bool ZlibInflate(const std::vector<uint8_t>& packed, uint8_t* out, size_t size) {
    uLongf produced = uLongf(size);
    return uncompress(out, &produced, packed.data(), uLong(packed.size())) == Z_OK && produced == size;
}

uint32_t state = 12345;
uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Kinds of content a game archive holds.
std::vector<uint8_t> Picture(int w, int h) {  // 24-bit gradients with noise
    std::vector<uint8_t> p(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                p[(size_t(y) * w + x) * 3 + c] = uint8_t((x * (c + 1) + y * (3 - c)) / 2 + (Next() & 7));
    return p;
}

std::vector<uint8_t> Sound(size_t samples, double pitch) {  // 16-bit tone with noise
    std::vector<uint8_t> s(samples * 2);
    for (size_t i = 0; i < samples; ++i) {
        int v = int(12000 * std::sin(double(i) * pitch) + double(Next() % 2048) - 1024);
        s[2 * i] = uint8_t(v);
        s[2 * i + 1] = uint8_t(v >> 8);
    }
    return s;
}

std::vector<uint8_t> Model(size_t vertices) {  // float triples on a grid
    std::vector<uint8_t> m(vertices * 12);
    for (size_t i = 0; i < vertices; ++i) {
        float v[3] = {float(i % 64) * 4.0f, float((i / 64) % 64) * 4.0f, float(Next() % 16)};
        std::memcpy(&m[i * 12], v, 12);
    }
    return m;
}

std::vector<uint8_t> Noise(size_t count) {  // already compressed: JPEG, ready-made data
    std::vector<uint8_t> n(count);
    for (uint8_t& b : n) b = uint8_t(Next());
    return n;
}

std::vector<uint8_t> Text(size_t count) {
    std::string t;
    while (t.size() < count) t += "LEVELHEADER arena " + std::to_string(Next() % 100) + " spawn 12 40 -7\n";
    t.resize(count);
    return std::vector<uint8_t>(t.begin(), t.end());
}

void MakeArchive() {
    auto add = [](std::string name, std::vector<uint8_t> bytes) {
        contents.push_back({std::move(name), std::move(bytes), {}});
    };
    for (int i = 0; i < 64; ++i) add("textures/wall" + std::to_string(i) + ".tga", Picture(256, 256));
    for (int i = 0; i < 24; ++i) add("sound/effect" + std::to_string(i) + ".wav", Sound(200000, 0.01 + i * 0.003));
    for (int i = 0; i < 6; ++i) add("music/track" + std::to_string(i) + ".wav", Sound(1000000, 0.002 + i * 0.001));
    for (int i = 0; i < 40; ++i) add("models/part" + std::to_string(i) + ".3ds", Model(16000));
    for (int i = 0; i < 20; ++i) add("bitmaps/photo" + std::to_string(i) + ".jpg", Noise(300000));
    for (int i = 0; i < 200; ++i) add("levels/data" + std::to_string(i) + ".txt", Text(10000));

    // The same members once as the packer writes them and once without the cipher, to show
    // its share.
    ArchiveWriter writer, plainWriter;
    for (const Content& c : contents) {
        PackMember m;
        m.name = c.name;
        m.bytes = c.bytes;
        writer.Add(m);
        m.encipher = false;
        plainWriter.Add(std::move(m));
    }
    if (!writer.Write("bench.dat") || !plainWriter.Write("plain.dat")) std::abort();
    // The baseline inflates exactly the streams the packer stored.
    for (Content& c : contents) {
        total_bytes += c.bytes.size();
        largest = std::max(largest, c.bytes.size());
        std::vector<uint8_t> packed(c.bytes.size());
        uint32_t n = PackBuffer(c.bytes.data(), packed.data(), uint32_t(c.bytes.size()), 1);
        if (n && n < c.bytes.size()) {
            packed.resize(n);
            c.packed = std::move(packed);
        }
    }
}

void ReadAll(benchmark::State& state, const std::string& archive) {
    std::vector<uint8_t> out(largest);
    for (auto _ : state) {
        for (const Content& c : contents) {
            lstream stream((archive + "/" + c.name).c_str());
            uint32_t size = stream.Seek(0, LSTREAM_SEEK_END).Tell();
            stream.Seek(0, LSTREAM_SEEK_SET).Read(out.data(), size);
            if (!stream.fromArchive || size != c.bytes.size()) state.SkipWithError("member not served");
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total_bytes));
}

void BM_LstreamReadAll(benchmark::State& state) { ReadAll(state, "bench.dat"); }
void BM_LstreamReadAllNotEnciphered(benchmark::State& state) { ReadAll(state, "plain.dat"); }

void BM_ZlibInflateAll(benchmark::State& state) {
    std::vector<uint8_t> out(largest);
    for (auto _ : state) {
        for (const Content& c : contents) {
            if (!c.packed.empty()) {
                if (!ZlibInflate(c.packed, out.data(), c.bytes.size())) state.SkipWithError("inflate failed");
            } else {
                std::memcpy(out.data(), c.bytes.data(), c.bytes.size());
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total_bytes));
}

// Lists every member of the six archives as lstream sees them and takes the stored streams
// out of the clear image of each archive. False when the runtime folder lacks one.
bool LoadGameArchives() {
    for (const char* name : GAME_ARCHIVES) {
        std::error_code ec;
        std::filesystem::copy_file(std::filesystem::path(TAVRINEL_RUN_DIR) / name, name,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return false;
        std::vector<uint8_t> file(std::filesystem::file_size(name));
        FILE* f = std::fopen(name, "rb");
        if (!f || std::fread(file.data(), 1, file.size(), f) != file.size()) std::abort();
        std::fclose(f);
        std::vector<uint8_t> clear = ArchiveToPlainImage(file);

        lstream header((std::string(name) + "/" + ARCHIVE_HEADER_MEMBER).c_str());
        std::vector<std::string> names;
        for (ListNode* node = header.ListArchive(); node; node = node->next)
            names.push_back(static_cast<ArchiveListItem*>(node)->name);
        for (const std::string& member : names) {
            const ArchiveEntry* entry = FindArchiveEntry(member.c_str());
            if (!entry || uint64_t(entry->dataOffset) + entry->storedSize > clear.size()) std::abort();
            GameMember m;
            m.path = std::string(name) + "/" + member;
            m.size = entry->unpackedSize;
            m.compressed = entry->flags & ARCHIVE_COMPRESSED;
            m.stored.assign(clear.begin() + entry->dataOffset, clear.begin() + entry->dataOffset + entry->storedSize);
            if (!m.compressed) m.size = std::min(m.size, entry->storedSize);
            game_bytes += m.size;
            game_largest = std::max(game_largest, size_t(m.size));
            game_members.push_back(std::move(m));
        }
    }
    lstream().CloseArchive();
    return !game_members.empty();
}

void BM_LstreamReadGameArchives(benchmark::State& state) {
    std::vector<uint8_t> out(game_largest);
    for (auto _ : state) {
        for (const GameMember& m : game_members) {
            lstream stream(m.path.c_str());
            uint32_t size = stream.Seek(0, LSTREAM_SEEK_END).Tell();
            stream.Seek(0, LSTREAM_SEEK_SET).Read(out.data(), size);
            if (!stream.fromArchive || size != m.size) state.SkipWithError("member not served");
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(game_bytes));
}

void BM_ZlibInflateGameArchives(benchmark::State& state) {
    std::vector<uint8_t> out(game_largest);
    for (auto _ : state) {
        for (const GameMember& m : game_members) {
            if (m.compressed) {
                if (!ZlibInflate(m.stored, out.data(), m.size)) state.SkipWithError("inflate failed");
            } else {
                std::memcpy(out.data(), m.stored.data(), m.size);
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(game_bytes));
}

void PrintRatio(RatioReporter& reporter, const char* what, const char* run, const char* baseline, const char* goal) {
    if (!reporter.times.count(run) || !reporter.times.count(baseline) || reporter.times[baseline] <= 0) return;
    std::printf("%s: %.2fx%s", what, reporter.times[run] / reporter.times[baseline], goal);
    if (reporter.cpuTimes[baseline] > 0)
        std::printf(", CPU time %.2fx", reporter.cpuTimes[run] / reporter.cpuTimes[baseline]);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-archive-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(pattern);  // lstream takes archives from the working directory
    MakeArchive();
    std::printf("%zu members, %.1f MB of content, archive %.1f MB\n", contents.size(), double(total_bytes) / 1e6,
                double(std::filesystem::file_size("bench.dat")) / 1e6);

    benchmark::RegisterBenchmark("BM_ZlibInflateAll", BM_ZlibInflateAll)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("BM_LstreamReadAll", BM_LstreamReadAll)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("BM_LstreamReadAllNotEnciphered", BM_LstreamReadAllNotEnciphered)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    if (LoadGameArchives()) {
        std::printf("six game archives: %zu members, %.1f MB of content\n", game_members.size(),
                    double(game_bytes) / 1e6);
        benchmark::RegisterBenchmark("BM_ZlibInflateGameArchives", BM_ZlibInflateGameArchives)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark("BM_LstreamReadGameArchives", BM_LstreamReadGameArchives)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    } else {
        std::printf("no game archives in %s: that row is left out\n", TAVRINEL_RUN_DIR);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter, "lstream / zlib alone", "BM_LstreamReadAll", "BM_ZlibInflateAll", " (goal: at most 1.00x)");
    PrintRatio(reporter, "lstream without the cipher / zlib alone", "BM_LstreamReadAllNotEnciphered",
               "BM_ZlibInflateAll", "");
    PrintRatio(reporter, "six game archives, lstream / zlib alone", "BM_LstreamReadGameArchives",
               "BM_ZlibInflateGameArchives", " (goal: at most 1.00x)");

    lstream().CloseArchive();
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return 0;
}
