/*
 * Reads an X bitmap, which is C source text, into an 8-bit grey image. Width and height come from
 * the #define lines, then the text from the first opening brace on is scanned for hex bytes, whose
 * bits become pixels row by row. Loading by file name runs the same decoder through LoadWholeFile.
 */
#include "support/codecs/x_codecs.h"

#include <cstring>
#include <string_view>

#include "support/codecs/codec_io.h"
#include "support/image.h"

namespace {

// The decimal value of a "#define <name>_<suffix> <value>" line, or -1.
int64_t DefineValue(std::string_view text, std::string_view suffix) {
    size_t at = 0;
    while ((at = text.find("#define", at)) != std::string_view::npos) {
        size_t lineEnd = text.find('\n', at);
        std::string_view line = text.substr(at, lineEnd == std::string_view::npos ? text.size() - at : lineEnd - at);
        at += 7;
        size_t name = line.find(suffix);
        if (name == std::string_view::npos) continue;
        size_t p = name + suffix.size();
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        int64_t value = 0;
        size_t digits = 0;
        for (; p < line.size() && line[p] >= '0' && line[p] <= '9'; ++p, ++digits) {
            value = value * 10 + (line[p] - '0');
            // Stopping here keeps the sum far inside 64 bits however many digits follow.
            if (value > INT32_MAX) return -1;
        }
        // A line with the suffix but no number is passed over for the next #define.
        if (digits) return value;
    }
    return -1;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool LoadXbmMemory(Image* image, const uint8_t* data, size_t size) {
    if (!image || !data) return false;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    int64_t width = DefineValue(text, "_width"), height = DefineValue(text, "_height");
    if (width < 1 || height < 1) return false;
    // Rows are padded to whole bytes: a width of 10 takes 2 bytes, and 6 bits of the second go
    // unused.
    const size_t rowBytes = (size_t(width) + 7) / 8, total = rowBytes * size_t(height);
    size_t at = text.find('{');
    if (at == std::string_view::npos) return false;
    // Each byte of the picture is written as "0x" and its digits: a text too short for them
    // all fails before the image is allocated.
    if (!CanFill(text.size() - at, uint64_t(total) * 2)) return false;
    if (image->Allocate(int32_t(width), int32_t(height), PIXEL_GRAY8) != IMAGE_OK) return false;
    for (size_t n = 0; n < total;) {
        at = text.find("0x", at);
        // If the text runs out early, the remaining pixels keep the zeros from Allocate.
        if (at == std::string_view::npos) break;
        at += 2;
        int value = 0, digits = 0;
        for (int d; at < text.size() && (d = HexDigit(text[at])) >= 0 && digits < 2; ++at, ++digits)
            value = value * 16 + d;
        // Every row starts with a new byte; bits run from the least significant.
        size_t y = n / rowBytes, x0 = (n % rowBytes) * 8;
        // One byte per pixel: at width 10, n = 3 fills row 1, columns 8 and 9.
        uint8_t* out = image->pixels + y * size_t(width);
        for (size_t b = 0; b < 8 && x0 + b < size_t(width); ++b) out[x0 + b] = (value >> b) & 1 ? 255 : 0;
        ++n;
    }
    return true;
}

bool XbmCodec::Load(Image* image, const char* fileName, void*) { return LoadWholeFile(image, fileName, LoadXbmMemory); }
