// Decode speed of the image codecs against the libraries called directly (PNG, JPEG) and
// against peer decoders of the same formats (stb_image, giflib, SDL2_image), all on
// 1024 x 1024 pictures made at start-up. Ratios against the peers are printed at the end.
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <stb_image.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/codecs/jpeg_codec.h"
#include "support/image.h"

namespace {

// Makes test pictures on disk, then times decoding them with Image and with other decoders of the
// same format. MakeFiles must run before the benchmarks, since it sets folder, which Path uses to
// find the pictures. Image is given the path, while the peers read the file into memory inside
// their timed loop, so file access counts on both sides. RatioReporter keeps the time of each
// benchmark by name, and main looks those names up in a table of pairs to print the ratios. The
// side length here also goes into the hand-written Targa and PCX headers.
constexpr int SIZE = 1024;

std::string folder;
std::map<std::string, std::string> files;  // name -> bytes

std::string Path(const std::string& name) { return folder + "/" + name; }

// Binary mode keeps the bytes unchanged; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& name, const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a decoder opens it.
    std::ofstream(Path(name), std::ios::binary) << bytes;
    files[name] = bytes;
}

// Low byte first, as Targa and PCX headers store numbers: 1024 becomes 00 04. Bits above the
// sixteenth are dropped.
std::string LE16(uint32_t v) { return {char(v), char(v >> 8)}; }

// A photograph-like picture: smooth shading with fine texture, blue, green, red.
std::vector<uint8_t> Picture() {
    std::vector<uint8_t> bgr(size_t(SIZE) * SIZE * 3);
    uint32_t state = 1;
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            // A fixed seed and this generator give the same picture on every run; the top four
            // bits, less 8, make noise from -8 to 7.
            state = state * 1103515245u + 12345;
            int noise = int(state >> 28) - 8;
            uint8_t* p = &bgr[(size_t(y) * SIZE + x) * 3];
            // The clamp matters at the corners: x = y = 1023 gives 255 before noise, and a
            // positive noise value would wrap round to black in a byte.
            p[0] = uint8_t(std::clamp((x + y) / 8 + noise, 0, 255));
            // A checkerboard of 64-pixel squares, at 188 or 68 before the noise.
            p[1] = uint8_t(std::clamp(128 + ((x / 64 + y / 64) % 2 ? 60 : -60) + noise, 0, 255));
            p[2] = uint8_t(std::clamp(255 - y / 4 + noise, 0, 255));
        }
    return bgr;
}

// 8-bit indices in flat regions with some dither, as menu art is.
std::vector<uint8_t> Indices() {
    // The index steps by 7 every 37 columns and by 3 every 23 rows. The lowest bit of x ^ y
    // alternates from pixel to pixel, so row 0 begins 0, 1, 0, 1.
    std::vector<uint8_t> out(size_t(SIZE) * SIZE);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x)
            out[size_t(y) * SIZE + x] = uint8_t(((x / 37) * 7 + (y / 23) * 3 + ((x ^ y) & 1)) & 0xFF);
    return out;
}

