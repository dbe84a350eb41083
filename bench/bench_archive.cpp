// Reading every member of a packed archive of about 50 MB of mixed content through lstream,
// against getting the same bytes with zlib alone: inflating the same compressed streams
// from memory (and copying the members that are stored uncompressed). Both in this run; the
// ratio is printed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "support/lstream.h"
#include "support/memory_compression.h"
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
    auto add = [](std::string name, std::vector<uint8_t> bytes) { contents.push_back({std::move(name), std::move(bytes), {}}); };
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
                if (UnpackBuffer(c.packed.data(), out.data(), uint32_t(c.packed.size()), uint32_t(c.bytes.size())) !=
                    c.bytes.size())
                    state.SkipWithError("inflate failed");
            } else {
                std::memcpy(out.data(), c.bytes.data(), c.bytes.size());
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total_bytes));
}

// Keeps the mean time of each benchmark for the ratio.
}  // namespace

int main(int argc, char** argv) {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-archive-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(pattern);  // lstream takes archives from the working directory
    MakeArchive();
    std::printf("%zu members, %.1f MB of content, archive %.1f MB\n", contents.size(), double(total_bytes) / 1e6,
                double(std::filesystem::file_size("bench.dat")) / 1e6);

    benchmark::RegisterBenchmark("BM_ZlibInflateAll", BM_ZlibInflateAll)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LstreamReadAll", BM_LstreamReadAll)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LstreamReadAllNotEnciphered", BM_LstreamReadAllNotEnciphered)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double baseline = reporter.times.count("BM_ZlibInflateAll") ? reporter.times["BM_ZlibInflateAll"] : 0;
    if (baseline > 0 && reporter.times.count("BM_LstreamReadAll"))
        std::printf("lstream / zlib alone: %.2fx (goal: within 1.3x)\n", reporter.times["BM_LstreamReadAll"] / baseline);
    if (baseline > 0 && reporter.times.count("BM_LstreamReadAllNotEnciphered"))
        std::printf("lstream without the cipher / zlib alone: %.2fx\n",
                    reporter.times["BM_LstreamReadAllNotEnciphered"] / baseline);

    lstream().CloseArchive();
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return 0;
}