void MakePng(const std::vector<uint8_t>& bgr) {
    FILE* file = std::fopen(Path("photo.png").c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, SIZE, SIZE, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Tells libpng that the rows arrive as blue, green, red, so it swaps them to the file's red,
    // green, blue; it has to be set before the first row is written.
    png_set_bgr(png);
    for (int y = 0; y < SIZE; ++y) png_write_row(png, bgr.data() + size_t(y) * SIZE * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the buffered end of the file, so it must come before the file is read back.
    std::fclose(file);
    files["photo.png"] = ReadAll(Path("photo.png"));
}

void MakeFiles() {
    folder = (std::filesystem::temp_directory_path() / "tavrinel-bench-images").string();
    // An existing folder is no error here; the files in it are simply written again.
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> bgr = Picture();
    const std::vector<uint8_t> indices = Indices();
    std::string palette;
    // 256 entries of three bytes, 768 in all; entry 2 is 2, 253, 14. The first byte serves as blue
    // in the Targa file and as red in PCX and GIF.
    for (int i = 0; i < 256; ++i) palette += std::string{char(i), char(255 - i), char((i * 7) & 0xFF)};

    MakePng(bgr);
    EncodeJpegFile(Path("photo.jpg").c_str(), 90, bgr.data(), SIZE, SIZE);
    files["photo.jpg"] = ReadAll(Path("photo.jpg"));

    Image truecolour(SIZE, SIZE, PIXEL_RGB888);
    // One copy of the whole block relies on Image keeping its rows without gaps. A row is 3072
    // bytes, already a multiple of four.
    std::memcpy(truecolour.pixels, bgr.data(), bgr.size());
    truecolour.Save(Path("photo.bmp").c_str());
    files["photo.bmp"] = ReadAll(Path("photo.bmp"));

    // Targa, raw and run-length, 24 bits, top-down.
    std::string header = std::string{'\0', '\0', '\x02'} + std::string(9, '\0') + LE16(SIZE) + LE16(SIZE) + "\x18\x20";
    // Targa stores 24-bit pixels as blue, green, red, so the picture follows the 18-byte header
    // without conversion.
    WriteAll("photo.tga", header + std::string(bgr.begin(), bgr.end()));
    std::string rle = header;
    // Byte 2 is the image type: 2 is raw truecolour, 10 the same with run-length packets. The rest
    // of the header serves both files.
    rle[2] = 10;
    std::vector<uint8_t> flat(bgr.size());
    // Turns indices into colours: i / 3 is the pixel and i % 3 the byte within its palette entry.
    for (size_t i = 0; i < flat.size(); ++i) flat[i] = palette[indices[i / 3] * 3 + i % 3];
    // p counts pixels over the whole picture and has no step in the loop header, because each
    // branch advances it by the number of pixels it wrote.
    for (size_t p = 0; p < size_t(SIZE) * SIZE;) {
        size_t run = 1;
        // A packet holds at most 128 pixels, since its length has seven bits and is stored less
        // one.
        while (p + run < size_t(SIZE) * SIZE && run < 128 && std::memcmp(&flat[p * 3], &flat[(p + run) * 3], 3) == 0)
            ++run;
        if (run > 1) {
            // The high bit marks a run packet: five equal pixels would become 0x84 and one colour.
            rle += char(0x80 | (run - 1));
            rle.append(reinterpret_cast<const char*>(&flat[p * 3]), 3);
            p += run;
        } else {
            // A header of 0 is a raw packet of one pixel, so a pixel without an equal neighbour
            // takes four bytes.
            rle += '\0';
            rle.append(reinterpret_cast<const char*>(&flat[p * 3]), 3);
            ++p;
        }
    }
    WriteAll("flat.tga", rle);

    // PCX, one plane of indices with runs, and the palette.
    std::string pcx(128, '\0');
    // The PCX identifier, the version, run-length encoding switched on, and 8 bits per pixel.
    pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;
    // PCX stores the last column and row, not the size, so 1024 is written as 1023; the first
    // column and row stay 0.
    pcx.replace(8, 2, LE16(SIZE - 1));
    pcx.replace(10, 2, LE16(SIZE - 1));
    pcx[65] = 1;
    // Bytes per line of the single plane, which is the width, as each index is one byte.
    pcx.replace(66, 2, LE16(SIZE));
    pcx[68] = 1;
    // Each row is encoded on its own, so a run stops at the end of its row.
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE;) {
            uint8_t v = indices[size_t(y) * SIZE + x];
            int run = 1;
            while (x + run < SIZE && run < 63 && indices[size_t(y) * SIZE + x + run] == v) ++run;
            // A byte with both top bits set is a count, holding up to 63 in its low six bits. A
            // value of 192 or more therefore needs a count even when it stands alone: 200 becomes
            // C1 C8, while a single 100 is written as it is.
            if (run > 1 || v >= 192) pcx += char(0xC0 | run);
            pcx += char(v);
            x += run;
        }
    // The byte 0x0C announces the 256-colour palette, which decoders look for in the last 769
    // bytes of the file.
    WriteAll("flat.pcx", pcx + "\x0C" + palette);

    // GIF through giflib's own encoder.
    int error = 0;
    // Passing false lets giflib overwrite a file that already exists.
    GifFileType* gif = EGifOpenFileName(Path("flat.gif").c_str(), false, &error);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {uint8_t(palette[i * 3]), uint8_t(palette[i * 3 + 1]), uint8_t(palette[i * 3 + 2])};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    // giflib makes its own copy of the colour map, so the one made here still has to be freed
    // below.
    EGifPutScreenDesc(gif, SIZE, SIZE, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, SIZE, SIZE, false, nullptr);
    std::vector<GifPixelType> line(SIZE);
    for (int y = 0; y < SIZE; ++y) {
        // EGifPutLine takes a writable row and may mask its pixels in place, so it gets a copy of
        // the constant indices.
        std::memcpy(line.data(), &indices[size_t(y) * SIZE], SIZE);
        EGifPutLine(gif, line.data(), SIZE);
    }
    // Closing writes the end of the GIF, so the file is complete only after this and can then be
    // read back.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    files["flat.gif"] = ReadAll(Path("flat.gif"));
}

// --- the system's codecs, from the file as the game loads it ---------------------------

void OwnDecode(benchmark::State& state, const char* name) {
    std::string path = Path(name);
    for (auto _ : state) {
        // Opening the file, decoding and destroying the image all fall inside the timed iteration.
        Image image(path.c_str());
        if (!image.IsOk()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels);
    }
}

// --- peers: the same file read into memory, then decoded -----------------------------

void ReadPngRow(png_structp png, png_bytep out, size_t count) {
    // The pair holds the start of the data and the number of bytes already taken; each call copies
    // from there and moves the count on.
    auto* cursor = static_cast<std::pair<const uint8_t*, size_t>*>(png_get_io_ptr(png));
    std::memcpy(out, cursor->first + cursor->second, count);
    cursor->second += count;
}

void DirectPng(benchmark::State& state) {
    std::string path = Path("photo.png");
    for (auto _ : state) {
        std::string data = ReadAll(path);
        std::pair<const uint8_t*, size_t> cursor{reinterpret_cast<const uint8_t*>(data.data()), 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng hands the cursor's address back through png_get_io_ptr, so the cursor and the
        // data must live until the read struct is destroyed.
        png_set_read_fn(png, &cursor, ReadPngRow);
        png_read_info(png, info);
        // The same output as the codec's: gamma-corrected blue, green, red, filler.
        png_set_gamma(png, 1.7, 0.45);
        png_set_bgr(png);
        // Adds a fourth byte of 0xFF after each colour, making a row 4096 bytes long.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        // Puts the transformations set above into effect, so they have to be requested between
        // png_read_info and this call.
        png_read_update_info(png, info);
        std::vector<uint8_t> pixels(size_t(SIZE) * SIZE * 4);
        // png_read_image wants one pointer per row; these all point into the single pixel block.
        std::vector<png_bytep> rows(SIZE);
        for (int y = 0; y < SIZE; ++y) rows[size_t(y)] = pixels.data() + size_t(y) * SIZE * 4;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void DirectJpeg(benchmark::State& state) {
    std::string path = Path("photo.jpg");
    for (auto _ : state) {
        std::string data = ReadAll(path);
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        // The error handler must be in place before jpeg_create_decompress, which can already
        // report errors.
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        // The source reads straight from data without copying it, so the string has to outlive the
        // decompression.
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        jpeg_read_header(&cinfo, TRUE);
        // Reading the header sets a default output colour space, so this choice must come after it
        // and before jpeg_start_decompress. The BGR order is an extension of libjpeg-turbo.
        cinfo.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo);
        std::vector<uint8_t> pixels(size_t(cinfo.output_width) * cinfo.output_height * 3);
        while (cinfo.output_scanline < cinfo.output_height) {
            // jpeg_read_scanlines advances output_scanline, so the next row's address is worked
            // out afresh on each pass.
            JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * cinfo.output_width * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void Stb(benchmark::State& state, const char* name) {
    std::string path = Path(name);
    for (auto _ : state) {
        std::string data = ReadAll(path);
        int w, h, n;
        // The final 0 asks for as many channels as the file has, so no channel conversion is
        // timed.
        stbi_uc* pixels =
            stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(data.data()), int(data.size()), &w, &h, &n, 0);
        if (!pixels) state.SkipWithError("stb failed");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

int ReadGifBytes(GifFileType* gif, GifByteType* out, int count) {
    auto* cursor = static_cast<std::pair<const uint8_t*, size_t>*>(gif->UserData);
    std::memcpy(out, cursor->first + cursor->second, size_t(count));
    cursor->second += size_t(count);
    // giflib treats a return value other than the requested count as a failed read.
    return count;
}

void Giflib(benchmark::State& state) {
    std::string path = Path("flat.gif");
    for (auto _ : state) {
        std::string data = ReadAll(path);
        std::pair<const uint8_t*, size_t> cursor{reinterpret_cast<const uint8_t*>(data.data()), 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&cursor, ReadGifBytes, &error);
        // DGifSlurp decodes the whole file into SavedImages, where the pixels remain palette
        // indices.
        if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
        DGifCloseFile(gif, &error);
    }
}

void SdlImagePcx(benchmark::State& state) {
    std::string path = Path("flat.pcx");
    for (auto _ : state) {
        std::string data = ReadAll(path);
        SDL_RWops* rw = SDL_RWFromConstMem(data.data(), int(data.size()));
        SDL_Surface* surface = IMG_LoadPCX_RW(rw);
        // IMG_LoadPCX_RW leaves the stream open, so it is closed here. The surface has its own
        // pixels and outlives both the stream and data.
        SDL_RWclose(rw);
        if (!surface) state.SkipWithError("SDL2_image failed");
        benchmark::DoNotOptimize(surface);
        SDL_FreeSurface(surface);
    }
}

// Collects the mean time of every benchmark to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The base class still prints the usual console table; the times are noted on the way. The key
    // is the run name without an aggregate suffix, so a mean reported after its repetitions
    // replaces their values.
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the mean stands for the benchmark.
        for (const Run& run : runs)
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean"))
                times[run.run_name.str()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Times per iteration in each benchmark's own unit. The ratios hold because the benchmarks
    // here share the default unit.
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    MakeFiles();
    // The extra argument is passed on to OwnDecode, so one function serves all formats under
    // different names.
    benchmark::RegisterBenchmark("png/Image", OwnDecode, "photo.png");
    benchmark::RegisterBenchmark("png/libpng", DirectPng);
    benchmark::RegisterBenchmark("jpeg/Image", OwnDecode, "photo.jpg");
    benchmark::RegisterBenchmark("jpeg/libjpeg-turbo", DirectJpeg);
    benchmark::RegisterBenchmark("tga/Image", OwnDecode, "photo.tga");
    benchmark::RegisterBenchmark("tga/stb_image", Stb, "photo.tga");
    benchmark::RegisterBenchmark("tga-rle/Image", OwnDecode, "flat.tga");
    benchmark::RegisterBenchmark("tga-rle/stb_image", Stb, "flat.tga");
    benchmark::RegisterBenchmark("bmp/Image", OwnDecode, "photo.bmp");
    benchmark::RegisterBenchmark("bmp/stb_image", Stb, "photo.bmp");
    benchmark::RegisterBenchmark("gif/Image", OwnDecode, "flat.gif");
    benchmark::RegisterBenchmark("gif/stb_image", Stb, "flat.gif");
    benchmark::RegisterBenchmark("gif/giflib", Giflib);
    benchmark::RegisterBenchmark("pcx/Image", OwnDecode, "flat.pcx");
    benchmark::RegisterBenchmark("pcx/SDL2_image", SdlImagePcx);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nImage time / peer time (1.0 = as fast; goals: PNG and JPEG <= 1.10, the others <= 1.00)\n");
    // The names must match the registered ones exactly, as they are the lookup keys. A benchmark
    // may appear in several pairs: gif/Image is set against both stb_image and giflib.
    const char* pairs[][2] = {{"png/Image", "png/libpng"},    {"jpeg/Image", "jpeg/libjpeg-turbo"},
                              {"tga/Image", "tga/stb_image"}, {"tga-rle/Image", "tga-rle/stb_image"},
                              {"bmp/Image", "bmp/stb_image"}, {"gif/Image", "gif/stb_image"},
                              {"gif/Image", "gif/giflib"},    {"pcx/Image", "pcx/SDL2_image"}};
    for (auto& pair : pairs) {
        auto own = reporter.times.find(pair[0]), peer = reporter.times.find(pair[1]);
        // When a command-line filter leaves out either side, the pair is skipped.
        if (own != reporter.times.end() && peer != reporter.times.end())
            std::printf("  %-16s vs %-20s %.2f\n", pair[0], pair[1], own->second / peer->second);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
